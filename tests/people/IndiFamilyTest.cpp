// The person editor's parents, partners and children, driven through its buttons,
// menus and lists, with the real person chooser answered at its boundary.

#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "controls/ConfirmForm.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RichEditLine.h"
#include "model/ShellSettings.h"
#include "people/CoSelect.h"
#include "people/FamilyEdit.h"
#include "people/Indi.h"
#include "templates/InfoExpressions.h"
#include "model/GEDCOMclassesTask.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

using zolt::test::TreeTest;

namespace
{

// Runs the real editor form on a small tree. Three hooks stand where a dialog would wait for a
// user: the person chooser, the list of partners or children, and the message box. Confirmation
// dialogs have no hook and are answered by confirmNext().
class IndiFamilyTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    TIndiForm *form = nullptr;
    QStringList messages; // the editor's message boxes, in order
    // Returned for boxes that offer a Yes button; the others are plain messages and get Ok.
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    void SetUp() override
    {
        // The base class comes first because the form is opened on its tree. The settings are
        // reset before the two flags are set, or the reset could undo them.
        TreeTest::SetUp();
        ResetShellSettings();
        // True here means that links are removed without asking. Tests that want the question set
        // the flag to false and call confirmNext() before the click.
        ConfirmParentChildDelete = true;
        ConfirmPartnerDelete = true;
        form = OpenIndiForm();
        IndiMessageHook = [this](const QString &text, QMessageBox::StandardButtons buttons) {
            messages << text;
            return buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
        };
    }
    void TearDown() override
    {
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // Objects waiting on deleteLater() are destroyed now, while the tree and the hooks still
        // exist, rather than in the middle of a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IndiMessageHook = nullptr;
        IndiSelectRunHook = nullptr;
        CoSelectRunHook = nullptr;
        ResetShellSettings();
        TreeTest::TearDown();
    }
    // A birth year of 0 means no birth event at all, not an event without a date.
    static TIndividual *person(const QString &first, const QString &sex, int born = 0)
    {
        auto *p = new TIndividual;
        p->SetLastName(QStringLiteral("Rhode"));
        p->SetFirstName(first);
        p->SetSex(sex);
        if (born) addEvent(p, evBIRT, born);
        return p;
    }
    // The chooser answers with these persons; captions are noted.
    QStringList captions;
    // The list is copied into the hook, which stays in place until another one replaces it, so
    // several clicks can get the same answer. An empty list acts as Cancel.
    void choose(QList<TIndividual *> persons)
    {
        IndiSelectRunHook = [this, persons](TIndiNewOrSelectForm *f) {
            captions << f->windowTitle();
            f->selected = persons;
            return int(persons.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
        };
    }
    // The chooser creates a new person as the user would with its fields.
    void create(const QString &first, const QString &sex)
    {
        // Fills in the fields and lets the form make the person itself, then passes on the form's
        // own result, so a creation that the form does not accept is not reported as accepted.
        IndiSelectRunHook = [this, first, sex](TIndiNewOrSelectForm *f) {
            captions << f->windowTitle();
            f->FirstNames->setText(first);
            f->genderstore = sex;
            f->CreatePerson();
            return f->result();
        };
    }
    // Answers the next confirmation dialog with Yes or No.
    // The questions those dialogs asked, in order.
    static inline QStringList asked;
    // Has to be called before the click that opens the dialog, because the click does not return
    // until the modal dialog is closed. The timer looks every 5 ms from inside the dialog's event
    // loop and keeps waiting as long as no confirmation is up.
    static void confirmNext(bool yes)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, yes] {
            auto *dlg = qobject_cast<TConfirmForm *>(QApplication::activeModalWidget());
            if (!dlg) return;
            // The text is read before the click, which closes the dialog. The timer is then
            // released with deleteLater(), since it is still running its own signal at this point.
            asked << dlg->Label1->text();
            (yes ? dlg->Button1 : dlg->Button2)->click();
            timer->deleteLater();
        });
        timer->start();
    }
    static QStringList items(const QListWidget *l)
    {
        QStringList out;
        // "Rhode, X" as "X Rhode", whichever way round the names are shown.
        for (int i = 0; i < l->count(); ++i) {
            // "Rhode, X" has its comma at 5, so the part from 7 on is "X" and the part before is
            // "Rhode". A text without a comma, such as the one for an unknown partner, is kept as
            // it is.
            const QString t = l->item(i)->text();
            const qsizetype comma = t.indexOf(QStringLiteral(", "));
            out << (comma < 0 ? t : t.mid(comma + 2) + u' ' + t.left(comma));
        }
        return out;
    }
    // Takes over the data and deletes it after the drop. A row beyond the last item means the
    // empty space below the list, taken as a point 500 pixels down, so a test can pass 99 for "at
    // the end".
    static void drop(QListWidget *list, QMimeData *data, int row)
    {
        const QRect r = row < list->count() ? list->visualItemRect(list->item(row)) : QRect(0, 500, 1, 1);
        // The events of a drag over the list, ending in the drop.
        QDragEnterEvent enter(r.center(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        // The events go to the viewport, where an item view receives its drags, and in the order
        // of a real drag, so that the list can accept or refuse the data before the drop arrives.
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(r.center(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QDropEvent ev(QPointF(r.center()), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &ev);
        delete data;
    }
    static QAction *action(QMenu *menu, int textId)
    {
        for (QAction *a : menu->actions())
            if (a->text() == GetText(textId)) return a;
        return nullptr;
    }
};

TEST_F(IndiFamilyTest, FatherAndMotherAreChosenAndTheFathersPartnerOffered)
{
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    // The couple has no children yet. The family exists so that Mum is found as Dad's partner when
    // he is chosen as father.
    addFamily(dad, mum);
    form->SetIndividual(kid, nullptr);
    EXPECT_TRUE(form->Father->text().contains(GetText(8100)));

    // The father's only partner: asked, and No keeps her out.
    answer = QMessageBox::No;
    choose({dad});
    form->ButtonSelectFatherClick();
    EXPECT_EQ(captions.last(), GetText(3310) + QStringLiteral(" Kid Rhode"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("Do you also wish to link Mum Rhode as mother?"));
    EXPECT_EQ(kid->father(), dad);
    EXPECT_EQ(kid->mother(), nullptr);
    // After No there are two families: the childless one of the couple and a new one with the
    // father alone and the kid.
    EXPECT_EQ(tree->FAMilies.size(), 2);
    EXPECT_TRUE(form->Father->text().contains(QStringLiteral("Dad")));
    EXPECT_EQ(form->FatherRelation->text(), GetText(8131));
    EXPECT_EQ(form->ButtonFather->popupMode(), QToolButton::MenuButtonPopup);

    // Chosen again with Yes: the couple's family is reused, the father-only one goes.
    answer = QMessageBox::Yes;
    // The chooser still answers with Dad, so the same father is chosen a second time and only the
    // answer to the question about the mother has changed.
    form->ButtonSelectFatherClick();
    EXPECT_EQ(kid->mother(), mum);
    EXPECT_EQ(tree->FAMilies.size(), 1);
    EXPECT_TRUE(form->Mother->text().contains(QStringLiteral("Mum")));

    // The mother's chooser: a new person made in it replaces her, the father stays.
    create(QStringLiteral("Stepmum"), QStringLiteral("F"));
    form->ButtonSelectMotherClick();
    EXPECT_EQ(captions.last(), GetText(3320) + QStringLiteral(" Kid Rhode"));
    ASSERT_NE(kid->mother(), nullptr);
    EXPECT_EQ(kid->mother()->GetFirstName(), QStringLiteral("Stepmum"));
    EXPECT_EQ(kid->father(), dad);
    // The couple's family had nothing of its own and no child left: gone.
    EXPECT_EQ(tree->FAMilies.size(), 1);
    // Dad's one remaining partnership is the new one with Stepmum; the one with Mum must be gone
    // from his side as well as from the tree.
    EXPECT_EQ(dad->MarriageCount(), 1);
}

TEST_F(IndiFamilyTest, AFatherWithSeveralPartnersOffersThemInTheDialog)
{
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    QList<TIndividual *> wives;
    for (const char *n : {"Ann", "Bea", "Cleo"}) {
        wives << person(QString::fromLatin1(n), QStringLiteral("F"));
        addFamily(dad, wives.last());
    }
    addFamily(dad, kid); // the kid itself as a partner is never offered
    form->SetIndividual(kid, nullptr);
    bool okWasDisabled = false;
    QStringList offered;
    // Takes the place of the user in the partner list. The state of the OK button is noted before
    // a row is selected, and the dialog is accepted only if selecting a row has enabled it. Row 1
    // is Bea, the second of the three wives. The lambda refers to local variables, so it must not
    // be run after the test body.
    CoSelectRunHook = [&](TCoSelectForm *f) {
        for (int i = 0; i < f->List->count(); ++i) offered << f->List->item(i)->text();
        okWasDisabled = !f->Button2->isEnabled();
        f->List->setCurrentRow(1);
        return f->Button2->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    choose({dad});
    form->ButtonSelectFatherClick();
    // Dad has four partnerships, but the one with the kid being edited is left out.
    EXPECT_EQ(offered.size(), 3);
    EXPECT_TRUE(okWasDisabled);
    EXPECT_EQ(kid->mother(), wives[1]);
    EXPECT_EQ(kid->father(), dad);
}

TEST_F(IndiFamilyTest, NobodyBecomesHisOwnParentPartnerOrChild)
{
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    addChild(addFamily(dad, nullptr), kid);
    form->SetIndividual(dad, nullptr);
    const int families = tree->FAMilies.size();

    choose({dad});
    // Three refusals in a row: Dad as his own father, Dad as his own partner, and his son Kid as
    // his mother. The first two give the same message, the third names the person who was refused.
    form->ButtonSelectFatherClick();
    form->ButtonAddMarriageClick();
    choose({kid});
    form->ButtonSelectMotherClick();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], GetText(5095));
    EXPECT_EQ(messages[1], GetText(5095));
    EXPECT_TRUE(messages[2].contains(QStringLiteral("Kid Rhode")));
    EXPECT_EQ(dad->ChildOfFamilies.size(), 0);
    EXPECT_EQ(tree->FAMilies.size(), families);

    // The kid's children may not include his father; the others are still added.
    form->SetIndividual(kid, nullptr);
    TIndividual *grandkid = person(QStringLiteral("Grandkid"), QStringLiteral("F"));
    // A mixed choice: Dad is refused with one message, and Grandkid is still added, in a
    // partnership made for her because Kid had none.
    choose({dad, grandkid});
    form->ButtonAddChildClick();
    EXPECT_EQ(messages.size(), 4);
    ASSERT_EQ(kid->MarriageCount(), 1);
    EXPECT_EQ(items(form->Children).size(), 1);
    EXPECT_EQ(grandkid->father(), kid);
}

// A refusal comes in a box with the warning icon, not the question icon.
TEST_F(IndiFamilyTest, RefusalShowsTheWarningIcon)
{
    InstallInfoExpressions();
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    addChild(addFamily(dad, nullptr), kid);
    form->SetIndividual(kid, nullptr);
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->selected = {dad};
        return int(QDialog::Accepted);
    };
    // Without the hook the editor opens its real message box, which is needed here because the
    // hook is not told about the icon.
    IndiMessageHook = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // Queued before the click, so it runs once the box has started its event loop. Icon and text
    // are copied before the button closes the box. If no box is up, both keep their starting
    // values and the expectations below fail.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            icon = box->icon();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    form->ButtonSelectMotherClick();
    EXPECT_EQ(text, GetText(5091).arg(QStringLiteral("Dad Rhode")));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(kid->mother(), nullptr);
}

// One person on both sides of a family: chosen as the other parent, or as his own
// partner. Refused with its message and nothing written; the chooser does not open
// on a person it would refuse.
TEST_F(IndiFamilyTest, NobodyIsFatherAndMotherOrHisOwnPartner)
{
    InstallInfoExpressions(); // the chooser's list condition
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TIndividual *alone = person(QStringLiteral("Alone"), QStringLiteral("M"));
    addChild(addFamily(dad, nullptr), kid);
    TIndividual *sis = person(QStringLiteral("Sis"), QStringLiteral("F"));
    addChild(addFamily(nullptr, mum), sis);
    struct Case {
        const char *what;
        TIndividual *editing;
        TIndividual *chosen;
        // A pointer to the button's handler, so that one loop can run the same steps for different
        // buttons of the form.
        void (TIndiForm::*button)();
        QString message;
        bool firstRowSelected; // the chooser's first row is "Rhode, Alone"
    } const cases[] = {
        {"father chosen as mother", kid, dad, &TIndiForm::ButtonSelectMotherClick,
         GetText(5091).arg(QStringLiteral("Dad Rhode")), true},
        {"mother chosen as father", sis, mum, &TIndiForm::ButtonSelectFatherClick,
         GetText(5091).arg(QStringLiteral("Mum Rhode")), true},
        {"his own partner", alone, alone, &TIndiForm::ButtonAddMarriageClick, GetText(5095), false},
        {"his own mother", alone, alone, &TIndiForm::ButtonSelectMotherClick, GetText(5095), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form->SetIndividual(c.editing, nullptr);
        const int families = tree->FAMilies.size();
        // Messages pile up over the cases, so the count is taken before each click and must grow
        // by exactly one; the ASSERT also makes sure there is an entry before last() is read.
        const int before = messages.size();
        bool firstRowSelected = false;
        IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
            // The hook replaces the normal run of the dialog, so the form has to be shown here
            // before its list and selection can be examined.
            f->show(); // fills the list
            firstRowSelected = f->List->currentIndex().isValid();
            f->selected = {c.chosen};
            return int(QDialog::Accepted);
        };
        std::invoke(c.button, form);
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.last(), c.message);
        EXPECT_EQ(firstRowSelected, c.firstRowSelected);
        EXPECT_EQ(tree->FAMilies.size(), families);
    }
    EXPECT_EQ(kid->father(), dad);
    EXPECT_EQ(kid->mother(), nullptr);
    EXPECT_EQ(sis->mother(), mum);
    EXPECT_EQ(sis->father(), nullptr);
    EXPECT_EQ(alone->MarriageCount(), 0);
    // Two empty places also compare equal, which is why a family without a husband is let through.
    for (const TFamily *f : tree->FAMilies)
        EXPECT_TRUE(!f->Husband || f->Husband != f->wife);

    // The kid's first row is his father: the mother's chooser opens with none selected.
    form->SetIndividual(kid, nullptr);
    // With the new surname Alone sorts to the end and "Rhode, Dad" becomes the first row. As the
    // kid's father he would be refused as mother, so nothing is selected there, while the father's
    // chooser may open on him.
    alone->SetLastName(QStringLiteral("Zander"));
    // Starts as true, so that the expected false has to come from the chooser and cannot be a
    // value left from the beginning.
    bool firstRowSelected = true;
    IndiSelectRunHook = [&](TIndiNewOrSelectForm *f) {
        f->show();
        firstRowSelected = f->List->currentIndex().isValid();
        return int(QDialog::Rejected);
    };
    form->ButtonSelectMotherClick();
    EXPECT_FALSE(firstRowSelected);
    form->ButtonSelectFatherClick();
    EXPECT_TRUE(firstRowSelected);
}

TEST_F(IndiFamilyTest, PartnersAreAddedWithTheirChildrenAndRemoved)
{
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TIndividual *a = person(QStringLiteral("A"), QStringLiteral("M"), 1900);
    TIndividual *b = person(QStringLiteral("B"), QStringLiteral("F"), 1902);
    TFamily *alone = addFamily(nullptr, mum);
    addChild(alone, a);
    addChild(alone, b);
    form->SetIndividual(mum, nullptr);
    EXPECT_EQ(items(form->Marriages), QStringList{GetText(8101)});

    QStringList offered;
    // The list offers the children of the mother's earlier family. Ticking just the first moves A
    // into the new partnership and leaves B where he or she was.
    CoSelectRunHook = [&](TCoSelectForm *f) {
        for (int i = 0; i < f->List->count(); ++i) offered << f->List->item(i)->text();
        f->List->item(0)->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    };
    create(QStringLiteral("Man"), QStringLiteral("M"));
    form->ButtonAddMarriageClick();
    EXPECT_EQ(captions.last(), GetText(3340) + QStringLiteral(" Mum Rhode"));
    EXPECT_EQ(offered.size(), 2);
    TFamily *fam = form->currentMarr();
    ASSERT_NE(fam, nullptr);
    ASSERT_NE(fam->Husband, nullptr);
    EXPECT_EQ(fam->Husband->GetFirstName(), QStringLiteral("Man"));
    EXPECT_EQ(fam->wife, mum);
    EXPECT_EQ(items(form->Children).size(), 1);
    // The word after the number depends on it: one child takes text 5031, three children take text
    // 5030 in the test further down.
    EXPECT_EQ(form->NumChildren->text(), QStringLiteral("1 ") + GetText(5031));
    EXPECT_EQ(a->father(), fam->Husband);
    EXPECT_EQ(b->ChildOfFamilies.first(), alone);

    // Removing the partner: No keeps him, Yes lets the family stay with him and the child.
    ConfirmPartnerDelete = false;
    confirmNext(false);
    form->ButtonDeleteMarriageClick();
    // Still two: the new partnership and the old one with the mother alone, in which B remains.
    EXPECT_EQ(mum->MarriageCount(), 2);
    confirmNext(true);
    form->ButtonDeleteMarriageClick();
    EXPECT_EQ(mum->MarriageCount(), 1);
    EXPECT_TRUE(tree->FAMilies.contains(fam));
    // The one who leaves is the person being edited, so the wife's place is emptied. The family
    // survives because it still has a husband and a child.
    EXPECT_EQ(fam->wife, nullptr);
    EXPECT_EQ(fam->Children->count(), 1);
}

// Each question to remove a link names whom it is about: the person for a parent
// link, the partner, the child; No keeps every link.
TEST_F(IndiFamilyTest, RemovalQuestionsNameWhomTheyAreAbout)
{
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    TIndividual *mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    TIndividual *wife = person(QStringLiteral("Wife"), QStringLiteral("F"));
    TIndividual *son = person(QStringLiteral("Son"), QStringLiteral("M"));
    // The suffix makes the expected name differ from plain "Kid Rhode", so the question must be
    // using the full name.
    kid->NameGet(0)->SetNameSuffix(QStringLiteral("Jr."));
    addChild(addFamily(dad, mum), kid);
    addChild(addFamily(kid, wife), son);
    form->SetIndividual(kid, nullptr);
    // The buttons for a child and for a set of parents act on the selected row, so both lists need
    // a selection before the clicks.
    form->Children->setCurrentRow(0);
    form->OtherParents->setCurrentRow(0);
    ConfirmParentChildDelete = ConfirmPartnerDelete = false;
    // The list is static and may still hold questions from an earlier test in the same run.
    asked.clear();
    const struct {
        // The questions about parents name the person who loses the link, not the parent; those
        // about a partner or a child name the one at the other end. As every question is answered
        // with No, the same links serve for the whole table.
        void (TIndiForm::*click)();
        int text;
        QString about;
    } cases[] = {
        {&TIndiForm::ButtonDeleteFatherClick, 8501, QStringLiteral("Kid Rhode Jr.")},
        {&TIndiForm::ButtonDeleteMotherClick, 8502, QStringLiteral("Kid Rhode Jr.")},
        {&TIndiForm::DeleteParentsClick, 8503, QStringLiteral("Kid Rhode Jr.")},
        {&TIndiForm::ButtonDeleteMarriageClick, 8505, QStringLiteral("Wife Rhode")},
        {&TIndiForm::ButtonDeleteChildClick, 8504, QStringLiteral("Son Rhode")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const qsizetype before = asked.size();
        confirmNext(false);
        (form->*c.click)();
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.last(), GetText(c.text) + QStringLiteral("\n\n") + c.about);
    }
    EXPECT_EQ(kid->father(), dad);
    EXPECT_EQ(kid->mother(), mum);
    EXPECT_EQ(son->father(), kid);
    EXPECT_EQ(son->mother(), wife);
}

TEST_F(IndiFamilyTest, ChildrenAreAddedMovedDraggedAndRemoved)
{
    TIndividual *dad = person(QStringLiteral("Dad"), QStringLiteral("M"));
    form->SetIndividual(dad, nullptr);
    // No partnership yet: one is made with the father alone.
    TIndividual *x = person(QStringLiteral("X"), QStringLiteral("M"));
    TIndividual *y = person(QStringLiteral("Y"), QStringLiteral("F"));
    TIndividual *z = person(QStringLiteral("Z"), QStringLiteral("F"));
    choose({x, y, z});
    form->ButtonAddChildClick();
    // The caption names both partners of the family that will take the children, with text 8100
    // standing in for the absent wife.
    EXPECT_EQ(captions.last(), GetText(8203) + QStringLiteral(" Dad Rhode & ") + GetText(8100));
    ASSERT_EQ(dad->MarriageCount(), 1);
    TFamily *fam = dad->GetMarriage(0);
    EXPECT_EQ(fam->wife, nullptr);
    EXPECT_EQ(items(form->Children), (QStringList{"X Rhode", "Y Rhode", "Z Rhode"}));
    EXPECT_EQ(form->NumChildren->text(), QStringLiteral("3 ") + GetText(5030));
    EXPECT_EQ(form->Children->currentRow(), 2); // the last one added

    // Menu moves and a drag within the list.
    form->Children->setCurrentRow(2);
    form->MoveChildUpClick();
    EXPECT_EQ(items(form->Children), (QStringList{"X Rhode", "Z Rhode", "Y Rhode"}));
    // The selection goes with the moved child, so that a second move would act on the same person
    // and not on whoever took the old row.
    EXPECT_EQ(form->SelectedChild(), z);
    form->Children->setCurrentRow(0);
    // Row 99 is past the end, so the first child, X, goes last: X, Z, Y becomes Z, Y, X.
    drop(form->Children, TIndiListWidget::Encode(ilChildren, 0), 99);
    EXPECT_EQ(items(form->Children), (QStringList{"Z Rhode", "Y Rhode", "X Rhode"}));
    // A drop of anything else, or from another list, changes nothing.
    auto *text = new QMimeData;
    text->setText(QStringLiteral("X Rhode"));
    drop(form->Children, text, 0);
    // The row number alone would fit this list too. The kind of list stored with it is what tells
    // a dragged partner from a dragged child.
    drop(form->Children, TIndiListWidget::Encode(ilMarriages, 0), 2);
    EXPECT_EQ(items(form->Children), (QStringList{"Z Rhode", "Y Rhode", "X Rhode"}));

    // The relation menu of a child's father shows uncertain in maroon.
    form->SetIndividual(y, nullptr);
    QAction *uncertain = nullptr;
    // The entries are found by the relation value they carry as data, so the search does not
    // depend on their wording or order.
    for (QAction *act : form->FatherMenu->actions())
        if (act->data().toInt() == csUnsecured) uncertain = act;
    ASSERT_NE(uncertain, nullptr);
    uncertain->trigger();
    EXPECT_EQ(y->GetFatherRel(0), csUnsecured);
    EXPECT_TRUE(form->FatherRelation->text().contains(QStringLiteral("#800000")));
    // ... and the child is drawn red in the father's list.
    form->GotoFatherClick();
    // Going to the father also selects the child from whom one came, which the next lines rely on.
    EXPECT_EQ(form->Individual(), dad);
    EXPECT_EQ(form->SelectedChild(), y);
    EXPECT_TRUE(form->Children->currentItem()->data(IndiItemUncertainRole).toBool());

    // Removing: No keeps the child, Yes removes it; the last child takes the family along.
    ConfirmParentChildDelete = false;
    confirmNext(false);
    form->ButtonDeleteChildClick();
    EXPECT_EQ(fam->Children->count(), 3);
    // No row is set inside the loop, so the editor has to keep a child selected after each
    // removal. After the third round the family itself is gone and its pointer may not be used;
    // the lines below look at the people and the tree.
    for (int i = 0; i < 3; ++i) {
        confirmNext(true);
        form->ButtonDeleteChildClick();
    }
    EXPECT_EQ(dad->MarriageCount(), 0);
    EXPECT_EQ(form->Marriages->count(), 0);
    EXPECT_TRUE(tree->FAMilies.isEmpty());
    EXPECT_TRUE(x->ChildOfFamilies.isEmpty());
}

TEST_F(IndiFamilyTest, PartnershipsAndParentFamiliesAreReorderedAndVisited)
{
    TIndividual *me = person(QStringLiteral("Me"), QStringLiteral("M"));
    TIndividual *a = person(QStringLiteral("Ann"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Bea"), QStringLiteral("F"));
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TFamily *fa = addFamily(me, a);
    TFamily *fb = addFamily(me, b);
    addChild(fb, kid);
    addEvent(fb, evDIV, 1950);
    // Contradicts the divorce on purpose, so that selecting the row has something to correct.
    fb->MarriageStatus = msUnmarried;
    form->SetIndividual(me, nullptr);
    EXPECT_EQ(items(form->Marriages), (QStringList{"Ann Rhode", "Bea Rhode"}));
    form->Marriages->setCurrentRow(1);
    // The divorce raises the status when the family is shown.
    EXPECT_EQ(fb->MarriageStatus, msDivorced);
    EXPECT_EQ(form->MarriageStatus->text(), GetText(8123));
    form->MarriageMoveUpClick();
    EXPECT_EQ(items(form->Marriages), (QStringList{"Bea Rhode", "Ann Rhode"}));
    EXPECT_EQ(form->currentMarr(), fb);
    // Row 0 is Bea after the move up; dropping her on row 1 restores the first order.
    drop(form->Marriages, TIndiListWidget::Encode(ilMarriages, 0), 1);
    EXPECT_EQ(items(form->Marriages), (QStringList{"Ann Rhode", "Bea Rhode"}));
    // A child dropped on the partners only writes back.
    drop(form->Marriages, TIndiListWidget::Encode(ilChildren, 0), 0);
    EXPECT_EQ(items(form->Marriages), (QStringList{"Ann Rhode", "Bea Rhode"}));

    // Status menu.
    form->Marriages->setCurrentRow(0);
    form->MarriageStatusMenuClick(msUnsecured);
    EXPECT_EQ(fa->MarriageStatus, msUnsecured);
    EXPECT_TRUE(form->Marriages->item(0)->data(IndiItemUncertainRole).toBool());

    // Going to the partner keeps the partnership and the child selected.
    form->Marriages->setCurrentRow(1);
    form->ButtonGotoMarriedClick();
    EXPECT_EQ(form->Individual(), b);
    EXPECT_EQ(form->currentMarr(), fb);
    form->ButtonGotoChildClick();
    EXPECT_EQ(form->Individual(), kid);

    // A second set of parents, moved first by a drag, becomes the main one.
    TIndividual *foster = person(QStringLiteral("Foster"), QStringLiteral("M"));
    addChild(addFamily(foster, nullptr), kid); // now first
    form->SetIndividual(kid, nullptr);
    EXPECT_FALSE(form->OtherParents->isHidden());
    EXPECT_EQ(form->OtherParents->count(), 2);
    EXPECT_EQ(kid->father(), foster);
    form->OtherParents->setCurrentRow(1);
    // Carries the second set of parents to the top. The first set is the one that father()
    // reports, so the main father changes from Foster to Me.
    drop(form->OtherParents, TIndiListWidget::Encode(ilParents, 1), 0);
    EXPECT_EQ(kid->father(), me);
    EXPECT_TRUE(form->Father->text().contains(QStringLiteral("Me")));
    // Selecting the other item shows its parents without changing anything.
    form->OtherParents->setCurrentRow(1);
    EXPECT_TRUE(form->Father->text().contains(QStringLiteral("Foster")));
    EXPECT_TRUE(form->Mother->text().contains(GetText(8100)));
    form->GotoFatherClick();
    EXPECT_EQ(form->Individual(), foster);
}

TEST_F(IndiFamilyTest, UnlikelyDatesTurnRedWhenTheDateFieldIsLeft)
{
    TIndividual *p = person(QStringLiteral("P"), QStringLiteral("M"));
    form->SetIndividual(p, nullptr);
    // Rows 1 and 3: birth and death.
    form->IndiEventEditors[0].Date->setText(QStringLiteral("1900"));
    // Setting the text from code does not move the focus, so leaving the field is played by
    // calling its handler. A single date has nothing to contradict, hence no red yet.
    form->DayExit(form->IndiEventEditors[0].Date);
    EXPECT_FALSE(form->DateFieldRed(1, 1));
    form->IndiEventEditors[2].Date->setText(QStringLiteral("1850"));
    form->DayExit(form->IndiEventEditors[2].Date);
    // Rows count from 1 and the editors from 0, so editor 2 is row 3. A death in 1850 before a
    // birth in 1900 marks both fields, since either could be the wrong one, and leaves row 2
    // between them alone.
    EXPECT_TRUE(form->DateFieldRed(1, 1));
    EXPECT_TRUE(form->DateFieldRed(1, 3));
    EXPECT_FALSE(form->DateFieldRed(1, 2));
    // Correcting one of the two dates must clear the mark on both, including the field that was
    // not touched.
    form->IndiEventEditors[2].Date->setText(QStringLiteral("1950"));
    form->DayExit(form->IndiEventEditors[2].Date);
    EXPECT_FALSE(form->DateFieldRed(1, 1));
    EXPECT_FALSE(form->DateFieldRed(1, 3));
}

TEST_F(IndiFamilyTest, RecordsDeletedElsewhereLeaveTheListsWithoutThem)
{
    TIndividual *me = person(QStringLiteral("Me"), QStringLiteral("M"));
    TIndividual *her = person(QStringLiteral("Her"), QStringLiteral("F"));
    TIndividual *other = person(QStringLiteral("Other"), QStringLiteral("F"));
    TIndividual *kid = person(QStringLiteral("Kid"), QStringLiteral("M"));
    TIndividual *kid2 = person(QStringLiteral("Kid2"), QStringLiteral("M"));
    TFamily *fam = addFamily(me, her);
    addChild(fam, kid);
    addChild(fam, kid2);
    addChild(fam, kid2); // listed twice in a damaged file
    addFamily(me, other);
    form->SetIndividual(me, fam);
    // The family holds three entries, but the child listed twice is shown once.
    EXPECT_EQ(form->Children->count(), 2);

    // Works in two steps: the list is emptied during the deletion, so that no item keeps a dead
    // pointer, and it is filled again when the event loop runs. That is why processEvents() stands
    // between the two expectations.
    delete kid; // from elsewhere
    EXPECT_EQ(form->Children->count(), 0); // no item points at it any more
    QCoreApplication::processEvents();
    EXPECT_EQ(items(form->Children), QStringList{"Kid2 Rhode"});
    EXPECT_EQ(form->currentMarr(), fam);

    delete her;
    QCoreApplication::processEvents();
    // Losing the partner does not end the partnership: the row stays, without a person, and
    // remains the selected one.
    EXPECT_EQ(form->Marriages->count(), 2);
    EXPECT_EQ(form->currentMarr(), fam);
    form->ButtonGotoMarriedClick(); // no partner: nothing
    EXPECT_EQ(form->Individual(), me);

    // Here the family itself goes, so its row disappears, and the children shown for it go too.
    delete fam;
    QCoreApplication::processEvents();
    EXPECT_EQ(items(form->Marriages), QStringList{"Other Rhode"});
    EXPECT_EQ(form->Children->count(), 0);

    delete me;
    // Checked before events are processed: the form must let go of its person and hide during the
    // deletion itself.
    EXPECT_EQ(form->Individual(), nullptr);
    EXPECT_TRUE(form->isHidden());
    QCoreApplication::processEvents();
    form->ButtonAddChildClick(); // nothing shown: nothing happens
}

TEST_F(IndiFamilyTest, AFamilyIsShownWithItsPartnershipAndFieldsMakeTasks)
{
    TIndividual *me = person(QStringLiteral("Me"), QStringLiteral("M"));
    TIndividual *a = person(QStringLiteral("Ann"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Bea"), QStringLiteral("F"));
    addFamily(me, a);
    TFamily *second = addFamily(me, b);
    addEvent(second, evMARR, 1990);
    // Given a family instead of a person, the form shows the husband and selects that partnership
    // among his.
    form->ShowRecord(second);
    EXPECT_EQ(form->Individual(), me);
    EXPECT_EQ(form->currentMarr(), second);
    // An undated partnership keeps its place before a dated one.
    EXPECT_EQ(form->Marriages->currentRow(), 1);

    // Keeps the task editor from opening for the new tasks. The flag is global, so it is set back
    // right after the three calls.
    TaskEditorSuppressed = true;
    // The field passed in decides what the task is about: a name field, the birth place and the
    // wedding date must give three tasks, with the birth's title differing from the other two.
    const TTask *general = form->AddTaskClick(form->FirstName);
    const TTask *birth = form->AddTaskClick(form->IndiEventEditors[0].Place);
    const TTask *wedding = form->AddTaskClick(form->FamEventEditors[0].Date);
    TaskEditorSuppressed = false;
    ASSERT_EQ(tree->TASKs.size(), 3);
    EXPECT_FALSE(general->title.isEmpty());
    EXPECT_NE(birth->title, general->title);
    EXPECT_NE(wedding->title, birth->title);
    EXPECT_TRUE(tree->Touched());

    // The names button opens the name editor itself, without a menu.
    EXPECT_EQ(form->EditMainNameButton->menu(), nullptr);
}

} // namespace

