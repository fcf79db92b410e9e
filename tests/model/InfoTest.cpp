/*
 * Checks the dotted paths by which records answer questions about themselves, and some small text
 * helpers beside them. A path such as NOTES[2].TEXT is split into head, index and rest; the record
 * handles the head and passes the rest to the chosen element. GetInfo gives the text and
 * GetInfoCount the number of values, and getProperties describes the names a type offers. The
 * expression engine and the loaded language are global state that the tests switch.
 */
#include "model/GEDCOMclassesInfo.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesNote.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/TreeFixture.h"

#include <memory>

namespace
{

using zolt::test::TreeTest;

// One call takes off the first step and leaves the rest unsplit, so "SOURCES[ALL].TEXT" can be
// split again by the next element. In a quoted path dots and brackets are plain text, so the whole
// literal is the head.
TEST(SplitInfoPath, SplitsHeadIndexAndRest)
{
    struct Case {
        const char *path, *head, *index, *rest;
    };
    const Case cases[] = {
        {"BIRT.DATE", "BIRT", "", "DATE"},
        {"EVENTS[ALL].SOURCES[ALL].TEXT", "EVENTS", "ALL", "SOURCES[ALL].TEXT"},
        {"NOTES[2]", "NOTES", "2", ""},
        {"NAME", "NAME", "", ""},
        {"\"a.b[1]\"", "\"a.b[1]\"", "", ""},
        {"\"=LEN(NAME.LAST)\"", "\"=LEN(NAME.LAST)\"", "", ""},
        {"NOTES[3", "NOTES", "3", ""}, // unclosed bracket: the index runs to the end
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        QString head, index, rest;
        SplitInfoPath(QString::fromUtf8(c.path), head, index, rest);
        EXPECT_EQ(head, QString::fromUtf8(c.head)) << c.path;
        EXPECT_EQ(index, QString::fromUtf8(c.index)) << c.path;
        EXPECT_EQ(rest, QString::fromUtf8(c.rest)) << c.path;
    }
}

// The default of 1 makes a path without a usable index mean the first element. A written 0 is a
// valid number and is kept, so it selects nothing.
TEST(SplitInfoPath, IndexNumberIsOneWhenMissingOrNotANumber)
{
    EXPECT_EQ(TInfoPath(QStringLiteral("NOTES")).Number(), 1);
    EXPECT_EQ(TInfoPath(QStringLiteral("NOTES[x]")).Number(), 1);
    EXPECT_EQ(TInfoPath(QStringLiteral("NOTES[ALL]")).Number(), 1);
    EXPECT_EQ(TInfoPath(QStringLiteral("NOTES[12]")).Number(), 12);
    EXPECT_EQ(TInfoPath(QStringLiteral("NOTES[0]")).Number(), 0);
    // Number gives 1 for ALL as well, so a caller that has to tell them apart must ask IsAll.
    EXPECT_TRUE(TInfoPath(QStringLiteral("NOTES[ALL].TEXT")).IsAll());
}

// A repository with an address and two notes, and a submitter with contact lists.
class InfoPathTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        first = new TNote;
        first->Text = {QStringLiteral("First line"), QStringLiteral("second line")};
        second = new TNote;
        second->Text = {QStringLiteral("Other")};
        repo = new TRepository;
        repo->name = QStringLiteral("City Archive");
        repo->address = new TAddress;
        repo->address->postal = {QStringLiteral("Main St 1"), QStringLiteral("Springfield")};
        // The order of adding sets the index: first answers to NOTES[1] and second to NOTES[2].
        repo->AddNote(first);
        repo->AddNote(second);
        subm = new TSubmitter;
        subm->Name = QStringLiteral("Ann Smith");
        // A submitter already has its address object, while the repository above needed one
        // assigned.
        subm->address->phones = {QStringLiteral("555-1234")};
        subm->address->eMail = {QStringLiteral("ann@example.org"), QStringLiteral("a@b.c")};
    }

    TNote *first = nullptr;
    TNote *second = nullptr;
    TRepository *repo = nullptr;
    TSubmitter *subm = nullptr;
};

TEST_F(InfoPathTest, PathsAnswerTextsAndCounts)
{
    struct Case {
        TInfoObject *object;
        const char *path;
        const char *text;
        int count;
    };
    // Text and count are separate answers and can differ. NOTES.TEXT reads the first note but
    // counts both, giving 2, whereas an explicit index narrows the count to 1. NOTES[ALL] has no
    // text of its own and counts 2. Stored lines each end in a carriage return and line feed, the
    // last one included. A quoted literal counts as one value even when it is empty or its closing
    // quote is missing.
    const Case cases[] = {
        // The frame every kind shares.
        {repo, "<NEWLINE>", "<NEWLINE>", 1},
        {repo, "\"a.b\"", "a.b", 1},
        {repo, "\"\"", "", 1},
        {repo, "\"", "", 1},
        {repo, "UNKNOWN", "", 0},
        {repo, "name", "", 0}, // names are in capitals
        {repo, "", "", 0},
        // Repository names.
        {repo, "NAME", "City Archive", 1},
        {repo, "ADDRESS", "Main St 1\r\nSpringfield\r\n", 1},
        {repo, "NOTES.TEXT", "First line\r\nsecond line\r\n", 2},
        {repo, "NOTES[2].TEXT", "Other\r\n", 1},
        {repo, "NOTES[ALL]", "", 2},
        {repo, "NOTES[x].TEXT", "First line\r\nsecond line\r\n", 1},
        {repo, "NOTES[5].TEXT", "", 0},
        {repo, "NOTES[0].TEXT", "", 0},
        {repo, "NOTES[-1].TEXT", "", 0},
        {repo, "NOTES[2].UNKNOWN", "", 1}, // a note counts every path as one value
        {repo, "NOTES[2].<NEWLINE>", "<NEWLINE>", 1},
        {repo, "NOTES[2].\"lit\"", "lit", 1},
        // Submitter names.
        {subm, "NAME", "Ann Smith", 1},
        {subm, "ADDRESS", "", 0},
        {subm, "PHONE", "555-1234", 1},
        {subm, "PHONE[2]", "", 1}, // the contact lists count their lines whatever the index
        {subm, "EMAIL[2]", "a@b.c", 2},
        {subm, "FAX", "", 0},
        {subm, "WWW[ALL]", "", 0},
        {subm, "NOTES", "", 0},
        // Notes.
        {first, "TEXT", "First line\r\nsecond line\r\n", 1},
        {first, "TEXT.MORE", "First line\r\nsecond line\r\n", 1},
        {first, "NAME", "", 1},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(c.object->GetInfo(path), QString::fromUtf8(c.text)) << c.path;
        // The path is added to the message because the whole table shares these two checks.
        EXPECT_EQ(c.object->GetInfoCount(path), c.count) << c.path;
    }
}

TEST_F(InfoPathTest, ListArgumentReachesTheElements)
{
    // A note that records the list it was asked with.
    struct Probe : TNote {
        // A marker that is neither null nor the address of the list, so an uncalled probe can be
        // told from one that was handed null. It is compared but not dereferenced.
        TRepList *seen = reinterpret_cast<TRepList *>(1);
        QString InfoValue(const TInfoPath &path, TRepList *parentlist) override
        {
            // Records the list first and then answers like an ordinary note.
            seen = parentlist;
            return TNote::InfoValue(path, parentlist);
        }
    };
    auto *probe = new Probe;
    // The set-up has already added two notes, so the probe is the third.
    repo->AddNote(probe);
    TRepList reps;
    repo->GetInfo(QStringLiteral("NOTES[3].TEXT"), &reps);
    EXPECT_EQ(probe->seen, &reps);
    // Unlinks the probe without freeing it, so the repository keeps no pointer to the note deleted
    // next.
    repo->DropNote(probe);
    delete probe;
}

TEST_F(InfoPathTest, ExpressionWithoutEngineAnswersEmptyText)
{
    // The engine is global, so it is put back at the end. The checks between do not abort the
    // test, so the restore is reached even if one fails.
    TInfoExpressionEngine *saved = InfoExpressionEngine();
    SetInfoExpressionEngine(nullptr);
    EXPECT_EQ(repo->GetInfo(QStringLiteral("\"=1+2\"")), QString());
    // The count does not depend on evaluation: a quoted expression is one value even when its text
    // is empty.
    EXPECT_EQ(repo->GetInfoCount(QStringLiteral("\"=1+2\"")), 1);
    SetInfoExpressionEngine(saved);
}

TEST_F(InfoPathTest, SchemasOfRepositoryNoteAndSubmitter)
{
    // The caller owns the returned tree of names, hence the unique_ptr.
    std::unique_ptr<TParserObjects> r(TRepository::getProperties());
    ASSERT_EQ(r->Count(), 3);
    EXPECT_EQ(r->GetItem(0)->name, u"NAME");
    EXPECT_EQ(r->GetItem(0)->lngid, 5134);
    EXPECT_EQ(r->GetItem(1)->name, u"ADDRESS");
    TParserObjects *notes = r->GetItem(2);
    EXPECT_EQ(notes->name, u"NOTES");
    EXPECT_EQ(notes->propertytype, vtArray);
    // Find follows a dotted path down the tree, here from NOTES to its child TEXT.
    ASSERT_NE(r->Find(QStringLiteral("NOTES.TEXT")), nullptr);
    EXPECT_EQ(r->Find(QStringLiteral("NOTES.TEXT"))->lngid, 5201);

    std::unique_ptr<TParserObjects> s(TSubmitter::getProperties());
    QStringList names;
    for (int i = 0; i < s->Count(); ++i) {
        names << s->GetItem(i)->name;
        // These names have no children, so nothing can follow them after a dot.
        EXPECT_EQ(s->GetItem(i)->Count(), 0);
    }
    EXPECT_EQ(names, QStringList({"NAME", "ADDRESS", "PHONE", "FAX", "EMAIL", "WWW"}));
    EXPECT_EQ(s->Find(QStringLiteral("WWW"))->propertytype, vtArray);
    EXPECT_EQ(s->Find(QStringLiteral("WWW"))->lngid, 5856);
}

TEST(ZoltObject, AnswersNoNamesAndOffersGenerationName)
{
    // Repeated calls give the same shared object, so it must not be deleted by a caller.
    EXPECT_EQ(ZoltObject(), ZoltObject());
    // Unlike the records above, this object does not answer even the line break name or a quoted
    // literal.
    EXPECT_EQ(ZoltObject()->GetInfo(QStringLiteral("<NEWLINE>")), QString());
    EXPECT_EQ(ZoltObject()->GetInfo(QStringLiteral("\"x\"")), QString());
    EXPECT_EQ(ZoltObject()->GetInfoCount(QStringLiteral("NAME")), 0);
    ZoltObject()->PerformMethod(nullptr); // no call, nothing to do

    std::unique_ptr<TParserObjects> v(TZoltObject::getProperties());
    ASSERT_EQ(v->Count(), 1);
    const TParserObjects *f = v->GetItem(0);
    EXPECT_EQ(f->name, u"GENERATIONNAME");
    EXPECT_TRUE(f->isfunction);
    EXPECT_EQ(f->propertytype, vtNull);
    EXPECT_EQ(f->lngid, 9540);
    // The children of a function entry are its parameters, not names below it.
    ASSERT_EQ(f->Count(), 1);
    EXPECT_EQ(f->GetItem(0)->name, u"generation_number");
    EXPECT_EQ(f->GetItem(0)->propertytype, vtNumeric);
    // One required parameter that is not repeatable means exactly one argument.
    EXPECT_EQ(f->RequiredParameters(), 1);
    EXPECT_FALSE(f->GetItem(0)->repeatable);
}

class GenerationNameTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so this member is made before the test
    // body and destroyed after it.
    zolt::test::EnglishTexts english;
};

TEST_F(GenerationNameTest, NamesInBothLanguages)
{
    struct Case {
        int n;
        const char *english, *german;
    };
    // Positive numbers go up to ancestors, negative ones down to descendants, and 0 is the person
    // itself. Up to three steps have a name of their own; from four on the number is written
    // without its sign. German then still tells both directions apart, English does not. -INT_MAX
    // is the lowest value whose sign can be turned within an int.
    const Case cases[] = {
        {0, "Proband", "Proband"},
        {1, "Parents", "Eltern"},
        {3, "Great-Grand-Parents", "Urgroßeltern"},
        {4, "Generation 4", "4. Vorfahrengeneration"},
        {5, "Generation 5", "5. Vorfahrengeneration"},
        {-2, "Grand-Children", "Enkel"},
        {-3, "Great-Grand-Children", "Urenkel"},
        {-4, "Generation 4", "4. Nachfahrengeneration"},
        {-7, "Generation 7", "7. Nachfahrengeneration"},
        {-INT_MAX, "Generation 2147483647", "2147483647. Nachfahrengeneration"},
    };
    for (TLanguages lang : {lngENGLISH, lngGERMAN}) {
        LoadLanguageFile(lang, {});
        for (const Case &c : cases)
            EXPECT_EQ(GenerationName(c.n),
                      QString::fromUtf8(lang == lngENGLISH ? c.english : c.german))
                << c.n;
    }
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnce)
{
    EXPECT_EQ(ReplaceAll(QStringLiteral("%i and %i"), QStringLiteral("%i"), QStringLiteral("7")),
              u"7 and 7");
    // The value is not searched again.
    EXPECT_EQ(ReplaceAll(QStringLiteral("a%ib"), QStringLiteral("%i"), QStringLiteral("%i%i")),
              u"a%i%ib");
    // An empty search text would match at every position, so the text is returned unchanged.
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), u"abc");
    // A long text behind an occurrence is carried over whole.
    const QString tail(10000, u'x');
    // The expected result has 10001 characters: the one replaced and the untouched tail.
    EXPECT_EQ(ReplaceAll(QStringLiteral("%i") + tail, QStringLiteral("%i"), QStringLiteral("1")),
              u'1' + tail);
}

TEST(OptionalFields, HoldsTheAskedFields)
{
    const TOptionalFields f{ofLocNo, ofKekule};
    EXPECT_TRUE(f.contains(ofLocNo));
    EXPECT_TRUE(f.contains(ofKekule));
    EXPECT_FALSE(f.contains(ofPartnerNo));
    // A default-made set is empty.
    EXPECT_FALSE(TOptionalFields().contains(ofGeneration));
    TOptionalFields g;
    g << ofPartnerNo;
    EXPECT_TRUE(g.contains(ofPartnerNo));
}

} // namespace
