// The list wizard on the program started as main() starts it: each category makes its
// output window with the chosen persons, options and layout; Cancel makes none; the
// main window's wizard commands add the window to the work area.
#include "controls/ConditionEditor.h"
#include "controls/IndiNewOrSelect.h"
#include "controls/QuorCarousel.h"
#include "controls/WizardButtons.h"
#include "designer/Graph.h"
#include "designer/ListWizard.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "output/GraphOutput.h"
#include "output/InstallOutput.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"
#include "shell/ShellWindowFactory.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace
{

class ListWizardTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_TRUE(form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0,
                                   false));
        tree = CurrentTree();
        tree->SetHomeIndividual(nullptr);
        // The chooser answers with the persons the test names.
        form->SelectIndividual = [this](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
            requests.append(r);
            if (!answer) return std::nullopt;
            return *answer;
        };
    }
    void TearDown() override
    {
        TListWizardForm::ExecHook = nullptr;
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }
    TIndividual *person(int i) const { return tree->INDIviduals.GetItem(i); }
    // A wizard as the main window makes it, on the first page, not animated.
    std::unique_ptr<TListWizardForm> wizard(TListWizardCategory category)
    {
        auto w = std::make_unique<TListWizardForm>(form->ListWizardServices());
        w->category = category;
        w->QuorCarousel1->SetAnimated(false);
        w->FormShow();
        return w;
    }
    static int indexOf(TListWizardCategory c, TGraphType gt)
    {
        for (int i = 0; i < ListWizardItemCount(c); ++i)
            if (ListWizardGraphType(c, i) == gt) return i;
        return -1;
    }
    // Turns to the kind, goes to the layout page, picks the layout and finishes.
    static void finish(TListWizardForm &w, const QString &layout = QString())
    {
        ASSERT_TRUE(w.ButtonContinue->isEnabled());
        w.ContinueClick();
        ASSERT_TRUE(w.OnLayoutPage());
        EXPECT_EQ(w.SelectedLayoutCaption(), QStringLiteral("Standard"));
        if (!layout.isEmpty()) {
            ASSERT_TRUE(w.SelectLayout(layout)) << layout.toStdString();
        }
        w.ContinueClick();
    }

    std::unique_ptr<TMainForm> form;
    TFamTree *tree = nullptr;
    QStringList messages;
    QList<TChooserRequest> requests;
    std::optional<QList<TIndividual *>> answer;
};

TEST(ListWizardRoutines, LayoutKeysAndCaptions)
{
    const struct {
        const char *listed, *key, *caption;
    } cases[] = {{"**Standard", "*Standard", "Standard"},
                 {"*Standard V1.0", "*Standard_V1_0", "Standard V1.0"},
                 {"*Hamburg by Night", "*Hamburg_by_Night", "Hamburg by Night"},
                 {"My v1.2 layout", "My v1.2 layout", "My v1.2 layout"}};
    for (const auto &c : cases) {
        EXPECT_EQ(ListWizardLayoutKey(QLatin1String(c.listed)), QLatin1String(c.key));
        EXPECT_EQ(ListWizardLayoutCaption(QLatin1String(c.listed)), QLatin1String(c.caption));
    }
    EXPECT_EQ(ListWizardItemCount(charts), 7);
    EXPECT_EQ(ListWizardItemCount(reports), 17);
    EXPECT_EQ(ListWizardItemCount(books), 3);
    EXPECT_EQ(ListWizardGraphType(reports, 13), gtBirthdaylist);
    EXPECT_EQ(ListWizardGraphType(books, 3), gtNone);
}

// A built-in key loads the resource of its kind; an unknown one or one that leaves the
// layout folder keeps the standard template.
TEST(ListWizardRoutines, LoadLayoutByKey)
{
    InstallOutput();
    TIndividuals none;
    const struct {
        TGraphType gt;
        const char *key;
        bool ok;
    } cases[] = {{gtSources, "*Hamburg_by_Night", true}, {gtAncestors, "*Tahiti", true},
                 {gtSources, "*Tahiti", false},          {gtSources, "../Color", false},
                 {gtSources, "Missing", false}};
    for (const auto &c : cases) {
        std::unique_ptr<TGraphOutput> o = CreateGraphOutput(c.gt, &none, {}, nullptr);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(ListWizardLoadLayout(o.get(), QLatin1String(c.key), QStringLiteral("Shown"), QStringLiteral("/nonexistent")), c.ok)
            << c.key;
        EXPECT_EQ(o->LayoutName, QStringLiteral("Shown"));
    }
}

// Charts start from one person: without a chosen or home person Continue stays off;
// the chosen person starts the chart and names it in the description.
TEST_F(ListWizardTest, ChartFromTheChosenPersonWithALayout)
{
    auto w = wizard(charts);
    EXPECT_EQ(w->QuorCarousel1->Items()->Count(), 7);
    EXPECT_EQ(w->QuorCarousel1->Groups().size(), 3);
    EXPECT_EQ(w->QuorCarousel1->Items()->GetItem(0)->shortname, QStringLiteral("Ancestors"));
    EXPECT_EQ(w->gtype, gtAncestors);
    EXPECT_FALSE(w->ButtonContinue->isEnabled());
    EXPECT_FALSE(w->ButtonStartPerson->isHidden());
    EXPECT_EQ(w->ButtonStartPerson->text(), QStringLiteral("Select Starting Point"));
    // Until a start person is chosen the description says so in words, as the chart options do.
    EXPECT_FALSE(w->QuorCarousel1->Items()->GetItem(0)->description.contains(QStringLiteral("[...]")));
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(0)->description.contains(GetText(5892)));

    answer = QList<TIndividual *>{person(2)};
    w->ButtonStartPersonClick();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].several);
    EXPECT_TRUE(w->ButtonContinue->isEnabled());
    EXPECT_EQ(w->ButtonStartPerson->text(), QStringLiteral("Change Starting Point"));
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(3)->description.contains(QStringLiteral("Karl Brenneisen")));
    // A name ending in a period closes the sentence with one period, not two.
    person(2)->NameGet(0)->SetNameSuffix(QStringLiteral("Jr."));
    w->MakeDescriptions();
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(0)->description.endsWith(QStringLiteral("Karl Brenneisen Jr.")))
        << w->QuorCarousel1->Items()->GetItem(0)->description.toStdString();
    person(2)->NameGet(0)->SetNameSuffix(QString());

    // Cancel in the chooser keeps the person.
    answer.reset();
    w->ButtonStartPersonClick();
    ASSERT_EQ(w->startindis->Count(), 1);
    EXPECT_EQ(w->startindis->GetItem(0), person(2));

    w->QuorCarousel1->SetItemIndex(indexOf(charts, gtDescendants));
    EXPECT_EQ(w->gtype, gtDescendants);
    finish(*w, QStringLiteral("Color"));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_NE(w->graphform, nullptr);
    TGraphOutput *o = w->graphform->GraphOutput;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->graphtype, gtDescendants);
    EXPECT_EQ(o->startindi, person(2));
    EXPECT_EQ(o->LayoutName, QStringLiteral("Color"));
    EXPECT_FALSE(o->LayoutModified);
    EXPECT_GT(o->width, 0);
    delete w->graphform;
}

// A start person typed into the program's chooser with Enter pressed at once is
// the one the chart starts from, also when it replaces an earlier start person.
TEST_F(ListWizardTest, StartPersonTypedWithEnterAtOnce)
{
    InstallShellWindows(form.get());
    auto w = wizard(charts);
    for (const QString &first : {QStringLiteral("Marie"), QStringLiteral("Luise")}) {
        SCOPED_TRACE(first.toStdString());
        QTimer::singleShot(0, [&] {
            auto *chooser = qobject_cast<TIndiNewOrSelectForm *>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            auto *name = chooser->Frame->RowsHost->findChild<QLineEdit *>();
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, first);
            QTest::keyClick(name, Qt::Key_Return);
        });
        w->ButtonStartPersonClick();
        ASSERT_EQ(w->startindis->Count(), 1);
        EXPECT_EQ(w->startindis->GetItem(0)->GetFirstName(), first);
    }
}

// With a home person and nobody chosen, the description names him and the chart
// starts from him; Back returns to the kinds.
TEST_F(ListWizardTest, HomePersonStartsTheChart)
{
    tree->SetHomeIndividual(person(0));
    auto w = wizard(charts);
    EXPECT_TRUE(w->ButtonContinue->isEnabled());
    EXPECT_EQ(w->ButtonStartPerson->text(), QStringLiteral("Change Starting Point"));
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(0)->description.contains(QStringLiteral("Anton Brenneisen")));
    w->ContinueClick();
    EXPECT_TRUE(w->OnLayoutPage());
    EXPECT_TRUE(w->AeroButtons->BackEnabled());
    EXPECT_TRUE(w->LayoutDescription->text().contains(QStringLiteral("Anton Brenneisen")));
    w->BackClick();
    EXPECT_FALSE(w->OnLayoutPage());
    w->QuorCarousel1->SetItemIndex(indexOf(charts, gtAncestorsFan));
    finish(*w);
    ASSERT_NE(w->graphform, nullptr);
    EXPECT_EQ(w->graphform->GraphOutput->graphtype, gtAncestorsFan);
    EXPECT_EQ(w->graphform->GraphOutput->startindi, person(0));
    EXPECT_EQ(w->graphform->GraphOutput->LayoutName, QStringLiteral("Standard"));
    delete w->graphform;
}

// The options of the lists reach the output's template.
TEST_F(ListWizardTest, ReportOptionsReachTheTemplate)
{
    struct Case {
        TGraphType gt;
        std::function<void(TListWizardForm &)> set;
        std::function<void(TGraphOutput &)> check;
    };
    const Case cases[] = {
        {gtBirthdaylist, [](TListWizardForm &w) { w.CheckLivingOnly->setChecked(true); },
         [](TGraphOutput &o) { EXPECT_EQ(o.rendersettings->Condition, QStringLiteral("DECEASED=\"\"")); }},
        {gtTasks, [](TListWizardForm &w) { w.CheckCurrentTasks->setChecked(true); },
         [](TGraphOutput &o) { EXPECT_EQ(o.rendersettings->Condition, QStringLiteral("PROGRESS<100")); }},
        {gtLocations,
         [](TListWizardForm &w) {
             w.AssociatedElements->setCurrentIndex(1);
             w.AssociatedElementsChange(1);
         },
         [](TGraphOutput &o) { EXPECT_EQ(o.rendersettings->CreateAssociatedElements, caeEvents); }},
        {gtSources, [](TListWizardForm &) {}, [](TGraphOutput &o) { EXPECT_EQ(o.LayoutName, QStringLiteral("Hamburg by Night")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.gt));
        auto w = wizard(reports);
        w->QuorCarousel1->SetItemIndex(indexOf(reports, c.gt));
        ASSERT_EQ(w->gtype, c.gt);
        EXPECT_EQ(w->CheckLivingOnly->isHidden(), c.gt != gtBirthdaylist);
        EXPECT_EQ(w->CheckCurrentTasks->isHidden(), c.gt != gtTasks);
        EXPECT_EQ(w->AssociatedElements->isHidden(), c.gt != gtLocations);
        EXPECT_TRUE(w->ButtonStartPerson->isHidden());
        c.set(*w);
        finish(*w, c.gt == gtSources ? QStringLiteral("Hamburg by Night") : QString());
        ASSERT_NE(w->graphform, nullptr);
        c.check(*w->graphform->GraphOutput);
        delete w->graphform;
    }
}

// The persons of a list come from the chooser; all persons describe themselves so.
TEST_F(ListWizardTest, PersonsAndEventTypeOfLists)
{
    auto w = wizard(reports);
    const int sheets = indexOf(reports, gtFamilyGroupSheets);
    w->QuorCarousel1->SetItemIndex(sheets);
    EXPECT_FALSE(w->ButtonPersons->isHidden());
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(sheets)->description.contains(QStringLiteral("all persons")));
    answer = QList<TIndividual *>{person(0), person(1)};
    w->ButtonPersonsClick();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].several);
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(sheets)->description.contains(QStringLiteral("2 Persons")));
    answer = QList<TIndividual *>{};
    w->ButtonPersonsClick(); // an empty choice keeps the list
    EXPECT_EQ(w->startindis->Count(), 2);
    QList<TIndividual *> all;
    for (int i = 0; i < tree->INDIviduals.Count(); ++i) all.append(person(i));
    answer = all;
    w->ButtonPersonsClick();
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(sheets)->description.contains(QStringLiteral("all persons")));

    const int events = indexOf(reports, gtEvents);
    w->QuorCarousel1->SetItemIndex(events);
    EXPECT_FALSE(w->EventTypes->isHidden());
    EXPECT_EQ(w->EventTypes->currentData().toInt(), int(evOCCU));
    const int residence = w->EventTypes->findData(int(evRESI));
    ASSERT_GE(residence, 0);
    w->EventTypes->setCurrentIndex(residence);
    w->EventTypesChange(residence);
    EXPECT_EQ(w->evcode, evRESI);
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(events)->description.contains(EventTypeName(evRESI)));
    finish(*w);
    ASSERT_NE(w->graphform, nullptr);
    EXPECT_EQ(w->graphform->GraphOutput->graphtype, gtEvents);
    delete w->graphform;
}

// A book gives each of its list sections the chosen report template.
TEST_F(ListWizardTest, BookSectionsTakeTheChosenLayout)
{
    tree->SetHomeIndividual(person(2));
    auto w = wizard(books);
    EXPECT_EQ(w->QuorCarousel1->Groups().size(), 3);
    // The family book is of the persons chosen, all of them until some are.
    const int family = indexOf(books, gtBookOfPersons);
    EXPECT_TRUE(w->QuorCarousel1->Items()->GetItem(family)->description.endsWith(QStringLiteral("all persons.")))
        << w->QuorCarousel1->Items()->GetItem(family)->description.toStdString();
    finish(*w, QStringLiteral("Color"));
    ASSERT_NE(w->graphform, nullptr);
    auto *book = dynamic_cast<TGraphBookBase *>(w->graphform->GraphOutput);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->graphtype, gtBookOfAncestors);
    EXPECT_EQ(book->LayoutName, QStringLiteral("Color"));
    ASSERT_GT(book->SectionCount(), 0);
    for (int i = 0; i < book->SectionCount(); ++i)
        if (IsListGraphType(book->Section(i)->graphtype)) {
            EXPECT_EQ(book->Section(i)->LayoutName, QStringLiteral("Color")) << i;
        }
    delete w->graphform;
}

// A template of the user's layout folder is listed by its file name and loaded from it.
TEST_F(ListWizardTest, UserTemplateFromTheLayoutFolder)
{
    QTemporaryDir folder;
    QFile in(QStringLiteral(":/layouts/Color.ZoltReportLayout"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    writeFile(folder.filePath(QStringLiteral("My list.ZoltReportLayout")), in.readAll());
    TListWizardServices s = form->ListWizardServices();
    s.layoutFolder = folder.path();
    TListWizardForm w(s);
    w.category = reports;
    w.QuorCarousel1->SetAnimated(false);
    w.FormShow();
    w.QuorCarousel1->SetItemIndex(indexOf(reports, gtSources));
    finish(w, QStringLiteral("My list"));
    ASSERT_NE(w.graphform, nullptr);
    EXPECT_EQ(w.graphform->GraphOutput->LayoutName, QStringLiteral("My list"));
    delete w.graphform;
}

// Cancel and Escape make nothing; a kind without a builder reports the factory's failure.
TEST_F(ListWizardTest, CancelAndFailureMakeNoWindow)
{
    tree->SetHomeIndividual(person(0));
    {
        auto w = wizard(charts);
        w->ButtonCancel->click();
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(w->graphform, nullptr);
    }
    {
        auto w = wizard(charts);
        w->ContinueClick();
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_EQ(w->graphform, nullptr);
    }
    {
        auto w = wizard(reports);
        w->QuorCarousel1->SetItemIndex(indexOf(reports, gtSources));
        SetGraphOutputCreator(gtSources, {});
        finish(*w);
        EXPECT_EQ(w->graphform, nullptr);
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_EQ(messages, QStringList{QStringLiteral("CreateGraphOuput failed.")});
        InstallOutput();
    }
}

// The main window runs the wizard (answered here without a modal loop) from its menu
// entries and the split buttons' faces and adds the window it made.
TEST_F(ListWizardTest, MainWindowWizardCommands)
{
    tree->SetHomeIndividual(person(0));
    for (const char *n : {"OutputChartWizard", "OutputListWizard", "OutputBookWizard"}) {
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(n))) << n;
        EXPECT_TRUE(form->Action(QLatin1String(n))->isEnabled()) << n;
    }
    QList<TListWizardCategory> seen;
    bool cancel = false;
    TListWizardForm::ExecHook = [&](TListWizardForm &w) {
        seen.append(w.category);
        w.QuorCarousel1->SetAnimated(false);
        w.FormShow();
        if (cancel) {
            w.reject();
        } else {
            w.ContinueClick();
            w.ContinueClick();
        }
        return w.result();
    };
    form->Action(QStringLiteral("OutputChartWizard"))->trigger();
    ASSERT_EQ(form->GraphList.size(), 1);
    auto *g = dynamic_cast<TGraphForm *>(form->GraphList.first());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GraphOutput->graphtype, gtAncestors);
    EXPECT_EQ(form->CurrentGraph(), g);
    form->Action(QStringLiteral("OutputList"))->trigger();
    form->Action(QStringLiteral("OutputBook"))->trigger();
    EXPECT_EQ(seen, (QList<TListWizardCategory>{charts, reports, books}));
    EXPECT_EQ(form->GraphList.size(), 3);
    EXPECT_EQ(dynamic_cast<TGraphForm *>(form->GraphList.last())->GraphOutput->graphtype, gtBookOfAncestors);
    cancel = true;
    form->OutputChartWizardExecute();
    EXPECT_EQ(form->GraphList.size(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The menus stay behind the buttons' arrows.
    for (const char *n : {"OutputChart", "OutputList", "OutputBook"}) {
        QToolButton *b = nullptr;
        for (QToolButton *t : form->findChildren<QToolButton *>())
            if (t->defaultAction() == form->Action(QLatin1String(n))) b = t;
        ASSERT_NE(b, nullptr) << n;
        ASSERT_NE(b->menu(), nullptr) << n;
        EXPECT_EQ(b->popupMode(), QToolButton::MenuButtonPopup);
    }
}

// The book composer's use: the layout page alone gives an output another layout.
TEST_F(ListWizardTest, SelectLayoutOnly)
{
    tree->SetHomeIndividual(person(0));
    answer = QList<TIndividual *>{person(0)};
    auto *g = dynamic_cast<TGraphForm *>(form->AddGraph(gtAncestorsList));
    ASSERT_NE(g, nullptr);
    TListWizardForm::ExecHook = [](TListWizardForm &w) {
        w.FormShow();
        EXPECT_TRUE(w.OnLayoutPage());
        EXPECT_FALSE(w.AeroButtons->BackEnabled());
        EXPECT_EQ(w.ButtonContinue->text(), QStringLiteral("&OK"));
        EXPECT_TRUE(w.LayoutDescription->text().isEmpty());
        EXPECT_TRUE(w.SelectLayout(QStringLiteral("Standard V1.0")));
        w.ContinueClick();
        return w.result();
    };
    TListWizardForm w(form->ListWizardServices());
    EXPECT_TRUE(w.SelectLayoutOnly(g, g->GraphOutput));
    EXPECT_EQ(w.category, reports);
    EXPECT_EQ(w.graphform, g);
    EXPECT_EQ(g->GraphOutput->LayoutName, QStringLiteral("Standard V1.0"));
    EXPECT_EQ(form->GraphList.size(), 1);
    TListWizardForm none(form->ListWizardServices());
    EXPECT_FALSE(none.SelectLayoutOnly(nullptr, nullptr));
}

} // namespace
