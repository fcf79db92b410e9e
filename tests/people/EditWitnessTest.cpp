/*
 * Runs the witness dialog TEditWitnessForm without a user and checks what it leaves in the
 * TWitnessRecord. A test first sets EditWitnessRunHook; EditWitness then hands the filled form to
 * that hook, whose return value, 1 for OK or 2 for cancel, decides whether the fields are written
 * back. Expectations inside the hook see the open dialog, those after the call see the stored
 * result. The last test needs no dialog and checks the role suggestions gathered from the tree.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "controls/QuorSmartEdit.h"
#include "people/EditWitness.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

using zolt::test::TreeTest;

namespace
{

class EditWitnessTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;

    void TearDown() override
    {
        // The hook is global and some lambdas capture test locals by reference, so one left set
        // could reach into a finished test's stack frame.
        EditWitnessRunHook = nullptr;
        TreeTest::TearDown();
    }
    static TIndividual *person(const QString &first, const QString &sex)
    {
        auto *p = new TIndividual;
        p->SetLastName(QStringLiteral("Baker"));
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    static QStringList roles(const TEditWitnessForm &f)
    {
        QStringList out;
        for (int i = 0; i < f.EditFunc->count(); ++i) out << f.EditFunc->itemText(i);
        return out;
    }
};

TEST_F(EditWitnessTest, NewAttendeeStartsInTheEventsRole)
{
    TIndividual *owner = person(QStringLiteral("Otto"), QStringLiteral("M"));
    TIndividual *anna = person(QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *bert = person(QStringLiteral("Bert"), QStringLiteral("M"));
    struct Case {
        TEventCode code;
        TIndividual *attendee;
        QStringList rows;
        QString selected;
        bool listEnabled;
        bool textShown;
        TWitnessCode written;
    };
    const QString other = QStringLiteral("other Function");
    // The role offered follows the event code, and the godparent label also the attendee's sex. A
    // burial has no role of its own, so a single row is left: the list is disabled and the text
    // field appears instead.
    const Case cases[] = {
        {evCHR, anna, {other, QStringLiteral("Godmother")}, QStringLiteral("Godmother"), true, false, wiGodParent},
        {evBAPM, bert, {other, QStringLiteral("Godfather")}, QStringLiteral("Godfather"), true, false, wiGodParent},
        {evMARR, bert, {other, QStringLiteral("Marriage Witness")}, QStringLiteral("Marriage Witness"), true, false,
         wiMarriageWitness},
        {evBURI, anna, {other}, other, false, true, wiOther},
    };
    for (const Case &c : cases) {
        TEvent *ev = addEvent(owner, c.code, 1900);
        TEvent *we = addWitness(ev, owner, c.attendee);
        TWitnessRecord *w = we->FindWitnessRec();
        ASSERT_NE(w, nullptr);
        // With no role stored the dialog has to pick one itself. The text "kept" is a marker that
        // must survive OK, even at the burial, where the text field is shown but not edited.
        w->code = wiNone;
        w->witnesstype = QStringLiteral("kept");
        EditWitnessRunHook = [&](TEditWitnessForm &f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Caption"));
            EXPECT_EQ(f.NameLabel->text(), c.attendee->name());
            EXPECT_EQ(roles(f), c.rows);
            EXPECT_EQ(f.EditFunc->currentText(), c.selected);
            EXPECT_EQ(f.EditFunc->isEnabled(), c.listEnabled);
            // isVisibleTo asks whether the field would appear once the form is shown; isVisible is
            // false for a child of a hidden form.
            EXPECT_EQ(f.EditType->isVisibleTo(&f), c.textShown);
            return 1;
        };
        TEditWitnessForm f;
        EXPECT_EQ(f.EditWitness(w, c.code, Qt::red, QStringLiteral("Caption")), 1) << int(c.code);
        EXPECT_EQ(w->code, c.written) << int(c.code);
        EXPECT_EQ(w->indi, c.attendee);
        EXPECT_EQ(w->witnesstype, QStringLiteral("kept"));
    }
}

// Three dialogs run in turn on one record, and the cancel check relies on the values the first one
// stored.
TEST_F(EditWitnessTest, OtherRoleWritesTextAndCancelKeepsEntry)
{
    TIndividual *owner = person(QStringLiteral("Otto"), QStringLiteral("M"));
    TIndividual *anna = person(QStringLiteral("Anna"), QStringLiteral("F"));
    TEvent *ev = addEvent(owner, evCHR, 1900);
    TWitnessRecord *w = addWitness(ev, owner, anna)->FindWitnessRec();
    w->code = wiGodParent;
    EditWitnessRunHook = [](TEditWitnessForm &f) {
        EXPECT_EQ(f.EditFunc->currentIndex(), 1);
        f.EditFunc->setCurrentIndex(0);
        EXPECT_TRUE(f.EditType->isVisibleTo(&f));
        f.EditType->setText(QStringLiteral("Midwife"));
        return 1;
    };
    TEditWitnessForm f;
    ASSERT_EQ(f.EditWitness(w, evCHR, QColor(), QString()), 1);
    EXPECT_EQ(w->code, wiOther);
    EXPECT_EQ(w->witnesstype, QStringLiteral("Midwife"));
    EXPECT_EQ(w->RoleText(), QStringLiteral("Midwife"));

    EditWitnessRunHook = [](TEditWitnessForm &f) {
        f.EditFunc->setCurrentIndex(1);
        f.EditType->setText(QStringLiteral("changed"));
        return 2;
    };
    TEditWitnessForm g;
    EXPECT_EQ(g.EditWitness(w, evCHR, QColor(), QString()), 2);
    EXPECT_EQ(w->code, wiOther);
    EXPECT_EQ(w->witnesstype, QStringLiteral("Midwife"));

    // A godparent shown at a burial: the code stays unless the user picks a role.
    w->code = wiGodParent;
    // In the first test wiNone became wiOther on OK at a burial. Here the stored role has no row
    // in the burial list, and an untouched OK must not replace it.
    EditWitnessRunHook = [](TEditWitnessForm &) { return 1; };
    TEditWitnessForm h;
    h.EditWitness(w, evBURI, QColor(), QString());
    EXPECT_EQ(w->code, wiGodParent);
}

// The attended event goes while the dialog is open (another window removed it):
// the dialog is cancelled and OK writes nothing; a chosen person who goes is shown as none.
TEST_F(EditWitnessTest, AttendeeFreedWhileOpenIsNotWritten)
{
    TIndividual *owner = person(QStringLiteral("Otto"), QStringLiteral("M"));
    TIndividual *anna = person(QStringLiteral("Anna"), QStringLiteral("F"));
    TEvent *ev = addEvent(owner, evCHR, 1900);
    TWitnessRecord *w = addWitness(ev, owner, anna)->FindWitnessRec();
    bool closed = false;
    EditWitnessRunHook = [&](TEditWitnessForm &f) {
        // Without show the form would count as not visible from the start, and closed would be
        // true whatever the dialog did.
        f.show();
        f.EditFunc->setCurrentIndex(0);
        f.EditType->setText(QStringLiteral("Midwife"));
        owner->RemoveEvent(ev);
        delete ev;
        // Lets queued calls run, so a close that is posted rather than immediate has happened
        // before visibility is read.
        QCoreApplication::processEvents();
        closed = !f.isVisible();
        return 1;
    };
    TEditWitnessForm f;
    f.EditWitness(w, evCHR, QColor(), QString());
    EXPECT_TRUE(closed);
    EXPECT_EQ(f.witness.get(), nullptr);

    TEvent *burial = addEvent(owner, evBURI, 1950);
    TIndividual *bert = person(QStringLiteral("Bert"), QStringLiteral("M"));
    TWitnessRecord *v = addWitness(burial, owner, bert)->FindWitnessRec();
    TIndividual *carl = person(QStringLiteral("Carl"), QStringLiteral("M"));
    EditWitnessRunHook = [&](TEditWitnessForm &g) {
        g.witnessindi = carl;
        delete carl;
        QCoreApplication::processEvents();
        EXPECT_FALSE(g.GoToButton->isEnabled());
        // Calls the handler past the disabled button, so it has to cope with no person being
        // chosen.
        g.GoToPersonClick();
        return 1;
    };
    TEditWitnessForm g;
    EXPECT_EQ(g.EditWitness(v, evBURI, QColor(), QString()), 1);
    // Null rather than Bert: Carl had replaced him in the form, and OK stores the now empty
    // choice.
    EXPECT_EQ(v->indi, nullptr);
}

TEST_F(EditWitnessTest, RoleSuggestionsFromOtherAttendees)
{
    TIndividual *owner = person(QStringLiteral("Otto"), QStringLiteral("M"));
    TEvent *ev = addEvent(owner, evBURI, 1900);
    auto attend = [&](const QString &role, TWitnessCode code) {
        TWitnessRecord *w = addWitness(ev, owner, person(QStringLiteral("X"), QStringLiteral("M")))->FindWitnessRec();
        w->witnesstype = role;
        w->code = code;
    };
    attend(QStringLiteral("Pallbearer"), wiOther);
    attend(QStringLiteral("PALLBEARER"), wiOther);
    attend(QStringLiteral("Palliative nurse"), wiOther);
    attend(QStringLiteral("Pal godparent"), wiGodParent);
    attend(QStringLiteral("Priest"), wiOther);
    // Matching ignores case and so does the merging of duplicates: PALLBEARER folds into the
    // earlier Pallbearer. "Pal godparent" matches the text but carries wiGodParent, so it is left
    // out.
    EXPECT_EQ(CollectWitnessRoles(tree, QStringLiteral("pal")),
              (QStringList{QStringLiteral("Pallbearer"), QStringLiteral("Palliative nurse")}));
    // Two letters are too few to search, though the roles above start with them.
    EXPECT_TRUE(CollectWitnessRoles(tree, QStringLiteral("pa")).isEmpty());
    // Twenty more distinct roles bring the matches to 22. Too many matches give an empty list, not
    // a shortened one.
    for (int i = 0; i < 20; ++i) attend(QStringLiteral("Pal %1").arg(i), wiOther);
    EXPECT_TRUE(CollectWitnessRoles(tree, QStringLiteral("pal")).isEmpty());
}

} // namespace
