/*
 * Checks TName from the GEDCOM name string to the texts shown for it: splitting and recomposing,
 * call-name marks, HTML output, notes, citations, info paths and the property schema. The tests
 * share the tree that the fixture provides, whose modified flag tells whether a setter saw a real
 * change, so ClearTreeModified has to run just before the step under test. Some tests write
 * FFirstName, FLastName or FCode directly to reach a state without going through a parser or
 * setter. Where notes and sources are involved, an inner scope often ends the names first, so that
 * usage counts and deletions can be checked afterwards.
 */
#include "TreeFixture.h"
#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesName.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/InfoVocabulary.h"
#include "model/Language.h"
#include "model/StringHashTable.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

using zolt::test::TreeTest;

class NameTest : public TreeTest
{
public:
    // Starts from a fresh name for each form, because SetGEDname can leave an earlier suffix in
    // place and a reused object would carry it into the next case.
    static std::unique_ptr<TName> parsed(const QString &form)
    {
        auto n = std::make_unique<TName>();
        n->SetGEDname(form);
        return n;
    }

    // The expected type words, such as "Nickname" and "married", are English. As a member it lasts
    // for the whole test body and is destroyed before the TreeTest base.
    zolt::test::EnglishTexts english;
};

// One input form with the parts expected from it, held as UTF-8. The first name keeps its paired
// underscores, while the composed form in the last field has lost them.
struct FormCase {
    const char *form;
    const char *first;
    const char *last;
    const char *suffix;
    TNameCulturalOrder order;
    const char *back; // GEDname after parsing
};

TEST_F(NameTest, GEDnameParsesAndComposesTheNameForm)
{
    // Text after the closing slash is the suffix if a first name came before the surname. With
    // nothing in front it becomes the first name and the order turns to namLastFirst, so "/Smith/
    // John" gives John, Smith and no suffix. "/Smith" has no text after it and stays namFirstLast.
    // An unpaired underscore becomes a space, which is why "Johann _Georg" has two spaces. In
    // first-last order the composed form keeps its separators around empty parts, hence " // " for
    // an empty name.
    const FormCase cases[] = {
        {"John /Smith/", "John", "Smith", "", namFirstLast, "John /Smith/ "},
        {"/Smith/ John", "John", "Smith", "", namLastFirst, "/Smith/ John"},
        {"John Smith", "John Smith", "", "", namFirstLast, "John Smith // "},
        {"John /Smith/ Jr.", "John", "Smith", "Jr.", namFirstLast, "John /Smith/ Jr."},
        // An unclosed last name is kept, not dropped.
        {"John /Smith", "John", "Smith", "", namFirstLast, "John /Smith/ "},
        {"/Smith", "", "Smith", "", namFirstLast, " /Smith/ "},
        {"Anna /van_der_Berg/", "Anna", "van der Berg", "", namFirstLast, "Anna /van der Berg/ "},
        {"Johann _Georg", "Johann  Georg", "", "", namFirstLast, "Johann  Georg // "},
        {"Johann _Georg_ /Meier/", "Johann _Georg_", "Meier", "", namFirstLast,
         "Johann Georg /Meier/ "},
        {"  John   /  Smith  /  Jr.  ", "John", "Smith", "Jr.", namFirstLast, "John /Smith/ Jr."},
        {"/Yamada/Taro _x", "Taro  x", "Yamada", "", namLastFirst, "/Yamada/ Taro  x"},
        {"John /Smith/ /x/", "John", "Smith", "/x/", namFirstLast, "John /Smith/ /x/"},
        {"Jörg /Möller/ d. Ä.", "Jörg", "Möller", "d. Ä.", namFirstLast, "Jörg /Möller/ d. Ä."},
        {"", "", "", "", namFirstLast, " // "},
        {"//", "", "", "", namFirstLast, " // "},
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.form);
        const auto n = parsed(QString::fromUtf8(c.form));
        EXPECT_EQ(n->Firstname(), QString::fromUtf8(c.first));
        EXPECT_EQ(n->Lastname(), QString::fromUtf8(c.last));
        EXPECT_EQ(n->NameSuffix(), QString::fromUtf8(c.suffix));
        EXPECT_EQ(n->CulturalOrder(), c.order);
        EXPECT_EQ(n->GEDname(), QString::fromUtf8(c.back));
        // The composed form reads back to the same name.
        const auto again = parsed(n->GEDname());
        // Compares the plain first names, since composing drops the call-name marks: "Johann
        // _Georg_" comes back as "Johann Georg", and Firstname() would differ.
        EXPECT_EQ(again->FirstNamePlain(), n->FirstNamePlain());
        EXPECT_EQ(again->Lastname(), n->Lastname());
        EXPECT_EQ(again->NameSuffix(), n->NameSuffix());
        EXPECT_EQ(again->CulturalOrder(), n->CulturalOrder());
        EXPECT_EQ(again->GEDname(), n->GEDname());
    }
}

TEST_F(NameTest, GEDnameWithAffixes)
{
    // Sets the parts one by one instead of parsing them, so the checks cover composition alone.
    TName n;
    n.SetNamePrefix(QStringLiteral("Dr."));
    n.SetFirstname(QStringLiteral("Johann _Georg_"));
    n.SetSurnamePrefix(QStringLiteral("von"));
    n.SetLastname(QStringLiteral("Berg"));
    n.SetNameSuffix(QStringLiteral("jr."));
    // The surname prefix goes inside the slashes with the last name, while the name prefix stands
    // in front of everything.
    EXPECT_EQ(n.GEDname(), QStringLiteral("Dr. Johann Georg /von Berg/ jr."));
    n.SetCulturalOrder(namLastFirst);
    // Changing the order swaps the first names and the slashed group. The prefix stays at the
    // front and the suffix at the end.
    EXPECT_EQ(n.GEDname(), QStringLiteral("Dr. /von Berg/ Johann Georg jr."));
    n.SetNamePrefix(QString());
    // An empty prefix takes its separating space with it, so the form begins directly with the
    // slash.
    EXPECT_EQ(n.GEDname(), QStringLiteral("/von Berg/ Johann Georg jr."));

    // A later NAME value without a tail leaves the suffix that an NSFX line gave.
    n.SetGEDname(QStringLiteral("Johann /Berg/"));
    EXPECT_EQ(n.NameSuffix(), QStringLiteral("jr."));
}

TEST_F(NameTest, ChangesMarkTheTreeModified)
{
    TName n;
    n.SetGEDname(QStringLiteral("John /Smith/"));
    EXPECT_TRUE(tree->Touched());

    // Repeats values the name already has and clears parts that are already empty. Neither may
    // mark the tree.
    ClearTreeModified();
    n.SetGEDname(QStringLiteral("John /Smith/"));
    n.SetFirstname(QStringLiteral("John"));
    n.SetNamePrefix(QString());
    n.SetRufname(QString());
    EXPECT_FALSE(tree->Touched());
    // Clearing an absent prefix must not create the extension object just to hold an empty string.
    EXPECT_EQ(n.extension, nullptr);

    using Change = void (*)(TName &);
    // The changes run in this order on one name, so each has to differ from the state the earlier
    // ones left. SetRufname("Jack") counts as a change because the first name is "Jack" by then
    // and becomes "_Jack_". When adding an entry, check that it does not repeat a value set above
    // it.
    const Change changes[] = {
        [](TName &m) { m.SetGEDname(QStringLiteral("John /Smith/ Jr.")); },
        [](TName &m) { m.SetGEDname(QStringLiteral("/Smith/ John")); },
        [](TName &m) { m.SetFirstname(QStringLiteral("Jack")); },
        [](TName &m) { m.SetLastname(QStringLiteral("Smyth")); },
        [](TName &m) { m.SetNamePrefix(QStringLiteral("Dr.")); },
        [](TName &m) { m.SetSurnamePrefix(QStringLiteral("de")); },
        [](TName &m) { m.SetNameSuffix(QStringLiteral("III")); },
        [](TName &m) { m.SetRufname(QStringLiteral("Jack")); },
        [](TName &m) { m.SetCode(namAlias); },
        [](TName &m) {
            // Flips whichever order is in force, so this stays a real change even if entries above
            // it are reordered.
            m.SetCulturalOrder(m.CulturalOrder() == namFirstLast ? namLastFirst : namFirstLast);
        },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // Cleared inside the loop, as otherwise the mark of one change would let the next one
        // pass.
        ClearTreeModified();
        changes[i](n);
        EXPECT_TRUE(tree->Touched()) << "change " << i;
    }

    // The same name in last-first form again: nothing changes.
    n.SetGEDname(QStringLiteral("/Smith/ John"));
    ClearTreeModified();
    n.SetGEDname(QStringLiteral("/Smith/ John"));
    EXPECT_FALSE(tree->Touched());

    // Reading a file marks nothing.
    ClearTreeModified();
    // Set by hand to act as a file read. The value is still stored, as the last check shows, and
    // the flag is put back so that later setters mark the tree again.
    tree->isloading = true;
    n.SetGEDname(QStringLiteral("Anna /Meier/"));
    tree->isloading = false;
    EXPECT_FALSE(tree->Touched());
    EXPECT_EQ(n.Lastname(), QStringLiteral("Meier"));
}

TEST_F(NameTest, ReadingRufname)
{
    // Several marked names are joined with one space. An unclosed mark gives no call name, and the
    // empty pair "__" is skipped, leaving "Luise". A mark may close in the middle of a hyphenated
    // name, as in "_Jörg_-Peter".
    const std::pair<const char *, const char *> cases[] = {
        {"Anna _Maria_ _Luise_", "Maria Luise"},
        {"Anna _Maria", ""},
        {"Anna", ""},
        {"_Johann Georg_ Friedrich", "Johann Georg"},
        {"Anna __ _Luise_", "Luise"},
        {"_Jörg_-Peter", "Jörg"},
    };
    for (const auto &[first, ruf] : cases) {
        TName n;
        // Written to the field directly, so the marks reach Rufname() exactly as listed.
        n.FFirstName = first;
        EXPECT_EQ(n.Rufname(), QString::fromUtf8(ruf)) << first;
    }
}

TEST_F(NameTest, WritingRufname)
{
    // Starting first names, the call name to set, and the first names afterwards. A value found as
    // a whole word is marked where it stands. One that is not found goes in front with its marks,
    // so "Karl" turns "Johann Georg" into "_Karl_ Johann Georg". A hyphen counts as a word border,
    // and a value of blanks acts like an empty one.
    struct RufCase {
        const char *first;
        const char *value;
        const char *result;
    } cases[] = {
        {"Johann Georg", "Georg", "Johann _Georg_"},
        {"Johann Georg", "Karl", "_Karl_ Johann Georg"},
        {"Johann Georg Friedrich", "Georg", "Johann _Georg_ Friedrich"},
        {"Johann Georg Friedrich", "Georg Friedrich", "Johann _Georg Friedrich_"},
        // Whole words only.
        {"Maria Anna", "Ann", "_Ann_ Maria Anna"},
        {"Annabell Anna", "Anna", "Annabell _Anna_"},
        // Characters, not bytes: letters before and inside the match are not ASCII.
        {"Zoë Anna", "Anna", "Zoë _Anna_"},
        {"Jörg Müller", "Müller", "Jörg _Müller_"},
        {"Hans-Jörg Peter", "Jörg", "Hans-_Jörg_ Peter"},
        // Marks already there stay.
        {"_Johann_ Georg", "Georg", "_Johann_ _Georg_"},
        // Empty clears the call name.
        {"Anna _Maria_ _Luise_", "", "Anna Maria Luise"},
        {"Anna _Maria_", "  ", "Anna Maria"},
        // Marks in the value are not taken over.
        {"Anna Maria", "_Maria_", "Anna _Maria_"},
        {"", "Karl", "_Karl_"},
    };
    for (const RufCase &c : cases) {
        TName n;
        n.FFirstName = c.first;
        n.SetRufname(QString::fromUtf8(c.value));
        EXPECT_EQ(n.Firstname(), QString::fromUtf8(c.result)) << c.first << " / " << c.value;
    }

    // Setting the call name that is already marked must neither add a second pair of underscores
    // nor mark the tree.
    TName same;
    same.FFirstName = "Johann _Georg_";
    ClearTreeModified();
    same.SetRufname(QStringLiteral("Georg"));
    EXPECT_EQ(same.Firstname(), QStringLiteral("Johann _Georg_"));
    EXPECT_FALSE(tree->Touched());
}

TEST_F(NameTest, DisplayTexts)
{
    TName n;
    n.FFirstName = "Johann _Georg_";
    n.FLastName = "Meier";
    // The same name in its different renderings: Fullname keeps the underscores, the plain forms
    // remove them, and the HTML form turns them into <u> and puts the surname in <b>.
    EXPECT_EQ(n.FirstNamePlain(), QStringLiteral("Johann Georg"));
    EXPECT_EQ(n.Fullname(), QStringLiteral("Johann _Georg_ Meier"));
    EXPECT_EQ(n.FullnamePlain(), QStringLiteral("Johann Georg Meier"));
    EXPECT_EQ(n.FullnameHTML(), QStringLiteral("Johann <u>Georg</u> <b>Meier</b>"));

    n.SetNamePrefix(QStringLiteral("Dr."));
    n.SetSurnamePrefix(QStringLiteral("von"));
    n.SetNameSuffix(QStringLiteral("jr."));
    EXPECT_EQ(n.FullnamePlain(), QStringLiteral("Dr. Johann Georg von Meier jr."));
    // The surname prefix shares the bold part with the last name, while the name prefix and suffix
    // stay outside it.
    EXPECT_EQ(n.FullnameHTML(), QStringLiteral("Dr. Johann <u>Georg</u> <b>von Meier</b> jr."));
    n.FCulturalOrder = namLastFirst;
    EXPECT_EQ(n.Fullname(), QStringLiteral("Dr. von Meier Johann _Georg_ jr."));
    EXPECT_EQ(n.FullnameHTML(), QStringLiteral("Dr. <b>von Meier</b> Johann <u>Georg</u> jr."));

    // Everything that reaches HTML is escaped.
    TName bad;
    bad.FFirstName = "<i>A</i> _&amp;_";
    bad.FLastName = "<script>x</script>";
    bad.SetNameSuffix(QStringLiteral("a&b"));
    // The input "&amp;" is treated as plain text, so its ampersand is escaped once more to
    // "&amp;amp;". The only tags left are the ones the method adds itself.
    EXPECT_EQ(bad.FullnameHTML(), QStringLiteral("&lt;i&gt;A&lt;/i&gt; <u>&amp;amp;</u> "
                                                 "<b>&lt;script&gt;x&lt;/script&gt;</b> a&amp;b"));

    // Missing parts leave neither an empty <b></b> nor stray spaces.
    TName firstOnly;
    firstOnly.FFirstName = "Anna";
    EXPECT_EQ(firstOnly.FullnameHTML(), QStringLiteral("Anna"));
    EXPECT_EQ(TName().Fullname(), QString());
}

TEST_F(NameTest, Description)
{
    // The type word comes first, then "last, first", with the comma only where both are shown. For
    // namMarried the first name is left out although it is set, and namUnspecified has no type
    // word.
    struct DescCase {
        TNameCode code;
        const char *first;
        const char *last;
        QString expected;
    } cases[] = {
        {namCalled, "Hans", "Meier", QStringLiteral("Nickname Meier, Hans")},
        {namAlias, "", "Meier", QStringLiteral("Alias Meier")},
        {namMarried, "Anna", "Schulz", QStringLiteral("married Schulz")},
        {namWrittenVersion, "Hans", "", QStringLiteral("Variation Hans")},
        {namUnspecified, "Hans", "Meier", QStringLiteral("Meier, Hans")},
        {romanPinyin, "", "", QString()},
    };
    for (const DescCase &c : cases) {
        TName n;
        n.FCode = c.code;
        n.FFirstName = c.first;
        n.FLastName = c.last;
        EXPECT_EQ(n.Description(), c.expected) << int(c.code);
    }
}

TEST_F(NameTest, CodeKinds)
{
    // Walks the enum by number, so the checks depend on the order of its values: the romanized
    // codes form one block from romanPinyin to romanOther, and the phonetic ones run from
    // phonHangul to phonOther at the end. A new code has to go into the matching block.
    for (int c = namCalled; c <= phonOther; ++c) {
        TName n;
        n.FCode = TNameCode(c);
        EXPECT_EQ(n.IsRomanized(), c >= romanPinyin && c <= romanOther) << c;
        EXPECT_EQ(n.IsPhonetic(), c >= phonHangul) << c;
    }
    EXPECT_EQ(TName().code(), namCalled);
    EXPECT_EQ(TName().CulturalOrder(), namFirstLast);
}

TEST_F(NameTest, NoExtensionUntilNeeded)
{
    // The extension is made on demand. Questions about notes, sources and variants must answer
    // "none" without it and without creating it.
    TName n;
    auto *src = new TSource;
    EXPECT_EQ(n.NoteCount(), 0);
    EXPECT_EQ(n.SourceCitsCount(), 0);
    EXPECT_FALSE(n.HasSource(src));
    EXPECT_FALSE(n.HasRomanized());
    EXPECT_FALSE(n.HasPhonetic());
    EXPECT_FALSE(n.HasNotes());
    EXPECT_EQ(n.GetInfo(QStringLiteral("PREFIX")), QString());
    EXPECT_EQ(n.GetInfo(QStringLiteral("NOTES[1]")), QString());
    EXPECT_EQ(n.GetInfoCount(QStringLiteral("SOURCES")), 0);
    // Calls that have nothing to clear, drop or resolve, a null note included, must leave the name
    // without an extension as well.
    n.SetNamePrefix(QString());
    n.DropSource(src);
    n.DropNote(nullptr);
    n.XRef();
    EXPECT_EQ(n.extension, nullptr);

    // A value that has to be stored creates the extension. Clearing it later just has to read back
    // as empty.
    n.SetNameSuffix(QStringLiteral("jr."));
    ASSERT_NE(n.extension, nullptr);
    n.SetNameSuffix(QString());
    EXPECT_EQ(n.NameSuffix(), QString());
    delete src;
}

TEST_F(NameTest, NotesAreSharedAndCounted)
{
    auto *note = new TNote;
    {
        // This scope ends the names before the note is looked at again, so that the effect of
        // their destruction on the usage count can be seen.
        TName a, b;
        a.AddNote(note);
        a.AddNote(note);
        a.AddNote(nullptr);
        b.AddNote(note);
        // The second AddNote of the same note and the null one are ignored: one link in a and one
        // in b make a usage of 2.
        EXPECT_EQ(a.NoteCount(), 1);
        EXPECT_TRUE(a.HasNote(note));
        EXPECT_EQ(note->data.usage, 2);

        a.Notes().append(note); // a second link to the same note
        ++note->data.usage;
        // With the extra link a holds two and the usage is 3. DropNote has to remove both and give
        // both back, which leaves 1 for b.
        a.DropNote(note);
        EXPECT_EQ(a.NoteCount(), 0);
        EXPECT_EQ(note->data.usage, 1);
    }
    // b's destruction gave its usage back; the note stays in the tree.
    EXPECT_EQ(note->data.usage, 0);
    EXPECT_TRUE(tree->Notes.contains(note));
}

TEST_F(NameTest, CitationsOfTheNameAndItsVariants)
{
    // The sources are created outside the scope because they must outlive the citations that point
    // to them.
    auto *s1 = new TSource;
    auto *s2 = new TSource;
    const auto cite = [](TSource *s) {
        auto *c = new TSourceCit;
        c->SetSource(s);
        return c;
    };
    {
        TName n;
        auto *own = cite(s1);
        // Adding the same citation object twice counts once, but a second citation of the same
        // source is an entry of its own, so the count becomes 2.
        n.AddSourceCit(own);
        n.AddSourceCit(own);
        n.AddSourceCit(cite(s1));
        auto *roman = new TName;
        roman->FCode = romanOther;
        n.Romanized().append(roman);
        auto *phon = new TName;
        phon->FCode = phonKana;
        n.Phonetic().append(phon);
        // A variant below a variant: s2 is cited two levels under n, so finding it takes a search
        // through the whole tree of names.
        auto *deep = new TName;
        phon->Romanized().append(deep);
        deep->AddSourceCit(cite(s2));

        EXPECT_EQ(n.SourceCitsCount(), 2);
        EXPECT_TRUE(n.HasRomanized());
        EXPECT_TRUE(n.HasPhonetic());
        EXPECT_TRUE(n.HasSource(s1));
        EXPECT_TRUE(n.HasSource(s2));
        // The search goes downwards only. The romanized variant does not see a citation below its
        // phonetic sibling.
        EXPECT_FALSE(roman->HasSource(s2));

        // Dropping a source reaches as deep as the search does and removes the citation held by
        // the nested name.
        n.DropSource(s2);
        EXPECT_FALSE(n.HasSource(s2));
        EXPECT_EQ(deep->SourceCitsCount(), 0);
        // This removes one particular citation. The other one of s1 remains until DropSource(s1)
        // removes it by its source.
        n.DropSourceCit(own);
        EXPECT_EQ(n.SourceCitsCount(), 1);
        n.DropSource(s1);
        EXPECT_EQ(n.SourceCitsCount(), 0);

        // What is left, with the variant names, goes with the name.
        roman->AddSourceCit(cite(s1));
    }
    delete s1;
    delete s2;
}

TEST_F(NameTest, NotePointersResolveAfterReading)
{
    // Creates the id table that queued note pointers are entered in. Without it AddNoteByHashId
    // does nothing, as the end of this test shows.
    tree->Notes.HashPrepare();
    TName n;
    // The blanks around the id are trimmed, so this and the later "N1" mean the same note and give
    // a single link.
    n.AddNoteByHashId(QStringLiteral(" N1 "));
    n.AddNoteByHashId(QStringLiteral("N9")); // no NOTE record defines it
    n.AddNoteByHashId(QStringLiteral("N1"));
    // Creating the note with its id enters it in the table, so references queued earlier can find
    // it.
    auto *note = new TNote(QByteArray("N1"));
    EXPECT_EQ(n.NoteCount(), 0);
    // Turns the queued ids into links: "N1" becomes one link with a usage of 1, and "N9" is
    // dropped. The queue is then released, so the second call below has nothing to add.
    n.XRef();
    EXPECT_EQ(n.NoteCount(), 1);
    EXPECT_TRUE(n.HasNote(note));
    EXPECT_EQ(note->data.usage, 1);
    EXPECT_EQ(n.extension->FIDhashNotes, nullptr);
    n.XRef();
    EXPECT_EQ(n.NoteCount(), 1);
    n.DropNote(note);
    // Ends the read by hand by removing the id table, which the check below needs.
    tree->Notes.IDhashTable.reset();

    // Outside a read there is no trie: ignored, nothing queued.
    TName other;
    other.AddNoteByHashId(QStringLiteral("N1"));
    EXPECT_EQ(other.extension, nullptr);
}

TEST_F(NameTest, InfoNames)
{
    TName n;
    n.FCode = namMarried;
    n.SetGEDname(QStringLiteral("Johann _Georg_ /Berg/ jr."));
    n.SetNamePrefix(QStringLiteral("Dr."));
    n.SetSurnamePrefix(QStringLiteral("von"));
    // Names are case-sensitive, so "lastname" finds nothing. Quoted text is returned without its
    // quotes, and a dot inside it does not split the path. "<NEWLINE>" passes through unchanged,
    // and an index without a matching entry gives an empty string.
    const std::pair<const char *, QString> cases[] = {
        {"FULLNAME", QStringLiteral("Dr. Johann _Georg_ von Berg jr.")},
        {"FIRSTNAMES", QStringLiteral("Johann _Georg_")},
        {"FIRSTNAME", QStringLiteral("Johann _Georg_")},
        {"LASTNAME", QStringLiteral("Berg")},
        {"PREFIX", QStringLiteral("Dr.")},
        {"SPREFIX", QStringLiteral("von")},
        {"SUFFIX", QStringLiteral("jr.")},
        {"TYPE", QStringLiteral("married")},
        {"<NEWLINE>", QStringLiteral("<NEWLINE>")},
        {"\"a.b\"", QStringLiteral("a.b")},
        {"NOTES[0]", QString()},
        {"NOTES[3].TEXT", QString()},
        {"SOURCES[1].INDEX", QString()},
        {"lastname", QString()},
        {"UNKNOWN", QString()},
    };
    for (const auto &[path, value] : cases)
        EXPECT_EQ(n.GetInfo(QString::fromLatin1(path)), value) << path;

    EXPECT_EQ(n.GetInfoCount(QStringLiteral("<NEWLINE>")), 1);
    EXPECT_EQ(n.GetInfoCount(QStringLiteral("LASTNAME")), 1);
    EXPECT_EQ(n.GetInfoCount(QStringLiteral("UNKNOWN")), 0);

    // This code has no type word, so TYPE is empty and also counts as 0, unlike a path with a
    // value, which counts as 1.
    n.FCode = namUnspecified;
    EXPECT_EQ(n.GetInfo(QStringLiteral("TYPE")), QString());
    EXPECT_EQ(n.GetInfoCount(QStringLiteral("TYPE")), 0);
}

TEST_F(NameTest, InfoLists)
{
    auto *s = new TSource;
    auto *note1 = new TNote;
    auto *note2 = new TNote;
    {
        TName n;
        n.AddNote(note1);
        n.AddNote(note2);
        // Three citations of one source, to show that the list counts citations and not distinct
        // sources.
        for (int i = 0; i < 3; ++i) {
            auto *c = new TSourceCit;
            c->SetSource(s);
            n.AddSourceCit(c);
        }
        note1->Text = QStringList{QStringLiteral("first"), QStringLiteral("line 2")};
        note2->Text = QStringList{QStringLiteral("second")};
        // Without an index the first note answers. Each line ends in CRLF, the last one included.
        EXPECT_EQ(n.GetInfo(QStringLiteral("NOTES.TEXT")), QStringLiteral("first\r\nline 2\r\n"));
        EXPECT_EQ(n.GetInfo(QStringLiteral("NOTES[2].TEXT")), QStringLiteral("second\r\n"));
        EXPECT_EQ(n.GetInfo(QStringLiteral("NOTES[3].TEXT")), QString());
        // An index that is not a number acts as if none were given, so the first note answers here
        // too.
        EXPECT_EQ(n.GetInfo(QStringLiteral("NOTES[x].TEXT")),
                  n.GetInfo(QStringLiteral("NOTES.TEXT")));
        EXPECT_EQ(n.GetInfoCount(QStringLiteral("NOTES")), 2);
        // Below a list item the count says whether that item exists: 1 for the second of two
        // notes, 0 for the third.
        EXPECT_EQ(n.GetInfoCount(QStringLiteral("NOTES[2].TEXT")), 1);
        EXPECT_EQ(n.GetInfoCount(QStringLiteral("NOTES[3].TEXT")), 0);
        EXPECT_EQ(n.GetInfoCount(QStringLiteral("NOTES[ALL]")), 2);
        EXPECT_EQ(n.GetInfoCount(QStringLiteral("SOURCES[ALL]")), 3);
        EXPECT_EQ(n.GetInfoCount(QStringLiteral("SOURCES[4].PAGE")), 0);
        // INDEX returns the item's own position, counted from 1. That makes 0 as much out of range
        // as 4 in a list of three.
        EXPECT_EQ(n.GetInfo(QStringLiteral("SOURCES[2].INDEX")), QStringLiteral("2"));
        EXPECT_EQ(n.GetInfo(QStringLiteral("SOURCES.INDEX")), QStringLiteral("1"));
        EXPECT_EQ(n.GetInfo(QStringLiteral("SOURCES[4].INDEX")), QString());
        EXPECT_EQ(n.GetInfo(QStringLiteral("SOURCES[0].INDEX")), QString());
    }
    delete s;
}

TEST_F(NameTest, Schema)
{
    // The caller owns the schema that getProperties() returns, so the smart pointer frees it.
    std::unique_ptr<TParserObjects> schema(TName::getProperties());
    // Compared by position, so the order of the entries matters as much as their names, types and
    // text ids.
    const std::tuple<const char *, TValueType, int> expected[] = {
        {"TYPE", vtString, 8190},       {"FULLNAME", vtString, 5015}, {"PREFIX", vtString, 5071},
        {"FIRSTNAMES", vtString, 5012}, {"SPREFIX", vtString, 5072},  {"LASTNAME", vtString, 5011},
        {"SUFFIX", vtString, 5073},     {"SOURCES", vtArray, 5150},   {"NOTES", vtArray, 5200},
    };
    // Has to stop the test on a mismatch, because the loop uses the schema's count to index the
    // expected array.
    ASSERT_EQ(schema->Count(), int(std::size(expected)));
    for (int i = 0; i < schema->Count(); ++i) {
        const auto &[name, type, id] = expected[i];
        EXPECT_EQ(schema->GetItem(i)->name, QString::fromLatin1(name));
        EXPECT_EQ(schema->GetItem(i)->propertytype, type) << name;
        EXPECT_EQ(schema->GetItem(i)->lngid, id) << name;
    }
    // The notes' own names sit under NOTES.
    EXPECT_NE(schema->GetItem(8)->Find(QStringLiteral("TEXT")), nullptr);
}

} // namespace
