/*
 * Checks the behaviour that records have in common: their time stamps, counted links, primary
 * events, event order and the lines they give to lists. Most tests build their records with new
 * inside the fixture's tree and watch the tree's modified mark to see whether a call counted as a
 * change. Live object counts show that a removed event is really freed and not only taken off its
 * list. Two tests need no tree: one gives the sort contradictory comparisons, the other counts
 * objects across threads.
 */
#include "TreeFixture.h"

#include "model/SafeSort.h"

#include <QDateTime>
#include <random>
#include <thread>
#include <vector>

using zolt::test::TreeTest;

namespace
{
// A standing time lets the stamps be compared for exact equality, which a running clock would not
// allow.
const QDateTime kFixedTime(QDate(2020, 5, 17), QTime(12, 30));
}

// A new record stamps both its times and marks the tree. While the tree is loading, a record gets
// only its creation time, and neither making nor touching it counts as a change.
TEST_F(TreeTest, RecordsStampTheirTimesExceptWhileLoading)
{
    // Must be set before the first record is made, because the constructor already reads the
    // clock.
    zolt::Clock::setSource([] { return kFixedTime; });
    const double now = zolt::dateTimeToSerial(kFixedTime);
    auto *person = new TIndividual;
    EXPECT_EQ(person->Creation(), now);
    EXPECT_EQ(person->Modification(), now);
    EXPECT_TRUE(tree->Touched());

    // The person made above has marked the tree, so the mark has to go before the loading part can
    // show that it stays clear.
    ClearTreeModified();
    tree->isloading = true;
    auto *loaded = new TIndividual;
    loaded->Touch();
    EXPECT_EQ(loaded->Creation(), now);
    EXPECT_EQ(loaded->Modification(), 0);
    EXPECT_FALSE(tree->Touched());
    tree->isloading = false;

    // With no current tree a new record has nowhere to enter itself, and Touch leaves its
    // modification time at 0.
    SetCurrentTree(nullptr);
    auto *outside = new TSource; // joins no tree
    outside->Touch();
    EXPECT_EQ(outside->Modification(), 0);
    // No tree holds this record, so the test has to free it.
    delete outside;
    // Puts the fixture's tree back before the test ends, as it was found.
    SetCurrentTree(tree);
}

// A note or medium counts the records that link to it. Adding the same one twice counts once,
// adding nullptr does nothing, and dropping or deleting the holder takes its count back.
TEST_F(TreeTest, UsageCountsFollowTheLinks)
{
    auto *note = new TNote;
    auto *medium = new TMultimedia;
    auto *person = new TIndividual;
    auto *repo = new TRepository;

    person->AddNote(note);
    person->AddNote(note);
    person->AddNote(nullptr);
    EXPECT_EQ(person->NotesCount(), 1);
    EXPECT_EQ(note->data.usage, 1);
    repo->AddNote(note);
    EXPECT_EQ(note->data.usage, 2);
    repo->DropNote(note);
    EXPECT_EQ(note->data.usage, 1);

    person->AddMedium(medium);
    person->AddMedium(medium);
    EXPECT_EQ(person->MediaCount(), 1);
    EXPECT_EQ(medium->usage, 1);
    person->DropMedium(medium);
    EXPECT_EQ(medium->usage, 0);

    person->AddMedium(medium);
    // At this point the person still holds the note and the medium. Both are read afterwards, so
    // deleting a person gives up the links but leaves the linked records alive.
    delete person; // gives its links back
    EXPECT_EQ(note->data.usage, 0);
    EXPECT_EQ(medium->usage, 0);
}

// Every accessor answers nullptr for an index outside its list, be it negative or equal to the
// count, so callers can ask without checking the count first.
TEST_F(TreeTest, AccessorsAnswerNilOutsideTheirLists)
{
    auto *person = new TIndividual;
    EXPECT_EQ(person->Note(0), nullptr);
    EXPECT_EQ(person->Medium(-1), nullptr);
    EXPECT_EQ(person->SourceCit(0), nullptr);
    EXPECT_EQ(person->Event(0), nullptr);
    EXPECT_EQ(person->Picture(0), nullptr);
    person->AddNote(new TNote);
    EXPECT_EQ(person->Note(1), nullptr);
    // Neither index exists in the empty media list; the call has to leave it alone.
    person->ExchangeMedia(0, 3);

    // A citation held elsewhere is not freed by another holder.
    auto *cit = new TSourceCit;
    auto *holder = new TLocation;
    holder->AddSourceCit(cit);
    // The person does not hold this citation, so the call must do nothing. If it freed the object,
    // the holder would be left with a dangling pointer.
    person->DropSourceCit(cit);
    EXPECT_EQ(holder->SourceCit(0), cit);
    holder->DropSourceCit(cit);
    EXPECT_EQ(holder->SourceCitsCount(), 0);
}

// Picture(i) counts among the pictures only, not among all media: PNG is the fourth medium added
// but Picture(1). Just one of the three media before it counts as a picture.
TEST_F(TreeTest, PicturesAreCountedAmongTheMedia)
{
    auto *source = new TSource;
    for (const char *format : {"WAV", "JPG", "jpg", "PNG"}) {
        auto *m = new TMultimedia;
        m->format = QString::fromLatin1(format);
        source->AddMedium(m);
    }
    EXPECT_EQ(source->PictureCount(), 2);
    EXPECT_EQ(source->Picture(1)->format, QStringLiteral("PNG"));
    EXPECT_EQ(source->Picture(2), nullptr);
}

// Empty() decides whether a record still says anything worth keeping. The setters for primary
// events use the same idea when they remove an event that has lost its last value.
TEST_F(TreeTest, EmptinessTests)
{
    auto *person = new TIndividual;
    addEvent(person, evBIRT, 1900);
    EXPECT_TRUE(person->Empty()); // events do not count for persons
    person->AddNote(new TNote);
    EXPECT_FALSE(person->Empty());

    auto *plain = new TIndividual;
    // A reference number alone is enough to make a person count as filled.
    plain->SetReferenceNumber(rnRIN, QStringLiteral("1"));
    EXPECT_FALSE(plain->Empty());

    // Agency, age and restriction only describe an event and do not fill it, nor does an address
    // whose one line is blank. A temple, place or cause does, and a witness event counts as filled
    // by its code alone.
    const struct {
        const char *what;
        std::function<void(TEvent *)> fill;
        bool empty;
    } cases[] = {
        {"nothing", [](TEvent *) {}, true},
        {"agency and age",
         [](TEvent *e) {
             e->SetAgency(QStringLiteral("Office"));
             e->SetAge(new TAge);
             e->Age()->years = 3;
             e->restriction = resPrivacy;
         },
         true},
        {"empty address",
         [](TEvent *e) {
             e->SetAddress(new TAddress);
             e->address()->postal << "";
         },
         true},
        {"temple", [](TEvent *e) { e->SetTemple("LOGAN"); }, false},
        {"place", [](TEvent *e) { e->place.name = QStringLiteral("Ulm"); }, false},
        {"cause", [](TEvent *e) { e->SetCause(QStringLiteral("fever")); }, false},
        {"witness event", [](TEvent *e) { e->code = evWITN; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh event for each case, so that nothing set by one case can fill the next.
        TEvent ev;
        c.fill(&ev);
        EXPECT_EQ(ev.Empty(), c.empty);
    }

    auto *place = new TLocation;
    place->name = QStringLiteral("Ulm");
    EXPECT_TRUE(place->Empty());
    // The name alone did not make the place count as filled; a single coordinate does.
    place->latitude = 48.4f;
    EXPECT_FALSE(place->Empty());
}

// Without a flag the first event of a code is the primary one; a flagged event goes before it. The
// residence between the burials shows that events are counted by code and not by their place in
// the list.
TEST_F(TreeTest, PrimaryEventRules)
{
    auto *person = new TIndividual;
    TEvent *buri1 = addEvent(person, evBURI);
    TEvent *resi = addEvent(person, evRESI);
    TEvent *buri2 = addEvent(person, evBURI);
    TEvent *buri3 = addEvent(person, evBURI);
    EXPECT_EQ(person->FindPrimary(evBURI), buri1);
    buri3->isprimary = true;
    EXPECT_EQ(person->FindPrimary(evBURI), buri3);
    EXPECT_EQ(person->FindPrimary(evDEAT), nullptr);

    // The number counts from 1, and 0 is taken as 1. There are three burials, so asking for the
    // fourth gives nullptr.
    EXPECT_EQ(person->FindNth(evBURI, 0), buri1);
    EXPECT_EQ(person->FindNth(evBURI, 1), buri1);
    EXPECT_EQ(person->FindNth(evBURI, 2), buri2);
    EXPECT_EQ(person->FindNth(evBURI, 4), nullptr);

    // Now three events are flagged, two of them burials. Primarycheck has to leave at most one
    // flag per code, and buri2 wins over buri3 because it stands earlier in the list, although
    // buri3 was flagged first.
    resi->isprimary = true;
    buri2->isprimary = true;
    person->Primarycheck();
    EXPECT_FALSE(resi->isprimary); // the only event of its code
    EXPECT_TRUE(buri2->isprimary); // the first flagged one stays
    EXPECT_FALSE(buri3->isprimary);
    EXPECT_EQ(person->FindPrimary(evBURI), buri2);

    // User-defined events share one code, so the type text tells them apart and the rule of first
    // or flagged applies within one text.
    TEvent *other1 = addEvent(person, evEVEN);
    other1->eventtype = QStringLiteral("Trip");
    TEvent *other2 = addEvent(person, evEVEN);
    other2->eventtype = QStringLiteral("Trip");
    addEvent(person, evEVEN)->eventtype = QStringLiteral("trip");
    EXPECT_EQ(person->FindPrimaryUserDefined(QStringLiteral("Trip")), other1);
    other2->isprimary = true;
    EXPECT_EQ(person->FindPrimaryUserDefined(QStringLiteral("Trip")), other2);
    EXPECT_EQ(person->FindPrimaryUserDefined(QStringLiteral("Walk")), nullptr);
}

// Setting a primary value makes the event if there is none, and clearing the last value removes
// it. Callers thus never have to add or delete such an event themselves.
TEST_F(TreeTest, PrimarySettersCreateAndRemoveTheEvent)
{
    auto *person = new TIndividual;
    // Blanks around the value are cut off before it is stored.
    person->SetPrimaryLocation(evBIRT, QStringLiteral("  Ulm "));
    ASSERT_EQ(person->EventCount(), 1);
    EXPECT_EQ(person->GetPrimaryLocation(evBIRT), QStringLiteral("Ulm"));

    ClearTreeModified();
    // Setting the value that is already there must not mark the tree, or merely leaving an input
    // field would count as an edit.
    person->SetPrimaryLocation(evBIRT, QStringLiteral("Ulm"));
    EXPECT_FALSE(tree->Touched()); // no change, no touch

    // Counted just before the removal, so the drop by one shows that the event was freed and not
    // only unlinked.
    const int events = zolt::InstanceCounts::count("TEvent");
    // Blanks alone are trimmed to nothing and so clear the place, which leaves the birth empty.
    person->SetPrimaryLocation(evBIRT, QStringLiteral("  "));
    EXPECT_EQ(person->EventCount(), 0);
    EXPECT_EQ(zolt::InstanceCounts::count("TEvent"), events - 1);
    EXPECT_TRUE(tree->Touched());

    // An event with more than the value stays.
    person->SetPrimaryEventType(evOCCU, QStringLiteral("Baker"));
    person->SetPrimaryLocation(evOCCU, QStringLiteral("Ulm"));
    // The place still fills the event, so clearing the type keeps it. Only the next clearing, of
    // the place, takes the event away.
    person->SetPrimaryEventType(evOCCU, QString());
    ASSERT_EQ(person->EventCount(), 1);
    EXPECT_TRUE(person->GetPrimaryEventType(evOCCU).isEmpty());
    person->SetPrimaryLocation(evOCCU, QString());
    EXPECT_EQ(person->EventCount(), 0);

    person->SetPrimaryDateStr(evDEAT, QStringLiteral("1900"));
    ASSERT_EQ(person->EventCount(), 1);
    EXPECT_FALSE(person->GetPrimaryDateStr(evDEAT).isEmpty());
    // Asserted because the year is read through the pointer on the next line.
    ASSERT_NE(person->GetPrimaryDate(evDEAT), nullptr);
    EXPECT_EQ(person->GetPrimaryDate(evDEAT)->year, 1900);
    person->SetPrimaryDateStr(evDEAT, QString());
    EXPECT_EQ(person->EventCount(), 0);
}

// AddTypedEvent adds nothing if an event with the same code and the same text exists. Case
// matters, so Trip and trip are two events.
TEST_F(TreeTest, TypedEventsAreAddedOnceAndRemovedWithAMark)
{
    auto *person = new TIndividual;
    person->AddTypedEvent(evEVEN, QStringLiteral("Trip"));
    person->AddTypedEvent(evEVEN, QStringLiteral("Trip"));
    person->AddTypedEvent(evEVEN, QStringLiteral("trip"));
    EXPECT_EQ(person->EventCount(), 2);
    // addEvent does not look for an equal event, so there are now two Trip events among three.
    addEvent(person, evEVEN)->eventtype = QStringLiteral("Trip");

    ClearTreeModified();
    const int events = zolt::InstanceCounts::count("TEvent");
    // Removes all events with this exact text, not only the first: two are freed and trip remains.
    person->RemoveTypedEvent(evEVEN, QStringLiteral("Trip"));
    EXPECT_EQ(person->EventCount(), 1);
    EXPECT_EQ(zolt::InstanceCounts::count("TEvent"), events - 2);
    EXPECT_TRUE(tree->Touched());
}

// The date decides first. On the same day birth goes before christening and death before burial,
// and equal residences follow their entry number. The events are added in another order so that
// the sort has work to do.
TEST_F(TreeTest, EventsSortByDateThenSameDayRankCodeAndEntry)
{
    auto *person = new TIndividual;
    auto *neighbour = new TIndividual;
    TEvent *wedding = addEvent(neighbour, evMARR, 1870, 6, 1);

    TEvent *buri = addEvent(person, evBURI, 1900, 2, 3);
    TEvent *resi2 = addEvent(person, evRESI, 1880);
    resi2->entrynum = 2;
    // The witness event is given no date of its own here. It sorts by the wedding's date in 1870,
    // between the events of 1850 and the residences of 1880.
    TEvent *witness = addWitness(wedding, neighbour, person);
    TEvent *deat = addEvent(person, evDEAT, 1900, 2, 3);
    TEvent *chr = addEvent(person, evCHR, 1850, 4, 1);
    TEvent *birt = addEvent(person, evBIRT, 1850, 4, 1);
    TEvent *resi1 = addEvent(person, evRESI, 1880);
    resi1->entrynum = 1;

    person->SortEventsByDate();
    EXPECT_EQ(person->Events(), TEvents({birt, chr, witness, resi1, resi2, deat, buri}));
}

// Events without a year, with a year alone and with full dates: whatever order they
// stand in, the sort gives one order but for events alike (undated ones of one kind
// keep their order among themselves), and a sorted list sorted again stays.
TEST_F(TreeTest, EventsSortToOneOrderFromEveryStart)
{
    auto *person = new TIndividual;
    // Keeps the events in the order they were made, since the checks below pick them by index: 2
    // is the dated death, 5 and 12 are the two events of 1547, 13 is the undated burial.
    QList<TEvent *> events = {
        addEvent(person, evBIRT, 1520),      addEvent(person, evCHR),
        addEvent(person, evDEAT, 1546, 1, 28), addEvent(person, evEVEN),
        addEvent(person, evEVEN),            addEvent(person, evEVEN, 1547, 1, 28),
        addEvent(person, evRELI),            addEvent(person, evRELI, 1530),
        addEvent(person, evRELI),            addEvent(person, evRELI, 1546, 3),
        addEvent(person, evRELI),            addEvent(person, evRESI),
        addEvent(person, evEVEN, 1547),      addEvent(person, evBURI),
    };
    person->SortEventsByDate();
    const TEvents sorted = person->Events();
    person->SortEventsByDate();
    EXPECT_EQ(person->Events(), sorted);
    // Dated events by date, a year alone before the fuller dates of its year; those
    // without a year before the first dated one of a later same-day rank.
    EXPECT_EQ(sorted.first(), events[0]);
    // The year 1547 alone comes before 28 January 1547.
    EXPECT_LT(sorted.indexOf(events[12]), sorted.indexOf(events[5]));
    // The undated burial still comes after the dated death, because burial has the later rank.
    EXPECT_LT(sorted.indexOf(events[2]), sorted.indexOf(events[13]));
    // A fixed seed gives the same shuffles in each run, so a failing round can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        // From here on the indexes into events no longer mean what they did above, which is why
        // those checks come first.
        std::shuffle(events.begin(), events.end(), rng);
        // RemoveEvent takes the event off the list without freeing it; the same objects are added
        // again below in the shuffled order.
        for (TEvent *e : std::as_const(events))
            person->RemoveEvent(e);
        for (TEvent *e : std::as_const(events))
            person->AddEvent(e);
        person->SortEventsByDate();
        const TEvents once = person->Events();
        person->SortEventsByDate();
        ASSERT_EQ(person->Events(), once) << "round " << round;
        // A difference from the first order is allowed only where both events have the same code
        // and no year, since nothing then tells which goes first.
        for (qsizetype i = 0; i < once.size(); ++i)
            if (once[i] != sorted[i])
                ASSERT_TRUE(once[i]->code == sorted[i]->code && once[i]->FDate.year == 0 &&
                            sorted[i]->FDate.year == 0)
                    << "round " << round << ", place " << i;
    }
}

// A sort whose comparator contradicts itself may end in any order, but it has to end and must not
// lose or double a value. The sizes include 0 and 1, where there is nothing to compare.
TEST(SafeSort, SurvivesComparatorsThatAreNoOrdering)
{
    std::mt19937 rng(7);
    for (int n : {0, 1, 5, 17, 100, 1000}) {
        QList<int> values(n);
        // All values differ, so a lost or doubled one shows up in the final comparison.
        std::iota(values.begin(), values.end(), 0);
        QList<int> sorted = values;
        // Random answers: neither consistent nor transitive.
        zolt::SafeSort(sorted, [&](int, int) { return int(rng() % 3) - 1; });
        // Brings the arbitrary result back into order, so only the set of values is compared and
        // not the order SafeSort gave.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, values) << n;
    }
    QList<int> v = {5, 3, 9, 1, 3};
    // With a sound comparator the result has to be a normal ascending order, and equal values such
    // as the two 3s both stay.
    zolt::SafeSort(v, [](int a, int b) { return a - b; });
    EXPECT_EQ(v, QList<int>({1, 3, 3, 5, 9}));
}

// Each line pairs the shown text with a reference to the object and its holder, so a list can get
// back to the record. A text of several lines shows its first line followed by " ...".
TEST_F(TreeTest, ListFillersGiveTextAndObjectPerLine)
{
    auto *person = new TIndividual;
    EXPECT_TRUE(person->NotesList(QStringLiteral("x")).isEmpty());

    auto *longNote = new TNote;
    longNote->Text = QStringList{"Born at home", "(family bible)"};
    auto *shortNote = new TNote;
    shortNote->Text = QStringList{"Baker"};
    person->AddNote(longNote);
    person->AddNote(shortNote);

    // Sorted by the comma text, where a line with blanks is quoted.
    const auto plain = person->NotesList(QStringLiteral("   "));
    // The prefix is trimmed, so one made of blanks adds nothing in front of the text.
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[0].text, QStringLiteral("Born at home ..."));
    EXPECT_EQ(plain[0].ref.Note, longNote);
    EXPECT_EQ(plain[0].ref.rec, person);
    EXPECT_EQ(plain[1].text, QStringLiteral("Baker"));

    // One unit per character; room = 30 - width("N: ") - 15 = 12.
    const TTextWidth chars = [](const QString &s) { return int(s.size()); };
    const auto cut = person->NotesList(QStringLiteral(" N: "), chars, 30);
    // "Born at " takes 8 and the mark " ..." takes 4, which uses up the 12 units of room. Baker
    // takes 5 and is not cut.
    EXPECT_EQ(cut[0].text, QStringLiteral("N: Born at  ...")); // 12 wide
    EXPECT_EQ(cut[1].text, QStringLiteral("N: Baker"));

    auto *source = new TSource;
    source->title << QStringLiteral("Kirchenbuch") << QStringLiteral("Band 2");
    auto *cit = new TSourceCit;
    cit->SetSource(source);
    cit->page = QStringLiteral("S. 4");
    auto *quote = new TSourceCit;
    quote->Text = QStringList{"Zeugnis", "second"};
    // Added first but listed second, because the lines are sorted by text and Kirchenbuch comes
    // before Zeugnis. A citation without a source shows its own text instead.
    person->AddSourceCit(quote);
    person->AddSourceCit(cit);
    const auto cits = person->SourceCitList(QStringLiteral("Q"));
    ASSERT_EQ(cits.size(), 2);
    EXPECT_EQ(cits[0].text, QStringLiteral("Q Kirchenbuch, S. 4"));
    EXPECT_EQ(cits[0].ref.SourceCit, cit);
    EXPECT_EQ(cits[1].text, QStringLiteral("Q Zeugnis ..."));
    // "Kirch" with 5 and the mark with 4 make the 9 units allowed. With 2 units not even the mark
    // fits, yet it is still given whole.
    EXPECT_EQ(cit->shorttext(chars, 9), QStringLiteral("Kirch ..."));
    EXPECT_EQ(cit->shorttext(chars, 2), QStringLiteral(" ..."));

    auto *m = new TMultimedia;
    m->title = QStringLiteral("Portrait");
    person->AddMedium(m);
    const auto media = person->MediaList(QStringLiteral(" Pic "));
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(media[0].text, QStringLiteral("Pic Portrait"));
    EXPECT_EQ(media[0].ref.Medium, m);
}

// Live counts are kept per thread group and summed: objects made on many threads and
// freed on another still count to the exact number.
TEST(InstanceCountsTest, ObjectsMadeOnManyThreadsAndFreedOnAnotherCountExactly)
{
    // Uses the counter under the name TEvent without making real events, which would need a tree.
    struct Counted {
        zolt::TInstanceCounter<zolt::counted_name::TEvent> counter;
    };
    // Other objects may already be counted under this name, so the test compares against this
    // start value.
    const int before = zolt::InstanceCounts::count(QStringLiteral("TEvent"));
    constexpr int threads = 20, each = 1000; // more threads than shards
    // The outer vector has its full size before the threads start and each thread fills only its
    // own entry, so no lock is needed.
    std::vector<std::vector<std::unique_ptr<Counted>>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&made, t] {
            for (int i = 0; i < each; ++i) made[size_t(t)].push_back(std::make_unique<Counted>());
        });
    // The count is exact only once all threads have finished, so they are joined before it is
    // read.
    for (std::thread &w : workers) w.join();
    EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TEvent")), before + threads * each);
    EXPECT_EQ(zolt::TInstanceCounter<zolt::counted_name::TEvent>::live(), before + threads * each);
    // Frees all 20 times 1000 objects on this thread. The count of a single shard may then be off,
    // but the sum has to return to the start value.
    made.clear();
    EXPECT_EQ(zolt::InstanceCounts::count(QStringLiteral("TEvent")), before);
}
