#include "templates/InfoExpressions.h"

#include "model/GEDCOMclassesEvent.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/TreeFixture.h"
#include "templates/Parser.h"

// NAMEMATCH and EVENTMATCH of persons, evaluated by the expression language.

namespace
{

class PersonMethodsTest : public zolt::test::TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        InstallInfoExpressions();
        // Hans /Müller/ "Miller", married to Anna /Schmidt/, with a son Paul /Weber/
        // and the title "Graf".
        hans = named("Hans Karl", "Müller");
        hans->AddLastName(QStringLiteral("Miller"));
        anna = named("Anna", "Schmidt");
        TFamily *fam = addFamily(hans, anna);
        addChild(fam, named("Paul", "Weber"));
        addEvent(hans, evTITL)->eventtype = QStringLiteral("Graf");
        TEvent *birth = addEvent(hans, evBIRT, 1950, 3, 15);
        birth->place.name = QStringLiteral("Bonn");
        addEvent(hans, evOCCU)->eventtype = QStringLiteral("Baker");
        ClearTreeModified();
    }

    static TIndividual *named(const char *first, const char *last)
    {
        auto *p = new TIndividual;
        p->SetFirstName(QString::fromUtf8(first));
        p->SetLastName(QString::fromUtf8(last));
        return p;
    }

    // The value of an expression with the person as context, as an output item reads it.
    static QString eval(TIndividual *p, const char *code)
    {
        return p->GetInfo(QStringLiteral("\"=") + QString::fromUtf8(code) + u'"');
    }

    TIndividual *hans = nullptr, *anna = nullptr;
};

TEST_F(PersonMethodsTest, NameMatchFindsEveryWordAmongTheNamesAround)
{
    struct Case {
        const char *code, *value;
    };
    const Case cases[] = {
        {"NAMEMATCH(\"Mül Hans\")", "TRUE"},    // a leading part of each word
        {"NAMEMATCH(\"müller hans\")", "TRUE"}, // without regard to case
        {"NAMEMATCH(\"Hans Schmidt\")", "TRUE"}, // the partner's last name
        {"NAMEMATCH(\"Hans Weber\")", "TRUE"},  // a child's last name
        {"NAMEMATCH(\"Graf Hans\")", "TRUE"},   // a title
        {"NAMEMATCH(\"Miller Karl\")", "TRUE"}, // a further name
        {"NAMEMATCH(\"M*r\")", "TRUE"},         // a wildcard inside the word
        {"NAMEMATCH(\"\")", "TRUE"},            // nothing to find
        {"NAMEMATCH(\"Hans Meier\")", "FALSE"},
        {"NAMEMATCH(\"Anna\")", "FALSE"}, // the partner's first names do not count
        {"IF(NAMEMATCH(\"Hans\"),\"yes\",\"no\")", "yes"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(hans, c.code), QString::fromUtf8(c.value)) << c.code;
    // From the other side: Anna finds her husband's names only among her own.
    EXPECT_EQ(eval(anna, "NAMEMATCH(\"Anna Müller\")"), u"TRUE");
    EXPECT_EQ(eval(anna, "NAMEMATCH(\"Anna Hans\")"), u"FALSE");
}

TEST_F(PersonMethodsTest, EventMatchTriesEveryGivenCriterion)
{
    struct Case {
        const char *code, *value;
    };
    const Case cases[] = {
        {"EVENTMATCH(\"BIRT\")", "TRUE"},
        {"EVENTMATCH(\"DEAT\")", "FALSE"},
        {"EVENTMATCH(\"OCCU\",\"Baker\")", "TRUE"},
        {"EVENTMATCH(\"OCCU\",\"baker\")", "FALSE"}, // type texts compare exactly
        {"EVENTMATCH(\"OCCU\",\"\")", "TRUE"},       // an empty criterion is no criterion
        {"EVENTMATCH(\"BIRT\",\"\",\"1950\")", "TRUE"},
        {"EVENTMATCH(\"BIRT\",\"\",\"1951\")", "FALSE"},
        {"EVENTMATCH(\"BIRT\",\"\",\"1950\",\"Bonn\")", "TRUE"},
        {"EVENTMATCH(\"BIRT\",\"\",\"\",\"bonn\")", "FALSE"},
        {"EVENTMATCH(\"\",\"Graf\")", "TRUE"},    // no code: every event
        {"EVENTMATCH(\"XYZ\",\"Baker\")", "TRUE"}, // no event tag: every event
        {"EVENTMATCH(\"XYZ\")", "TRUE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(hans, c.code), QString::fromUtf8(c.value)) << c.code;
    // A person without events matches nothing, not even without criteria.
    EXPECT_EQ(eval(anna, "EVENTMATCH(\"XYZ\")"), u"FALSE");
    // Reading a date for the comparison is no change of the tree.
    EXPECT_FALSE(tree->Touched());
}

TEST_F(PersonMethodsTest, ParameterCountsAreCheckedPerMethod)
{
    struct Case {
        const char *code, *error;
    };
    const Case cases[] = {
        {"NAMEMATCH()", "NAMEMATCH() requires exactly one parameter"},
        {"NAMEMATCH(\"a\",\"b\")", "NAMEMATCH() requires exactly one parameter"},
        {"EVENTMATCH()", "EVENTMATCH() requires at least one parameter"},
        {"EVENTMATCH(\"BIRT\",\"\",\"\",\"\",\"\")",
         "EVENTMATCH() does not allow more than 4 parameters"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eval(hans, c.code), QStringLiteral("#ERROR ") + QString::fromUtf8(c.error))
            << c.code;
    // Numbers are converted to text like any text parameter.
    EXPECT_EQ(eval(hans, "EVENTMATCH(\"BIRT\",\"\",1950)"), u"TRUE");
    // Other names are not the person's: the call keeps no value.
    TParserTree other(QStringLiteral("OTHERMATCH(\"x\")"));
    other.Evaluate({}, [this](TParserTree *call) { hans->PerformMethod(call); });
    EXPECT_EQ(other.value_type, vtNull);
}

} // namespace
