#include "TreeFixture.h"

#include "model/InfoVocabulary.h"
#include "model/Language.h"

#include <memory>

using zolt::test::TreeTest;

namespace
{

class PersonInfoTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        language = CurrentLanguage;
        CurrentLanguage = lngENGLISH;
        // Hans /Müller/ with a father and mother, a wife, a child and a few facts.
        hans = named("Hans Karl", "Müller", "M");
        father = named("Otto", "Müller", "M");
        mother = named("Erna", "Schmidt", "F");
        wife = named("Anna", "Weber", "F");
        child = named("Paul", "Müller", "M");
        addChild(addFamily(father, mother), hans);
        addChild(addFamily(hans, wife), child);
        addEvent(hans, evBIRT, 1950, 3, 15)->place.name = QStringLiteral("Bonn");
        addEvent(hans, evOCCU)->eventtype = QStringLiteral("Baker");
        addEvent(hans, evOCCU)->eventtype = QStringLiteral("Miller");
        auto *n = new TNote;
        n->Text << QStringLiteral("A note");
        hans->AddNote(n);
        auto *c = new TSourceCit;
        c->page = QStringLiteral("p. 7");
        hans->AddSourceCit(c);
        hans->AddLastName(QStringLiteral("Miller"));
    }
    void TearDown() override
    {
        CurrentLanguage = language;
        TreeTest::TearDown();
    }

    static TIndividual *named(const char *first, const char *last, const char *sex)
    {
        auto *p = new TIndividual;
        p->SetFirstName(QString::fromUtf8(first));
        p->SetLastName(QString::fromUtf8(last));
        p->SetSexFast(QString::fromLatin1(sex));
        return p;
    }

    decltype(CurrentLanguage) language{};
    TIndividual *hans = nullptr, *father = nullptr, *mother = nullptr, *wife = nullptr,
                *child = nullptr;
};

TEST_F(PersonInfoTest, AnswersPaths)
{
    struct {
        const char *path, *value;
    } cases[] = {
        {"LASTNAME", "Müller"},
        {"FIRSTNAMES", "Hans Karl"},
        {"SEX", "M"},
        {"MORENAMES.LASTNAME", "Miller"},
        {"MORENAMES[2].LASTNAME", ""},
        {"FATHER.FIRSTNAMES", "Otto"},
        {"MOTHER.LASTNAME", "Schmidt"},
        {"FATHER[2].LASTNAME", ""},
        {"PARTNERSHIPS.WIFE.FIRSTNAMES", "Anna"},
        {"MARRIAGES[1].PARTNER.LASTNAME", "Weber"},
        {"PARTNERSHIPS[2].WIFE.FIRSTNAMES", ""},
        {"PARENTS.HUSB.FIRSTNAMES", "Otto"},
        {"BIRT.PLAC", ""},
        {"BIRT.EXISTS", "TRUE"},
        {"DEAT.EXISTS", "FALSE"},
        {"OCCU[2].TYPE", "Miller"},
        {"EVENTS[2].TYPE", "Baker"},
        {"EVENTS[9].TYPE", ""},
        {"NOTES.TEXT", "A note\r\n"},
        {"SOURCES[1].INDEX", "1"},
        {"SOURCES[5].INDEX", ""},
        {"NUMBER_OF_CHILDREN", "1"},
        {"NUMBER_OF_PARTNERS", "1"},
        {"NUMBER_OF_KNOWN_PARTNERS", "1"},
        {"NUMBER_OF_UNKNOWN_PARTNERS", "0"},
        {"NUMBER_OF_PARENTS", "1"},
        {"CHILD_NO", "1"},
        {"LOCATIONUSE[BONN]", "1"},
        {"LOCATIONUSE[Bonn]", "0"},
        {"<NEWLINE>", "<NEWLINE>"},
        {"\"a.b\"", "a.b"},
        {"NOSUCHNAME", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hans->GetInfo(QString::fromUtf8(c.path)), QString::fromUtf8(c.value)) << c.path;
    EXPECT_EQ(father->GetInfo(QStringLiteral("CHILD_NO")), QString());
    EXPECT_EQ(father->GetInfo(QStringLiteral("FATHER.LASTNAME")), QString());
}

TEST_F(PersonInfoTest, Counts)
{
    struct {
        const char *path;
        int count;
    } cases[] = {
        {"LASTNAME", 1},  {"MORENAMES", 1}, {"MORENAMES[ALL]", 1}, {"PARTNERSHIPS", 1},
        {"PARENTS", 1},   {"NOTES", 1},     {"SOURCES[ALL]", 1},   {"SOURCES[5].PAGE", 0},
        {"EVENTS", 3},    {"OCCU", 2},      {"OCCU[ALL]", 2},      {"DEAT", 0},
        {"NAMENOTES", 0}, {"PICTURES", 0},  {"NOSUCHNAME", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hans->GetInfoCount(QString::fromUtf8(c.path)), c.count) << c.path;
    EXPECT_EQ(child->GetInfoCount(QStringLiteral("MORENAMES")), 0);
}

TEST_F(PersonInfoTest, CurrentAgeReadsTheReplaceableClock)
{
    zolt::Clock::setSource([] { return QDateTime(QDate(2000, 3, 14), QTime(12, 0)); });
    EXPECT_EQ(hans->GetInfo(QStringLiteral("CURRENTAGE.YEARS")), QStringLiteral("49"));
    zolt::Clock::setSource([] { return QDateTime(QDate(2000, 3, 15), QTime(12, 0)); });
    EXPECT_EQ(hans->GetInfo(QStringLiteral("CURRENTAGE.YEARS")), QStringLiteral("50"));
    EXPECT_EQ(wife->GetInfo(QStringLiteral("CURRENTAGE.YEARS")), QString());
}

TEST_F(PersonInfoTest, SetInfoRoundTripsAndMarksTheTree)
{
    struct {
        const char *path, *value, *readback, *expected;
    } cases[] = {
        {"LASTNAME", "Meyer", "LASTNAME", "Meyer"},
        {"FIRSTNAMES", "Hans", "FIRSTNAMES", "Hans"},
        {"SEX", "F", "SEX", "F"},
        {"NOTES[ADD].TEXT", "Second", "NOTES[2].TEXT", "Second\r\n"},
        {"DEAT.DATE", "1 JAN 2001", "DEAT.EXISTS", "TRUE"},
    };
    for (const auto &c : cases) {
        ClearTreeModified();
        hans->SetModification(0);
        hans->SetInfo(QString::fromUtf8(c.path), QString::fromUtf8(c.value));
        EXPECT_EQ(hans->GetInfo(QString::fromUtf8(c.readback)), QString::fromUtf8(c.expected))
            << c.path;
        EXPECT_TRUE(tree->Touched()) << c.path;
        EXPECT_NE(hans->Modification(), 0) << c.path;
    }
    ClearTreeModified();
    hans->SetInfo(QStringLiteral("NOSUCHNAME"), QStringLiteral("x"));
    EXPECT_FALSE(tree->Touched());
}

TEST_F(PersonInfoTest, SetInfoOnNamesWritesTheNamedPartOfTheIndexedName)
{
    hans->SetInfo(QStringLiteral("NAMES[1].FIRSTNAMES"), QStringLiteral("Johann"));
    EXPECT_EQ(hans->NameGet(1)->Firstname(), QStringLiteral("Johann"));
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QStringLiteral("Miller"));
    hans->SetInfo(QStringLiteral("NAMES[0].LASTNAME"), QStringLiteral("Mueller"));
    EXPECT_EQ(hans->GetLastName(), QStringLiteral("Mueller"));
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QStringLiteral("Miller"));
    // A name that does not exist is not made, nor is another one overwritten.
    hans->SetInfo(QStringLiteral("NAMES[7].LASTNAME"), QStringLiteral("X"));
    EXPECT_EQ(hans->NameCount(), 2);
    EXPECT_EQ(hans->NameGet(1)->Lastname(), QStringLiteral("Miller"));

    hans->SetInfo(QStringLiteral("NAMES[PREFERRED].LASTNAME"), QStringLiteral("Meier"));
    EXPECT_EQ(hans->GetLastName(), QStringLiteral("Meier"));
    EXPECT_EQ(hans->GetInfoCount(QStringLiteral("MORENAMES")), 2);
    hans->SetInfo(QStringLiteral("NAMES[ADD].LASTNAME"), QStringLiteral("Maier"));
    EXPECT_EQ(hans->GetLastName(), QStringLiteral("Meier"));
    EXPECT_EQ(hans->GetInfoCount(QStringLiteral("MORENAMES")), 3);
}

TEST_F(PersonInfoTest, Schema)
{
    const TEventCodeSet none;
    std::unique_ptr<TParserObjects> v(
        TIndividual::getProperties({ofParents}, none, none, none, none, true, true, false));
    ASSERT_NE(v->Find(QStringLiteral("NAMEMATCH")), nullptr);
    EXPECT_TRUE(v->Find(QStringLiteral("NAMEMATCH"))->isfunction);
    EXPECT_EQ(v->Find(QStringLiteral("SEX"))->lngid, 3201);
    EXPECT_EQ(v->Find(QStringLiteral("KEKULE")), nullptr);
    ASSERT_NE(v->Find(QStringLiteral("FATHER")), nullptr);
    // The parents' schema drops ofParents, so the recursion ends there.
    EXPECT_EQ(v->Find(QStringLiteral("FATHER"))->Find(QStringLiteral("FATHER")), nullptr);
    EXPECT_EQ(v->Find(QStringLiteral("PARTNERSHIPS"))->propertytype, vtArray);
    EXPECT_EQ(v->Find(QStringLiteral("BIRT"))->lngid, 9100 + evBIRT);

    std::unique_ptr<TParserObjects> flat(
        TIndividual::getProperties({}, none, none, none, none, false, false, false));
    EXPECT_EQ(flat->Find(QStringLiteral("PARTNERSHIPS")), nullptr);
    EXPECT_EQ(flat->Find(QStringLiteral("EVENTS")), nullptr);
    EXPECT_EQ(flat->Find(QStringLiteral("FATHER")), nullptr);
    EXPECT_NE(flat->Find(QStringLiteral("LASTNAME")), nullptr);
}

} // namespace
