/*
 * Checks expressions written inside info paths and the GENERATIONNAME call of the root object. A
 * quoted path part that starts with an equals sign is evaluated with the addressed record as
 * context, and GetInfo returns the result as text, errors included. GENERATIONNAME is reached
 * another way: TParserTree parses the code and hands its method calls to a callback, which
 * forwards them to ZoltObject.
 */
#include "templates/InfoExpressions.h"

#include "common/EnglishTexts.h"
#include "model/GEDCOMclassesInfo.h"
#include "model/GEDCOMclassesLocation.h"
#include "model/GEDCOMclassesNote.h"
#include "model/Language.h"
#include "model/TreeFixture.h"
#include "templates/Parser.h"

// Info paths that hold expressions, and the root object's GENERATIONNAME.

namespace
{

class InfoExpressionsTest : public zolt::test::TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        InstallInfoExpressions();
    }

    // Evaluates code the way an output item does: ZOLT.* calls go to the root object.
    static QString zolt(const QString &code)
    {
        TParserTree t(code);
        // PerformMethod leaves its result in the call node, from which the tree then gets its
        // value.
        t.Evaluate({}, [](TParserTree *call) { ZoltObject()->PerformMethod(call); });
        return t.GetValueStr();
    }

    zolt::test::EnglishTexts english;
};

TEST_F(InfoExpressionsTest, ExpressionPathsUseTheRecordAsContext)
{
    auto *note = new TNote;
    note->Text = {QStringLiteral("Born at home")};
    auto *place = new TLocation;
    place->name = QStringLiteral("Springfield");
    place->AddNote(note);
    // A float holds this value exactly, and half a degree is 30 minutes with 0 seconds left, so
    // rounding cannot disturb the expected text.
    place->latitude = 52.5f;

    struct Case {
        TInfoObject *object;
        const char *path, *text;
    };
    // NOTES[1] is the first note, so the index counts from 1. The note text comes back with a line
    // end: 12 characters plus CR and LF make the 14 of LEN(TEXT).
    const Case cases[] = {
        {place, "\"=1+2\"", "3"},
        {place, "\"=\"In \"&NAME\"", "In Springfield"},
        {place, "\"=LEN(NAME)\"", "11"},
        {place, "\"=NOTES[1].TEXT\"", "Born at home\r\n"},
        {place, "\"=LATITUDE\"", "52° 30' 0\" N"},
        {place, "\"=UNKNOWN&\"!\"\"", "!"},
        {note, "\"=TEXT\"", "Born at home\r\n"},
        // A failing expression answers its error text.
        {place, "\"=(1/0)+1\"", "#ERROR Cannot add non-numeric values"},
        // A place has no methods: the call keeps no value.
        {place, "\"=NOSUCHFUNCTION(1)\"", ""},
        // An expression inside a sub-object's path is that object's.
        {place, "NOTES[1].\"=LEN(TEXT)\"", "14"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.object->GetInfo(QString::fromUtf8(c.path)).toStdString(), c.text) << c.path;
}

TEST_F(InfoExpressionsTest, ExpressionOverflowIsAnErrorText)
{
    auto *place = new TLocation;
    // The product would be 10^8000, beyond even an 80-bit extended float with its limit near
    // 10^4932, while 10^4000 alone would still fit one.
    const QString value = place->GetInfo(QStringLiteral("\"=10^4000*10^4000\""));
    EXPECT_TRUE(value.startsWith(u"#ERROR")) << value.toStdString();
}

TEST_F(InfoExpressionsTest, GenerationNameThroughTheRootObject)
{
    struct Case {
        const char *code, *text;
    };
    // A huge number is held at 2147483647, the largest 32-bit int. In English -7 merely loses its
    // sign; the German texts below tell ancestors from descendants.
    const Case cases[] = {
        {"ZOLT.GENERATIONNAME(0)", "Proband"},
        {"ZOLT.GENERATIONNAME(1)", "Parents"},
        {"ZOLT.GENERATIONNAME(2.5)", "Grand-Parents"}, // halves to even
        {"ZOLT.GENERATIONNAME(3.5)", "Generation 4"},
        {"ZOLT.GENERATIONNAME(-7)", "Generation 7"},
        {"ZOLT.GENERATIONNAME(\"2\")", "Grand-Parents"}, // a number in text converts
        {"ZOLT.GENERATIONNAME(1E300)", "Generation 2147483647"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zolt(QString::fromUtf8(c.code)), QString::fromUtf8(c.text)) << c.code;

    LoadLanguageFile(lngGERMAN, {});
    EXPECT_EQ(zolt(QStringLiteral("ZOLT.GENERATIONNAME(4)")), u"4. Vorfahrengeneration");
    EXPECT_EQ(zolt(QStringLiteral("ZOLT.GENERATIONNAME(-7)")), u"7. Nachfahrengeneration");
}

TEST_F(InfoExpressionsTest, GenerationNameRejectsWrongParameters)
{
    for (const char *code :
         {"ZOLT.GENERATIONNAME(\"x\")", "ZOLT.GENERATIONNAME(1,2)", "ZOLT.GENERATIONNAME()"}) {
        TParserTree t{QString::fromUtf8(code)};
        t.Evaluate({}, [](TParserTree *call) { ZoltObject()->PerformMethod(call); });
        // A wrong parameter gives an error value that names the function, unlike an unknown name,
        // which leaves vtNull.
        EXPECT_EQ(t.value_type, vtError) << code;
        EXPECT_TRUE(t.GetValueStr().contains(u"GENERATIONNAME")) << code;
    }
    // Other names are left alone: the call keeps no value.
    TParserTree other(QStringLiteral("ZOLT.OTHER(1)"));
    other.Evaluate({}, [](TParserTree *call) { ZoltObject()->PerformMethod(call); });
    EXPECT_EQ(other.value_type, vtNull);
}

} // namespace
