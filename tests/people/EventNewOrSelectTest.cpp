/*
 * Checks the chooser that lists a person's events, and those of the person's partnerships, under
 * headings. SetIndividual fills the form; the tests then read its rows, tick records and call the
 * click handlers directly, with the outcome in SelectedObjects and result(). The last test goes
 * through ChooseEventsOfPersons, which calls EventChooserRunHook once for each person and joins
 * the picks. The hook and the shell settings are global, so TearDown resets both.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "controls/EventNewOrSelect.h"
#include "controls/QuorListBox.h"
#include "model/ShellSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using zolt::test::TreeTest;

namespace
{

class EventChooserTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
    }
    void TearDown() override
    {
        EventChooserRunHook = nullptr;
        ResetShellSettings();
        TreeTest::TearDown();
    }
    static TIndividual *person(const QString &last, const QString &first, const QString &sex = QStringLiteral("M"))
    {
        auto *p = new TIndividual;
        p->SetLastName(last);
        p->SetFirstName(first);
        p->SetSex(sex);
        return p;
    }
    static QStringList rows(const TEventNewOrSelectForm &f)
    {
        QStringList out;
        for (int i = 0; i < f.CheckList->count(); ++i) {
            const QListWidgetItem *item = f.CheckList->item(i);
            out << (TEventNewOrSelectForm::IsHeading(item) ? QStringLiteral("# ") : QString()) + item->text();
        }
        return out;
    }
    // Rows are found by record pointer, not by text. A record that is not listed ticks nothing and
    // raises no error, so the expectation that follows has to catch it.
    static void tick(TEventNewOrSelectForm &f, const TRecord *rec)
    {
        for (int i = 0; i < f.CheckList->count(); ++i)
            if (TEventNewOrSelectForm::RowRecord(f.CheckList->item(i)) == rec)
                f.CheckList->item(i)->setCheckState(Qt::Checked);
    }
};

TEST_F(EventChooserTest, GroupsPersonAndPartnershipsWithoutAttendedEvents)
{
    TIndividual *a = person(QStringLiteral("Baker"), QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Smith"), QStringLiteral("Bert"));
    TIndividual *c = person(QStringLiteral("Cole"), QStringLiteral("Carl"));
    TEvent *birth = addEvent(a, evBIRT, 1900);
    TFamily *fam = addFamily(b, a);
    TEvent *marr = addEvent(fam, evMARR, 1920);
    addFamily(nullptr, a); // no partner: not offered
    // Anna only attends this baptism; it belongs to Carl and must not appear among her rows.
    TEvent *bapm = addEvent(c, evBAPM, 1925);
    addWitness(bapm, c, a);

    TEventNewOrSelectForm f;
    // The arguments after the person are: offer direct link rows, number of persons, zero-based
    // position, filter (none here), include partnerships.
    f.SetIndividual(a, true, 1, 0, {}, true);
    const QString pair = a->namefirstlast() + QStringLiteral(" & ") + b->namefirstlast();
    EXPECT_EQ(rows(f), (QStringList{QStringLiteral("# ") + a->name(), QStringLiteral("Link to Person Directly"),
                                    birth->Description(), QStringLiteral("# ") + pair,
                                    QStringLiteral("Link to Partnership Directly"), marr->Description()}));
    EXPECT_EQ(f.OwnerList->count(), 2);
    EXPECT_EQ(f.OwnerList->itemText(1), pair);
    EXPECT_FALSE(f.CounterLabel->isVisibleTo(&f));
    EXPECT_FALSE(f.SelectButton->isEnabled());
    tick(f, marr);
    EXPECT_TRUE(f.SelectButton->isEnabled());

    // Without direct links and partnerships only the person's own events remain.
    f.SetIndividual(a, false, 3, 1, {}, false);
    EXPECT_EQ(rows(f), (QStringList{QStringLiteral("# ") + a->name(), birth->Description()}));
    EXPECT_TRUE(f.CounterLabel->isVisibleTo(&f));
    // Position 1 of 3 is shown as 2/3; with a single person, as in the first call, the counter
    // stays hidden.
    EXPECT_EQ(f.CounterLabel->text(), QStringLiteral("2/3"));
}

TEST_F(EventChooserTest, FilterDropsRowsAndEmptyGroups)
{
    TIndividual *a = person(QStringLiteral("Baker"), QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Smith"), QStringLiteral("Bert"));
    TEvent *birth = addEvent(a, evBIRT, 1900);
    TFamily *fam = addFamily(b, a);
    TEvent *marr = addEvent(fam, evMARR, 1920);
    TEventNewOrSelectForm f;
    // The filter returns true for records to keep. Dropping the marriage leaves the partnership
    // group empty, so its heading goes as well.
    f.SetIndividual(a, false, 1, 0, [marr](TRecord *r) { return r != marr; }, true);
    EXPECT_EQ(rows(f), (QStringList{QStringLiteral("# ") + a->name(), birth->Description()}));

    // Nothing left: only the empty-list text; creating still works.
    TIndividual *lone = person(QStringLiteral("Lone"), QStringLiteral("Lars"));
    f.SetIndividual(lone, false, 1, 0, {}, true);
    EXPECT_EQ(f.CheckList->count(), 0);
    EXPECT_EQ(f.CheckList->NoItemsText(), QStringLiteral("no selectable events or facts"));
    EXPECT_EQ(f.CodeList->currentText(), QStringLiteral("other Event"));
    f.CodeList->setCurrentIndex(f.CodeList->findData(int(evRESI)));
    // Creating adds the event to the owner, selects it and ends the dialog with 1, so no tick is
    // needed.
    f.CreateClick();
    EXPECT_EQ(f.result(), 1);
    ASSERT_EQ(lone->EventCount(), 1);
    EXPECT_EQ(lone->Event(0)->code, evRESI);
    EXPECT_EQ(f.SelectedObjects, (QList<TRecord *>{lone->Event(0)}));
}

TEST_F(EventChooserTest, EventCodesFollowOwnerAndLdsSetting)
{
    TIndividual *a = person(QStringLiteral("Baker"), QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Smith"), QStringLiteral("Bert"));
    TFamily *fam = addFamily(b, a);
    auto codes = [](const TEventNewOrSelectForm &f) {
        QList<int> out;
        for (int i = 0; i < f.CodeList->count(); ++i) out << f.CodeList->itemData(i).toInt();
        // Only the actual codes are sorted, so the expected lists below have to be built in
        // ascending code order.
        std::sort(out.begin(), out.end());
        return out;
    };
    for (bool lds : {false, true}) {
        LDSSupport = lds;
        TEventNewOrSelectForm f;
        f.SetIndividual(a, false, 1, 0, {}, true);
        QList<int> person{evEVEN, evCENS};
        // Relies on the codes from evADOP to evTITL being consecutive; a code added inside that
        // range is expected automatically.
        for (int c = evADOP; c <= evTITL; ++c) person << c;
        if (lds) person << evBAPL << evCONL << evENDL << evSLGC;
        EXPECT_EQ(codes(f), person) << lds;
        // Row 0 is the person, row 1 the partnership. Changing the owner refills the code list and
        // leaves it on "other Event".
        f.OwnerList->setCurrentIndex(1);
        QList<int> family{evEVEN, evCENS};
        for (int c = evANUL; c <= evMARS; ++c) family << c;
        if (lds) family << evSLGS;
        EXPECT_EQ(codes(f), family) << lds;
        EXPECT_EQ(f.CodeList->currentText(), QStringLiteral("other Event"));
        // A new partnership event goes to the family.
        f.CodeList->setCurrentIndex(f.CodeList->findData(int(evENGA)));
        f.CreateClick();
        // The family is shared by both passes: it has one event after the pass without LDS, two
        // after the pass with it.
        ASSERT_EQ(fam->EventCount(), lds ? 2 : 1);
        EXPECT_EQ(fam->Event(fam->EventCount() - 1)->code, evENGA);
        EXPECT_EQ(a->EventCount(), 0);
    }
}

TEST_F(EventChooserTest, ChoosingForSeveralPersons)
{
    TIndividual *a = person(QStringLiteral("Baker"), QStringLiteral("Anna"), QStringLiteral("F"));
    TIndividual *b = person(QStringLiteral("Smith"), QStringLiteral("Bert"));
    TIndividual *c = person(QStringLiteral("Cole"), QStringLiteral("Carl"));
    TEvent *aBirt = addEvent(a, evBIRT, 1900);
    TEvent *aDeat = addEvent(a, evDEAT, 1970);
    TEvent *bBirt = addEvent(b, evBIRT, 1898);
    addEvent(c, evBIRT, 1930);
    QStringList counters;
    EventChooserRunHook = [&](TEventNewOrSelectForm &f) {
        counters << f.CounterLabel->text();
        // Row 0 is the heading and direct links are off, so row 1 is the person's first event and
        // tells which person is being asked.
        TRecord *first = TEventNewOrSelectForm::RowRecord(f.CheckList->item(1));
        if (first == aBirt) { // several of the first person
            tick(f, aBirt);
            tick(f, aDeat);
        } else if (first == bBirt) {
            tick(f, bBirt);
        } else {
            f.CancelButton->click(); // the third person is skipped
            return f.result();
        }
        f.SelectClick();
        return f.result();
    };
    const QList<TRecord *> chosen = ChooseEventsOfPersons({a, b, c}, false, {}, true);
    EXPECT_EQ(counters, (QStringList{QStringLiteral("1/3"), QStringLiteral("2/3"), QStringLiteral("3/3")}));
    // Skipping Carl drops just his part. The rest keeps the order of the persons, then of the
    // rows: two from Anna, one from Bert.
    EXPECT_EQ(chosen, (QList<TRecord *>{aBirt, aDeat, bBirt}));

    // Nothing ticked: select does not close; cancel gives nothing.
    EventChooserRunHook = [&](TEventNewOrSelectForm &f) {
        // Direct links are on here, but an unticked row is no choice. result() is still 0 because
        // SelectClick did not finish the dialog; the hook then reports 2, a cancel.
        f.SelectClick();
        EXPECT_TRUE(f.SelectedObjects.isEmpty());
        EXPECT_EQ(f.result(), 0);
        return 2;
    };
    EXPECT_TRUE(ChooseEventsOfPersons({a}, true, {}, true).isEmpty());
}

} // namespace
