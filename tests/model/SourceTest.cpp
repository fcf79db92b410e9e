/*
 * Exercises how sources and the citations pointing to them name themselves, copy, merge, sort,
 * answer info paths and come out of an import. Link and usage checks run through many of the
 * tests: a citation and its source know each other, so freeing or moving one has to show on the
 * other side, and notes and media count their users. Citations are mostly handed to a person, and
 * deleting that person at the end is what releases them. The import tests use a second fixture
 * that adds id tries to the tree; there, references are registered first, records are created
 * later, XRef turns ids into pointers, and XREFdone ends the import state of sources and
 * repositories.
 */
#include "TreeFixture.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesImport.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"

#include <functional>
#include <memory>
#include <optional>

using zolt::test::TreeTest;

namespace
{

// Builders here return the raw pointer so that a test can go on changing the record or compare by
// identity. Call numbers and data events are attached to a source, citations to a holder; a medium
// comes back unattached, and the caller has to add it somewhere.
class SourceTest : public TreeTest
{
protected:
    static TSourceCallNumber *addCallNumber(TSource *s, TSourceMediaType type, const char *number)
    {
        // A source starts without a call number list, so the first call creates it and later calls
        // append to the same one.
        if (!s->CallNumbers) s->CallNumbers = new TSourceCallNumbers;
        auto *c = new TSourceCallNumber;
        c->mediatype = type;
        c->number = QString::fromUtf8(number);
        s->CallNumbers->append(c);
        return c;
    }
    static TSourceEvent *addDataEvent(TSource *s, TEventCode code, int year, const char *place)
    {
        auto *e = new TSourceEvent;
        e->eventcode = code;
        // The year is narrowed to 16 bits without a sign. Passing 0 stands for an event without a
        // year, which the sorting test relies on.
        e->dateperiod.year = quint16(year);
        e->place.name = QString::fromUtf8(place);
        // Appended as given, not sorted, so a test decides the starting order by the order of its
        // calls.
        s->DataEvents.append(e);
        return e;
    }
    static TSourceCit *cite(TRecordWithMMandNotesAndSources *holder, TSource *s,
                            const char *page = "")
    {
        auto *c = new TSourceCit;
        // The source is linked before the holder takes the citation. From AddSourceCit on, the
        // holder is the one to release it, so tests do not delete the result themselves.
        c->SetSource(s);
        c->page = QString::fromUtf8(page);
        holder->AddSourceCit(c);
        return c;
    }
    static TMultimedia *medium(const char *format)
    {
        auto *m = new TMultimedia;
        m->format = QString::fromUtf8(format);
        // The file extension follows the format in lower case: "PNG" gives "file.png". Two media
        // of the same format therefore share a file name, and tests that tell them apart by name
        // use different formats.
        m->filename = QStringLiteral("file.") + m->format.toLower();
        return m;
    }

    zolt::test::EnglishTexts english;
};

// Fields are added from the weakest to the strongest and the weaker ones stay set, so each new
// result proves precedence and not just presence: call number, then first title line, then
// abbreviation.
TEST_F(SourceTest, NameFallsBackFromAbbreviationToTitleToCallNumber)
{
    auto *s = new TSource;
    EXPECT_EQ(s->Name(), QStringLiteral("no title"));
    addCallNumber(s, smtBook, "A 12");
    EXPECT_EQ(s->Name(), QStringLiteral("Book A 12"));
    s->title << QStringLiteral("Kirchenbuch") << QStringLiteral("Band 2");
    EXPECT_EQ(s->Name(), QStringLiteral("Kirchenbuch"));
    s->Abbr = QStringLiteral("KB");
    EXPECT_EQ(s->Name(), QStringLiteral("KB"));
    // With abbreviation and title gone the call number answers again, now with the German word for
    // the medium. The name is thus put together at the time of the call, not stored in the
    // language it was first asked in.
    CurrentLanguage = lngGERMAN;
    s->Abbr.clear();
    s->title.clear();
    EXPECT_EQ(s->Name(), QStringLiteral("Buch A 12"));
}

TEST_F(SourceTest, ShortTextIsCutToTheWidth)
{
    // Ten units per character make the limits easy to count: "Kirchenbuch, S. 4" has 17 characters
    // and needs exactly 170.
    const TTextWidth tenPerChar = [](const QString &t) { return int(t.size()) * 10; };
    auto *person = new TIndividual;
    auto *s = new TSource;
    s->title << QStringLiteral("Kirchenbuch");
    TSourceCit *c = cite(person, s, "S. 4");
    EXPECT_EQ(c->shorttext(), QStringLiteral("Kirchenbuch, S. 4"));
    EXPECT_EQ(c->shorttext(tenPerChar, 170), QStringLiteral("Kirchenbuch, S. 4"));
    // One unit short forces a cut. The result has 16 characters, 160 units, because the " ..."
    // mark counts towards the width as well.
    EXPECT_EQ(c->shorttext(tenPerChar, 169), QStringLiteral("Kirchenbuch, ..."));
    // The mark alone is 40 units wide, yet it is still returned for a limit of 10. Callers cannot
    // count on the result fitting when the limit is smaller than the mark.
    EXPECT_EQ(c->shorttext(tenPerChar, 10), QStringLiteral(" ..."));

    auto *quoted = new TSourceCit;
    quoted->Text << QStringLiteral("first line") << QStringLiteral("second");
    person->AddSourceCit(quoted);
    // Without source and page the quoted text stands in. Only its first line is used, and the mark
    // shows that more follows even though no width was given.
    EXPECT_EQ(quoted->shorttext(), QStringLiteral("first line ..."));
    // Six characters of text, including the blank after "first", and four of the mark make exactly
    // 100 units; hence the two blanks in a row.
    EXPECT_EQ(quoted->shorttext(tenPerChar, 100), QStringLiteral("first  ..."));
    delete person;
}

TEST_F(SourceTest, CloneCopiesTheCitationButNotItsLinks)
{
    auto *person = new TIndividual;
    auto *s = new TSource;
    TSourceCit *c = cite(person, s, "p. 7");
    c->Text << QStringLiteral("line");
    c->Quality = 3;
    c->eventcode = evBIRT;
    c->role = scrOther;
    c->SetRolestring(QStringLiteral("informant"));
    c->RecordingDateToFill().SetStr(QStringLiteral("1 MAR 1850"));
    c->SetLink(QStringLiteral("https://example.test/record/7"));
    c->AddNote(new TNote);
    c->AddMedium(medium("JPG"));
    c->AddUIDHex("0123456789ABCDEF0123456789ABCDEF");

    // The copy belongs to no holder, so the smart pointer has to free it. It does share the
    // source, and it must be registered there too, or the deletion of the source below would leave
    // it with a dangling pointer.
    std::unique_ptr<TSourceCit> copy(c->Clone());
    EXPECT_EQ(copy->source(), s);
    EXPECT_EQ(copy->page, c->page);
    EXPECT_EQ(copy->Text, c->Text);
    EXPECT_EQ(copy->Quality, 3);
    EXPECT_EQ(copy->eventcode, evBIRT);
    EXPECT_EQ(copy->role, scrOther);
    EXPECT_EQ(copy->rolestring(), c->rolestring());
    EXPECT_EQ(copy->recordingdate().Str(), c->recordingdate().Str());
    // Guards the comparison above it: two empty dates would be equal as well and prove nothing.
    EXPECT_FALSE(copy->recordingdate().Str().isEmpty());
    EXPECT_EQ(copy->link(), c->link());
    EXPECT_EQ(copy->NotesCount(), 0);
    EXPECT_EQ(copy->MediaCount(), 0);
    EXPECT_EQ(copy->UIDCount(), 0);
    // The note is still used once, by the original. A clone that took the note along would have
    // raised this to 2.
    EXPECT_EQ(c->Note(0)->data.usage, 1);

    // Freeing the source leaves both citations without one.
    delete s;
    EXPECT_EQ(c->source(), nullptr);
    EXPECT_EQ(copy->source(), nullptr);
    delete person;
}

// Citations of a freed source name no source; a freed citation leaves its source.
TEST_F(SourceTest, SourceAndCitationsUnlinkBothWays)
{
    auto *person = new TIndividual;
    auto *ev = addEvent(person, evBIRT);
    auto *place = new TLocation;
    auto *s = new TSource;
    auto *other = new TSource;
    TSourceCit *a = cite(person, s);
    TSourceCit *b = cite(ev, s);
    TSourceCit *c = cite(place, s);
    // Moving away and back, then setting the same source again, must leave one entry in the list
    // of s and none in that of the other source. Otherwise deleting the other source would clear
    // this citation's link, or deleting s would meet it twice.
    c->SetSource(other);
    c->SetSource(s);
    c->SetSource(s);
    person->DropSourceCit(a); // freed while the source lives
    delete other;
    EXPECT_EQ(c->source(), s);
    // By now the first citation has been dropped. The list of s must have forgotten it, since
    // clearing its link here would write to freed memory.
    delete s;
    EXPECT_EQ(b->source(), nullptr);
    EXPECT_EQ(c->source(), nullptr);
    // Both sources have removed themselves from the tree's list on deletion.
    EXPECT_EQ(tree->SOURces.size(), 0);

    // Freeing a repository leaves its sources without one.
    auto *kept = new TSource;
    // The pointer is assigned directly, without a setter, and still has to become null when the
    // repository is freed.
    kept->Repository = new TRepository;
    delete kept->Repository;
    EXPECT_EQ(kept->Repository, nullptr);
    delete person;
}

// A citation with the same fields, notes and media in the same order.
TSourceCit *twin(const TSourceCit *c)
{
    // Clone leaves notes and media behind, so they are added again by hand in the original order.
    // This raises their usage counts, which the callers' final checks expect to fall back to zero.
    TSourceCit *t = c->Clone();
    for (int i = 0; i < c->NotesCount(); ++i)
        t->AddNote(c->Note(i));
    for (int i = 0; i < c->MediaCount(); ++i)
        t->AddMedium(c->Medium(i));
    return t;
}

// The table changes one aspect of a second citation at a time and states whether it still counts
// as a repeat of the first. Order of notes does not matter; a different letter case in the text
// does.
TEST_F(SourceTest, CleanUpDropsOnlyTrueRepeats)
{
    auto *s = new TSource;
    auto *note = new TNote;
    auto *note2 = new TNote;
    auto *note3 = new TNote;
    TMultimedia *photo = medium("JPG");
    struct Case {
        const char *name;
        std::function<void(TSourceCit *)> change;
        bool merged;
    };
    const Case cases[] = {
        {"identical", [](TSourceCit *) {}, true},
        {"notes in other order",
         [note](TSourceCit *c) {
             // Dropping the note and adding it again moves it to the end, so the same two notes
             // now stand in reverse order.
             c->DropNote(note);
             c->AddNote(note);
         },
         true},
        {"quality", [](TSourceCit *c) { c->Quality = 2; }, false},
        {"page", [](TSourceCit *c) { c->page = QStringLiteral("p. 2"); }, false},
        {"text case", [](TSourceCit *c) { c->Text = QStringList{QStringLiteral("LINE")}; }, false},
        {"recording date", [](TSourceCit *c) { c->RecordingDateToFill().SetStr(QStringLiteral("1850")); },
         false},
        {"role", [](TSourceCit *c) { c->role = scrFATH; }, false},
        {"role text", [](TSourceCit *c) { c->SetRolestring(QStringLiteral("x")); }, false},
        {"event", [](TSourceCit *c) { c->eventcode = evDEAT; }, false},
        {"source", [](TSourceCit *c) { c->SetSource(nullptr); }, false},
        {"a note less", [note2](TSourceCit *c) { c->DropNote(note2); }, false},
        {"another note",
         [note2, note3](TSourceCit *c) {
             c->DropNote(note2);
             c->AddNote(note3);
         },
         false},
        {"no medium", [photo](TSourceCit *c) { c->DropMedium(photo); }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto *first = new TSourceCit;
        first->SetSource(s);
        first->page = QStringLiteral("p. 1");
        first->Text << QStringLiteral("line");
        first->AddNote(note);
        first->AddNote(note2);
        first->AddMedium(photo);
        TSourceCit *second = twin(first);
        k.change(second);
        // The last two entries repeat the first two exactly, whatever the case changed. They stand
        // apart from their originals, so comparing neighbours only would not find them.
        TSourceCits cits{first, second, twin(first), twin(second)};

        // Entries that go are freed by the call and not merely taken out of the list. The usage
        // checks at the end of the loop depend on this, because only the survivors are deleted
        // there.
        CleanUpSourceCits(cits);

        // Repeats always go; the second stays unless it repeats the first.
        if (k.merged) {
            EXPECT_EQ(cits, TSourceCits({first}));
        } else {
            EXPECT_EQ(cits, TSourceCits({first, second}));
        }
        qDeleteAll(cits);
        // Freed citations gave their links back.
        EXPECT_EQ(note->data.usage, 0);
        EXPECT_EQ(note3->data.usage, 0);
        EXPECT_EQ(photo->usage, 0);
    }
}

// Long lists: the first of each group of repeats stays in its place, however far
// apart the repeats are; citations freed in any order leave the source's list
// sound.
TEST_F(SourceTest, LongCitationListsMergeAndUnlinkAsShortOnesDo)
{
    auto *s = new TSource;
    TSourceCits cits;
    QStringList firstPages;
    for (int i = 0; i < 300; ++i) {
        auto *c = new TSourceCit;
        c->SetSource(s);
        // As 7 and 90 have no common factor, 90 citations in a row take the pages 0 to 89 once
        // each, and a repeat lies 90 places further on: i = 1, 91 and 181 all give page 7. This
        // leaves 90 citations after the merge.
        c->page = QString::number(i * 7 % 90); // each page three times, scattered
        cits.append(c);
        if (!firstPages.contains(c->page)) firstPages << c->page;
    }
    CleanUpSourceCits(cits);
    QStringList pages;
    for (const TSourceCit *c : std::as_const(cits))
        pages << c->page;
    // The order is compared along with the content, so a merge that kept a later repeat instead of
    // the first would fail.
    EXPECT_EQ(pages, firstPages);

    // Every third kept citation freed, from the middle outwards.
    for (qsizetype i = cits.size() / 2; i >= 0; i -= 3)
        delete cits.takeAt(i);
    // Going upwards, a removal shifts the rest down by one, so a step of 2 skips two survivors,
    // just as the step of 3 does on the way down. The size is read again on each pass because the
    // list shrinks.
    for (qsizetype i = cits.size() / 2 + 1; i < cits.size(); i += 2)
        delete cits.takeAt(i);
    for (const TSourceCit *c : std::as_const(cits))
        EXPECT_EQ(c->source(), s);
    delete s;
    for (const TSourceCit *c : std::as_const(cits))
        EXPECT_EQ(c->source(), nullptr);
    qDeleteAll(cits);
}

// Citations given their sources within a batch end in the sources' lists as without
// one, also when a list is asked for, a citation leaves its source, a citation or a
// source is freed halfway.
TEST_F(SourceTest, CitationsBatchedJoinTheirSourcesAsSingleOnes)
{
    enum Midway { Nothing, AskList, MoveCitation, FreeCitation, FreeSource };
    // Runs the same steps with or without a batch and returns the outcome as text, so the
    // unbatched run serves as the expected result for the batched one.
    const auto run = [this](bool batched, Midway midway) {
        // A fresh tree for each run keeps sources of the previous run out of this one. It has to
        // become the current tree before the sources are created.
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QList<TSource *> sources;
        for (int i = 0; i < 3; ++i) {
            sources << new TSource;
            sources.last()->title << QString::number(i);
        }
        QList<TSourceCit *> cits;
        const auto cite = [&](int n) {
            for (int i = 0; i < n; ++i) {
                auto *c = new TSourceCit;
                c->page = QString::number(cits.size());
                // With three sources, 7 leaves a remainder of 1, so citation number n goes to
                // source n % 3. Once a source has been freed the divisor is 2 and the pattern
                // changes, in both runs alike.
                c->SetSource(sources.at(cits.size() * 7 % sources.size()));
                cits << c;
            }
        };
        // One before the batch: its place comes first.
        cite(1);
        {
            // The optional lets one block serve both runs. A batch ends with this block, before
            // the lists are read for the result.
            std::optional<TCitedByBatch> batch;
            if (batched) batch.emplace();
            cite(20);
            switch (midway) {
            case Nothing:
                break;
            case AskList:
                // Pages 1, 4, 7, 10, 13, 16 and 19 belong to source 1. The list must be complete
                // when asked for, even though the batch is still open.
                EXPECT_EQ(sources.at(1)->CitedBy().size(), 7);
                break;
            case MoveCitation:
                // Citation 4 was given to source 1 within the batch, so it has to leave a source
                // it may not yet have been listed in.
                cits.at(4)->SetSource(sources.at(2));
                break;
            case FreeCitation:
                // Taken out of the local list as well, since that list is walked later. The count
                // falls by one, so the next citation gets page number 20 a second time; the
                // comparison holds because both runs do the same.
                delete cits.takeAt(5);
                break;
            case FreeSource:
                // The citations of source 0 lose their source here and appear with "-" in the
                // result.
                delete sources.takeAt(0);
                break;
            }
            cite(10);
        }
        // Records the links from both sides: one line per source with its citations in list order,
        // such as "1: 1 4 7", then one entry per citation, such as "4>1". A mismatch between the
        // two directions shows up too.
        QStringList shape;
        for (const TSource *s : std::as_const(sources)) {
            QString line = s->title.join(u' ') + u':';
            for (const TSourceCit *c : s->CitedBy())
                line += u' ' + c->page;
            shape << line;
        }
        for (const TSourceCit *c : std::as_const(cits))
            shape << c->page + u'>' + (c->source() ? c->source()->title.join(u' ') : u"-"_qs);
        // Each citation finds itself where it is when it leaves.
        for (TSourceCit *c : std::as_const(cits))
            c->SetSource(nullptr);
        for (const TSource *s : std::as_const(sources))
            EXPECT_TRUE(s->CitedBy().isEmpty());
        // These citations were never given to a holder, so nothing else would free them.
        qDeleteAll(cits);
        return shape;
    };
    for (const Midway midway : {Nothing, AskList, MoveCitation, FreeCitation, FreeSource}) {
        SCOPED_TRACE(int(midway));
        EXPECT_EQ(run(true, midway), run(false, midway));
    }
}

// A record with many notes and citations keeps each once, and notices what left.
TEST_F(SourceTest, LongLinkListsHoldEachLinkOnce)
{
    auto *person = new TIndividual;
    QList<TNote *> notes;
    QList<TSourceCit *> cits;
    for (int i = 0; i < 100; ++i) {
        notes << new TNote;
        person->AddNote(notes.last());
        cits << new TSourceCit;
        person->AddSourceCit(cits.last());
    }
    // Adds the very same pointers a second time. Neither the counts nor the usage of a note may
    // grow.
    for (int i = 0; i < 100; ++i) {
        person->AddNote(notes.at(i));
        person->AddSourceCit(cits.at(i));
    }
    EXPECT_EQ(person->NotesCount(), 100);
    EXPECT_EQ(person->SourceCitsCount(), 100);
    EXPECT_EQ(notes.at(50)->data.usage, 1);

    person->DropNote(notes.at(50));
    person->DropSourceCit(cits.at(50));
    EXPECT_FALSE(person->HasNote(notes.at(50)));
    EXPECT_EQ(notes.at(50)->data.usage, 0);
    // The new citation may be placed at the address of the one just dropped. A lookup that still
    // remembered the old pointer would then refuse it as already present.
    auto *another = new TSourceCit;
    person->AddSourceCit(another);
    person->AddNote(notes.at(50)); // back, at the end
    EXPECT_TRUE(person->HasNote(notes.at(50)));
    // Dropping number 50 left 99 notes, so the one that returns is put at index 99. The same holds
    // for the new citation.
    EXPECT_EQ(person->Note(99), notes.at(50));
    EXPECT_EQ(person->SourceCit(99), another);
    EXPECT_EQ(notes.at(50)->data.usage, 1);
    delete person;
    // The notes outlive the person: only the links go, and reading the notes here is still valid.
    for (const TNote *n : std::as_const(notes))
        EXPECT_EQ(n->data.usage, 0);
}

TEST_F(SourceTest, RecordedEventsSortByPlaceEventAndYear)
{
    auto *s = new TSource;
    TSourceEvent *deathUlm = addDataEvent(s, evDEAT, 1800, "Ulm");
    TSourceEvent *birthUlm1900 = addDataEvent(s, evBIRT, 1900, "Ulm");
    TSourceEvent *birthUlmNoYear = addDataEvent(s, evBIRT, 0, "Ulm");
    TSourceEvent *burialBonn = addDataEvent(s, evBURI, 1700, "Bonn");
    TSourceEvent *birthUlm1850 = addDataEvent(s, evBIRT, 1850, "Ulm");

    SortSourceEventsByLocationEventDate(s->DataEvents);
    // Place decides first, then event, then year. Bonn comes before Ulm although its event is a
    // burial, and the birth without a year precedes those of 1850 and 1900.
    EXPECT_EQ(s->DataEvents,
              TSourceEvents({burialBonn, birthUlmNoYear, birthUlm1850, birthUlm1900, deathUlm}));
    // Starts from the list the first sort left, where the births already stand by year. Bonn's
    // burial now falls between the births and the death, so the place no longer leads.
    SortSourceEventsByEvent(s->DataEvents);
    EXPECT_EQ(s->DataEvents,
              TSourceEvents({birthUlmNoYear, birthUlm1850, birthUlm1900, burialBonn, deathUlm}));
}

TEST_F(SourceTest, SourceAnswersInfoPaths)
{
    auto *s = new TSource;
    s->title << QStringLiteral("Kirchenbuch") << QStringLiteral("Band 2");
    s->Abbr = QStringLiteral("KB");
    s->DataAgency = QStringLiteral("Pfarramt");
    addCallNumber(s, smtFilm, "F 1");
    addCallNumber(s, smtBook, "A 12");
    addDataEvent(s, evBAPM, 1700, "Ulm");
    addDataEvent(s, evBURI, 0, "Bonn")->dateperiod.SetStr(QStringLiteral("FROM 1700 TO 1750"));
    // A sound file goes in ahead of the pictures. PICTURES must skip it, so PICTURES[2] is the
    // third medium of the source.
    s->AddMedium(medium("WAV"));
    TMultimedia *photo1 = medium("JPG");
    TMultimedia *photo2 = medium("PNG");
    s->AddMedium(photo1);
    s->AddMedium(photo2);
    auto *note = new TNote;
    note->Text << QStringLiteral("n");
    s->AddNote(note);

    struct Case {
        const char *path;
        QString text;
        int count;
    };
    // Indexes in a path count from 1. Without an index the text comes from the first entry while
    // the count covers the whole list, as in CALLNUMBERS.NUMBER with "F 1" and 2. An index past
    // the end gives empty text and 0, and a quoted path gives its own content, even with dots or a
    // leading equals sign.
    const Case cases[] = {
        {"TITLE", QStringLiteral("Kirchenbuch\r\nBand 2\r\n"), 1},
        {"ABBR", QStringLiteral("KB"), 1},
        {"AGENCY", QStringLiteral("Pfarramt"), 1},
        {"CALLNUMBERS[2].MEDIATYPE", QStringLiteral("Book"), 1},
        {"CALLNUMBERS.NUMBER", QStringLiteral("F 1"), 2},
        {"CALLNUMBERS[ALL]", QString(), 2},
        {"CALLNUMBERS[3].NUMBER", QString(), 0},
        {"DATAEVENTS[2].EVENT", QStringLiteral("Burial"), 1},
        {"DATAEVENTS[2].LOCATION", QStringLiteral("Bonn"), 1},
        {"DATAEVENTS[2].TIMERANGE", s->DataEvents.at(1)->dateperiod.Str(), 1},
        {"DATAEVENTS", QString(), 2},
        {"PICTURES[2].FILENAME", photo2->filename, 1},
        {"PICTURES", QString(), 2},
        {"PICTURE.FILENAME", photo1->filename, 1},
        {"PICTURES[3].FILENAME", QString(), 0},
        {"NOTES[1].TEXT", QStringLiteral("n\r\n"), 1},
        {"REPOSITORY.NAME", QString(), 0},
        {"<NEWLINE>", QStringLiteral("<NEWLINE>"), 1},
        {"\"a.b\"", QStringLiteral("a.b"), 1},
        {"\"=1+1\"", QStringLiteral("=1+1"), 1},
        {"UNKNOWN", QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(s->GetInfo(path), c.text);
        EXPECT_EQ(s->GetInfoCount(path), c.count);
    }
    // Makes sure the TIMERANGE case compared a real text and not two empty ones.
    EXPECT_FALSE(s->DataEvents.at(1)->dateperiod.Str().isEmpty());

    s->Repository = new TRepository;
    s->Repository->name = QStringLiteral("Archiv");
    // The same path gave empty text and a count of 0 in the table, when no repository was set.
    EXPECT_EQ(s->GetInfo(QStringLiteral("REPOSITORY.NAME")), QStringLiteral("Archiv"));
    EXPECT_EQ(s->GetInfoCount(QStringLiteral("REPOSITORY.NAME")), 1);

    std::unique_ptr<TParserObjects> schema(TSource::getProperties());
    // An assertion that ends the test, because the lines after it reach for items by position.
    ASSERT_EQ(schema->Count(), 12);
    EXPECT_EQ(schema->GetItem(5)->name, QStringLiteral("DATAEVENTS"));
    EXPECT_EQ(schema->GetItem(5)->Count(), 3);
    EXPECT_EQ(schema->GetItem(8)->GetItem(1)->name, QStringLiteral("MEDIATYPE"));
}

TEST_F(SourceTest, CitationAnswersAndSetsInfoPaths)
{
    auto *person = new TIndividual;
    auto *c = new TSourceCit;
    person->AddSourceCit(c);
    c->page = QStringLiteral("S. 4");
    c->Text << QStringLiteral("quoted");
    c->eventcode = evEVEN;
    c->role = scrFATH;

    // Without source the source's names are empty.
    for (const char *path :
         {"TITLE", "ABBR", "AUTHOR", "AGENCY", "REPOSITORY.NAME", "CALLNUMBERS[1].NUMBER"})
        EXPECT_EQ(c->GetInfo(QString::fromUtf8(path)), QString()) << path;
    EXPECT_EQ(c->GetInfoCount(QStringLiteral("CALLNUMBERS")), 0);
    // The general event code counts as no particular event, so the path stays empty until a birth
    // is set further down.
    EXPECT_EQ(c->GetInfo(QStringLiteral("RECEVENT")), QString());
    EXPECT_EQ(c->GetInfo(QStringLiteral("ROLE")), QStringLiteral("Father"));
    CurrentLanguage = lngGERMAN;
    EXPECT_EQ(c->GetInfo(QStringLiteral("ROLE")), QStringLiteral("Vater"));
    // Back to English before the table, whose expected words are "Birth" and "Fiche".
    CurrentLanguage = lngENGLISH;

    // Setting a name of the source makes one, in the tree's list.
    c->SetInfo(QStringLiteral("TITLE"), QStringLiteral("Kirchenbuch\r\nBand 2\n"));
    ASSERT_NE(c->source(), nullptr);
    EXPECT_EQ(tree->SOURces, TSources({c->source()}));
    EXPECT_EQ(c->source()->title, QStringList({"Kirchenbuch", "Band 2"}));
    c->SetInfo(QStringLiteral("ABBR"), QStringLiteral("KB"));
    // Writes that change something mark the tree; unchanged values do not.
    ClearTreeModified();
    c->SetInfo(QStringLiteral("ABBR"), QStringLiteral("KB"));
    EXPECT_FALSE(tree->Touched());
    c->SetInfo(QStringLiteral("PAGE"), QStringLiteral("S. 5"));
    EXPECT_TRUE(tree->Touched());
    // The mark stays set until it is cleared. Without this the next check would pass because of
    // the page written before.
    ClearTreeModified();
    // The abbreviation belongs to the source, but a write through the citation marks the tree just
    // the same.
    c->SetInfo(QStringLiteral("ABBR"), QStringLiteral("KB2"));
    EXPECT_TRUE(tree->Touched());
    c->SetInfo(QStringLiteral("ABBR"), QStringLiteral("KB"));
    c->SetInfo(QStringLiteral("QUALITY"), QStringLiteral("3"));
    // The quality cannot be set through a path: the write is ignored and the value remains 0.
    EXPECT_EQ(c->Quality, 0);
    addCallNumber(c->source(), smtFiche, "M 3");
    c->eventcode = evBIRT;
    // With this role the free text set next is what ROLE returns, in place of a translated word
    // such as "Father".
    c->role = scrOther;
    c->SetRolestring(QStringLiteral("informant"));
    c->RecordingDateToFill().SetStr(QStringLiteral("1850"));

    struct Case {
        const char *path;
        QString text;
        int count;
    };
    const Case cases[] = {
        {"PAGE", QStringLiteral("S. 5"), 1},
        {"TEXT", QStringLiteral("quoted\r\n"), 1},
        {"TITLE", QStringLiteral("Kirchenbuch\r\nBand 2\r\n"), 1},
        {"ABBR", QStringLiteral("KB"), 1},
        {"RECEVENT", QStringLiteral("Birth"), 1},
        {"ROLE", QStringLiteral("informant"), 1},
        {"RECDATE", c->recordingdate().Str(), 1},
        {"INDEX", QString(), 1},
        {"CALLNUMBERS[1].MEDIATYPE", QStringLiteral("Fiche"), 1},
        {"CALLNUMBERS", QString(), 1},
        {"NOTES[1].TEXT", QString(), 0},
        {"\"=PAGE\"", QStringLiteral("=PAGE"), 1},
        {"UNKNOWN", QString(), 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        const QString path = QString::fromUtf8(k.path);
        EXPECT_EQ(c->GetInfo(path), k.text);
        EXPECT_EQ(c->GetInfoCount(path), k.count);
    }
    // The abbreviation takes the place of the title in the short text, and the page is the one
    // written through the path.
    EXPECT_EQ(c->shorttext(), QStringLiteral("KB, S. 5"));
    delete person;
}

class SourceImportTest : public SourceTest
{
protected:
    void SetUp() override
    {
        // The tree must exist before tries can be attached to it, and TearDown goes the opposite
        // way, releasing the tries while the tree is still there.
        SourceTest::SetUp();
        PrepareImportTries(*tree);
    }
    void TearDown() override
    {
        FreeImportTries(*tree);
        SourceTest::TearDown();
    }
};

TEST_F(SourceImportTest, SourcesResolveRepositoryNotesAndAbbreviation)
{
    auto *withRepo = new TSource;
    withRepo->XREFprepare("@S1@");
    withRepo->title << QStringLiteral("Kirchenbuch") << QStringLiteral("Band 2");
    // Ids are registered before the records carrying them exist, as happens when a file mentions a
    // record ahead of its definition. No record ever claims @N9@.
    withRepo->xrec->HASHrepository =
        RegisterImportReference(tree->REPOsitories.IDhashTable, "@R1@");
    AddImportReference(withRepo->xrec->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    AddImportReference(withRepo->xrec->HASHnotes, tree->Notes.IDhashTable, "@N9@");
    AddImportReference(withRepo->xrec->HASHmultimedias, tree->Multimedias.IDhashTable, "@M1@");
    TSourceEvent *late = addDataEvent(withRepo, evBIRT, 1900, "Ulm");
    TSourceEvent *early = addDataEvent(withRepo, evBIRT, 1800, "Ulm");

    auto *callNumbersOnly = new TSource;
    callNumbersOnly->XREFprepare("@S2@");
    addCallNumber(callNumbersOnly, smtBook, "A 12");
    callNumbersOnly->Abbr = QStringLiteral("own");
    callNumbersOnly->title << QStringLiteral("title");

    auto *unknownRepo = new TSource;
    unknownRepo->XREFprepare("@S3@");
    // This id is never defined either. The source also has a call number, to show that a failed
    // reference is not replaced by a made-up repository.
    unknownRepo->xrec->HASHrepository =
        RegisterImportReference(tree->REPOsitories.IDhashTable, "@R9@");
    addCallNumber(unknownRepo, smtBook, "B 1");

    auto *repo = new TRepository;
    repo->XREFprepare("@R1@");
    auto *note = new TNote("@N1@");
    auto *photo = new TMultimedia("@M1@");

    // Runs only after the repository, note and medium have been created, since XRef looks up what
    // the ids stand for by then.
    for (TSource *s : {withRepo, callNumbersOnly, unknownRepo})
        s->XRef();

    EXPECT_EQ(withRepo->Repository, repo);
    // An empty abbreviation is filled from the first title line; one that came with the record,
    // like "own" below, is kept.
    EXPECT_EQ(withRepo->Abbr, QStringLiteral("Kirchenbuch"));
    // The reference to @N9@ is dropped silently and leaves no empty entry among the notes.
    EXPECT_EQ(withRepo->NotesCount(), 1);
    EXPECT_EQ(withRepo->Note(0), note);
    EXPECT_EQ(withRepo->Medium(0), photo);
    // The events were added with 1900 first, so resolving has also sorted them.
    EXPECT_EQ(withRepo->DataEvents, TSourceEvents({early, late}));
    ASSERT_NE(callNumbersOnly->Repository, nullptr);
    // One repository was defined, and the second was created because a source had call numbers but
    // no repository reference.
    EXPECT_EQ(tree->REPOsitories.size(), 2); // the one made for the call numbers
    EXPECT_EQ(callNumbersOnly->Abbr, QStringLiteral("own"));
    EXPECT_EQ(unknownRepo->Repository, nullptr);

    EXPECT_NE(withRepo->xrec, nullptr); // until the reader is done
    for (TSource *s : {withRepo, callNumbersOnly, unknownRepo})
        s->XREFdone();
    repo->XREFdone();
}

// Covers the three ways a citation can arrive: with a known source id, with an id that is never
// defined, and with no id. The last two each get a new source of their own, so the tree ends up
// with three.
TEST_F(SourceImportTest, CitationsGetASourceAlways)
{
    auto *person = new TIndividual;
    auto *toKnown = new TSourceCit;
    toKnown->XREFprepare();
    toKnown->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S1@");
    AddImportReference(toKnown->xrec->HASHnotes, tree->Notes.IDhashTable, "@N1@");
    person->AddSourceCit(toKnown);
    auto *toUnknown = new TSourceCit;
    toUnknown->XREFprepare();
    toUnknown->xrec->HASHsource = RegisterImportReference(tree->SOURces.IDhashTable, "@S9@");
    person->AddSourceCit(toUnknown);
    auto *inline_ = new TSourceCit;
    inline_->XREFprepare();
    person->AddSourceCit(inline_);

    auto *source = new TSource;
    source->XREFprepare("@S1@");
    auto *note = new TNote("@N1@");

    for (int i = 0; i < person->SourceCitsCount(); ++i)
        person->SourceCit(i)->XRef(person);
    EXPECT_EQ(toKnown->source(), source);
    EXPECT_EQ(toKnown->Note(0), note);
    ASSERT_NE(toUnknown->source(), nullptr);
    ASSERT_NE(inline_->source(), nullptr);
    EXPECT_NE(toUnknown->source(), inline_->source());
    EXPECT_EQ(tree->SOURces.size(), 3);
    // Citations give up their import record as soon as they are resolved, whereas sources and
    // repositories keep theirs until XREFdone.
    for (int i = 0; i < person->SourceCitsCount(); ++i)
        EXPECT_EQ(person->SourceCit(i)->xrec, nullptr);
    source->XREFdone();
    delete person;
}

// A source freed during the read is no longer found by its id; one freed after the
// read never reaches into the freed trie.
TEST_F(SourceImportTest, HashFindsImportedSourcesOnly)
{
    auto *a = new TSource;
    a->XREFprepare("@S1@");
    auto *gone = new TSource;
    gone->XREFprepare("@S2@");
    delete gone;
    EXPECT_EQ(tree->SOURces.IDhashTable->GetPointer("@S2@"), nullptr);

    // Throws the table away so that HashSources has to rebuild it from the sources alone. The next
    // source is created while there is no table, which must work too.
    tree->SOURces.IDhashTable.reset();
    auto *b = new TSource; // made outside the read: no id
    HashSources(tree->SOURces);
    EXPECT_EQ(ResolvedRecord<TSource>(RegisterImportReference(tree->SOURces.IDhashTable, "@S1@")),
              a);
    // Only the source that still has its import id is entered. Asking for @S1@ just before has not
    // added a second entry.
    EXPECT_EQ(tree->SOURces.IDhashTable->Count(), 1);

    b->AddUIDHex("00112233445566778899AABBCCDDEEFF0000");
    EXPECT_EQ(SourceByHexUID(tree->SOURces, b->GetUIDHex(0)), b);
    // Matches although the case differs and the last four digits are absent: the first 32 digits
    // decide. In the next check these differ at the very start, so nothing is found.
    EXPECT_EQ(SourceByHexUID(tree->SOURces, "00112233445566778899aabbccddeeff"), b);
    EXPECT_EQ(SourceByHexUID(tree->SOURces, "FF112233445566778899AABBCCDDEEFF0000"), nullptr);
    // An empty id finds nothing, not even the source that has no UID.
    EXPECT_EQ(SourceByHexUID(tree->SOURces, QByteArray()), nullptr);
    // a keeps its import record: it is freed with the tree, after the tries are gone.
}

} // namespace
