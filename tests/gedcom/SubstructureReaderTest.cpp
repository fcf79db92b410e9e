/*
 * Checks the readers for structures inside records, such as addresses, changes, citations and
 * UIDs, and the functions that turn single values into numbers and codes. The tests drive the
 * readers by hand: opening a text makes its first line current, next and seek move on, and a
 * reader called there takes its structure and leaves the line after it to the next call of next.
 * Many checks therefore look at the tag that follows, which shows whether a reader took too much
 * or too little. Lines a reader does not know are expected in the log with their numbers.
 */
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileSubstructures.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "model/StringHashTable.h"
#include "platform/Clock.h"

#include "ReaderTestSupport.h"

#include <cmath>
#include <functional>

using zolt::test::ReaderTest;

namespace
{

// The day number plus the time as a fraction of a day: 12 hours are 43200 / 86400.0 = 0.5. The
// divisor is a double, as whole numbers would divide to 0.
double dateTime(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return zolt::dateToSerial(QDate(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

class SubstructureTest : public ReaderTest
{
public:
    // Reads up to the next line with tag code, which becomes the current line.
    const TGEDCOMLine &seek(quint8 code)
    {
        // Moves on before it compares, so the current line is never the result. The trailer ends
        // the search too: a tag missing from the fixture then fails in the checks that follow
        // instead of looping for ever.
        for (;;) {
            const TGEDCOMLine &l = next();
            if (l.tagCode == code || l.tagCode == tagTRLR) return l;
        }
    }
    // Gives the table entry of an identifier, for comparison with the entry a reader stored as a
    // link.
    TStringHashTableEntry *entry(TStringHashTable *trie, const QByteArray &id)
    {
        return trie->Add(id, 0);
    }
};

TEST_F(SubstructureTest, AddressChangeAndCitations)
{
    // With this set, unknown lines of a citation are kept as notes in addition to being logged,
    // which the note counts below rely on.
    ExceptionsToNotes = 1;
    openFixture(QStringLiteral("substructures.ged"));

    seek(tagADDR);
    // The caller owns the address that the reader returns.
    std::unique_ptr<TAddress> address(ReadGEDCOMAddress(context));
    // A line of the text that repeats another in another case is a line of its own.
    EXPECT_EQ(address->postal, QStringList({"Main Street 5", "Main street 5b", "Town", "12345"}));
    EXPECT_EQ(address->eMail, QStringList({"a@example.org"}));
    EXPECT_EQ(address->fax, QStringList({"0123 1"}));
    EXPECT_EQ(address->phones, QStringList({"0123 2"}));
    EXPECT_EQ(address->WebURL, QStringList({"www.example.org"}));
    // The unknown lines within the address are consumed, while the CHAN line after it is still to
    // come.
    EXPECT_EQ(next().tagCode, tagCHAN);

    EXPECT_DOUBLE_EQ(ReadGEDCOMChange(context), dateTime(2010, 1, 1, 12));
    EXPECT_EQ(next().tagCode, tagSOUR);

    auto *person = new TIndividual; // holds the citations, so they are freed with it
    TSourceCit *cit = ReadSourceCitation(context);
    person->AddSourceCit(cit);
    EXPECT_EQ(cit->xrec->HASHsource, entry(tree->SOURces.IDhashTable, "S1"));
    // The link names S1, but no source has been read under it: the entry exists without an object
    // behind it.
    EXPECT_EQ(cit->source(), nullptr);
    EXPECT_EQ(cit->page, u"Vol. 3 12");
    EXPECT_EQ(cit->Quality, 3);
    EXPECT_TRUE(tree->GEDSource.hasQUAY1or3);
    // A role outside the known ones is coded as scrOther and keeps its own wording.
    EXPECT_EQ(cit->role, scrOther);
    EXPECT_EQ(cit->rolestring(), u"Godparent");
    EXPECT_EQ(cit->eventcode, evBIRT);
    EXPECT_EQ(cit->recordingdate().GetGEDstr(), "5 MAR 1850");
    EXPECT_EQ(cit->Text, QStringList({"Line one continued", "Line two", "Footnote: at the foot",
                                      "Short Title: short"}));
    ASSERT_TRUE(cit->xrec->HASHmultimedias);
    EXPECT_EQ(cit->xrec->HASHmultimedias->value(0), entry(tree->Multimedias.IDhashTable, "M1"));
    ASSERT_EQ(cit->NotesCount(), 3); // its note and the two unknown lines kept
    EXPECT_EQ(cit->Note(0)->Text, QStringList({"about the citation"}));
    // A line below an unknown line joins it in one note, while the next unknown line starts a note
    // of its own.
    EXPECT_EQ(cit->Note(1)->Text, QStringList({"_XYZ unknown", "below"}));
    EXPECT_EQ(cit->Note(2)->Text, QStringList({"STAT x"}));
    // An age ends the citation and goes back to the event around it.
    const TGEDCOMLine &age = next();
    EXPECT_EQ(age.tagCode, tagAGE);
    EXPECT_EQ(age.level, 2);

    const TGEDCOMLine &second = seek(tagSOUR);
    // Here the value is a text and not a link, so the reader creates a source from it.
    EXPECT_EQ(second.value, u"Parish register");
    TSourceCit *inlineCit = ReadSourceCitation(context);
    person->AddSourceCit(inlineCit);
    TSource *src = inlineCit->source();
    ASSERT_TRUE(src);
    EXPECT_EQ(src->title, QStringList({"Parish register", "1850-1870!"}));
    EXPECT_EQ(src->Abbr, u"Parish register (copy)");
    // Created sources get numbered identifiers. The citation linked to S1 takes no number, so the
    // third citation is given number 2.
    EXPECT_EQ(tree->SOURces.IDhashTable->GetPointer("INLINESOURCE1"), src);
    ASSERT_TRUE(src->xrec && src->xrec->HASHmultimedias);
    EXPECT_EQ(src->xrec->HASHmultimedias->value(0)->ptr(), tree->Multimedias.at(0));
    EXPECT_EQ(tree->Multimedias.at(0)->filename, u"a.jpg");
    // With a source of its own, the note and the unknown line go to that source instead of the
    // citation.
    ASSERT_EQ(src->NotesCount(), 2);
    EXPECT_EQ(src->Note(0)->Text, QStringList({"about the source"}));
    EXPECT_EQ(src->Note(1)->Text, QStringList({"_XYZ other"}));
    EXPECT_EQ(inlineCit->role, scrHUSB);

    seek(tagSOUR);
    TSourceCit *third = ReadSourceCitation(context);
    person->AddSourceCit(third);
    EXPECT_EQ(tree->SOURces.IDhashTable->GetPointer("INLINESOURCE2"), third->source());
    EXPECT_EQ(next().tagCode, tagTRLR);

    const QStringList log = logLines();
    EXPECT_EQ(log, QStringList({
                       "Line #11:ADDR-Tag unknown: ADR4 dropped",
                       "Line #13:ADDR-Tag unknown: NOTE dropped too",
                       "Line #17:CHANge Tag unknown: NOTE changed",
                       "Line #34:SOURce Citation Tag unknown: _XYZ unknown",
                       "Line #36:SOURce Citation-Tag unknown: STAT x",
                       "Line #45:SOURce Tag unknown: _XYZ other",
                   }));
}

TEST_F(SubstructureTest, LongPageIsContinued)
{
    // The writer continues a page longer than a line with CONC.
    open("1 SOUR @S1@\n2 PAGE first par\n3 CONC t and the rest\n2 QUAY 2\n0 TRLR\n");
    auto *person = new TIndividual;
    TSourceCit *cit = ReadSourceCitation(context);
    person->AddSourceCit(cit);
    // CONC joins without a space, so "first par" and "t and the rest" make one word at the seam.
    // The QUAY line behind it must still be read as part of the citation.
    EXPECT_EQ(cit->page, u"first part and the rest");
    EXPECT_EQ(cit->Quality, 2);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SubstructureTest, CitationNoteOfProSAhnReplacesTheTitle)
{
    openFixture(QStringLiteral("header-pro-s-ahn.ged"));
    TSource *importSource = nullptr;
    // The header has to be read first, because what it says decides how the notes of the citations
    // below are treated.
    ReadGEDCOMHeader(context, importSource);
    auto *person = new TIndividual;
    seek(tagSOUR);
    TSourceCit *one = ReadSourceCitation(context);
    person->AddSourceCit(one);
    EXPECT_EQ(one->source()->title, QStringList({"Kirchenbuch Hamm 1820-1850"}));
    // The note has become the title and is not kept a second time.
    EXPECT_EQ(one->source()->NotesCount(), 0);
    next();
    TSourceCit *two = ReadSourceCitation(context);
    person->AddSourceCit(two);
    EXPECT_EQ(two->source()->title, QStringList({"Taufregister", "Band 2"}));
    ASSERT_EQ(two->source()->NotesCount(), 1);
    EXPECT_EQ(two->source()->Note(0)->Text, QStringList({"Bemerkung"}));
}

TEST(SubstructureValues, DateTime)
{
    // 14:05:33 is 50733 seconds, about 0.587 of a day.
    EXPECT_DOUBLE_EQ(ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009 14:05:33")),
                     dateTime(2009, 5, 12, 14, 5, 33));
    EXPECT_DOUBLE_EQ(ParseGEDCOMDateTime(QStringLiteral("12 MAY 2009")), dateTime(2009, 5, 12));
    EXPECT_EQ(ParseGEDCOMDateTime(QString()), 0);
}

TEST(SubstructureValues, Coordinates)
{
    // S, W and a minus sign give negative degrees, and comma and point both serve as decimal sign.
    // A blank text gives -1000, which no real coordinate has, while "x" gives 0. Digits run on
    // across other characters, so 53 and 30 become 5330, and 8.1.2 comes out as 8 + 0.1 + 0.2.
    const struct {
        const char16_t *text;
        double degrees;
    } cases[] = {
        {u"N53.5", 53.5}, {u"S12,25", -12.25},  {u"-7.1", -7.1},   {u"53.5", 53.5},
        {u"", -1000},     {u"   ", -1000},      {u"w7.25", -7.25}, {u"N 53\u00b0 30'", 5330},
        {u"E8.1.2", 8.3}, {u"+0.000001", 1e-6}, {u"x", 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_NEAR(ParseGEDCOMCoordinate(text), c.degrees, 1e-12) << text.toStdString();
    }
    // The first letter stands for negative values, the second for the others, zero included. The
    // number itself is written without sign and here with eight decimals, so ...56789 ends in
    // ...5679.
    EXPECT_EQ(FormatGEDCOMCoordinate(u'S', u'N', 0), u"N0");
    EXPECT_EQ(FormatGEDCOMCoordinate(u'W', u'E', -7.25), u"W7.25");
    EXPECT_EQ(FormatGEDCOMCoordinate(u'S', u'N', 53.123456789012), u"N53.12345679");
    // Text and value survive a round trip for the precision GEDCOM files carry.
    for (const double v : {51.507222, -0.1275, 89.999999})
        EXPECT_NEAR(ParseGEDCOMCoordinate(FormatGEDCOMCoordinate(u'S', u'N', v)), v, 1e-9);
}

TEST(SubstructureValues, Decimals)
{
    // The whole text must be a finite number with a point, blanks around it aside. Otherwise the
    // result is 0, also for "nan" and for 1e999, which overflows, so a caller cannot tell a bad
    // text from a real zero.
    const struct {
        const char16_t *text;
        double value;
    } cases[] = {{u"1.5", 1.5}, {u" 2.25 ", 2.25}, {u"+3", 3},   {u"-0.5", -0.5},
                 {u"1,5", 0},   {u"abc", 0},       {u"", 0},     {u"1e3", 1000},
                 {u"nan", 0},   {u"1.5x", 0},      {u"1e999", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseGEDCOMDecimal(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(SubstructureValues, EventCodesAndMediaTypes)
{
    // Tags and long names must match completely: BIRTH is known, but BIRTHDAY and CHRIS are not
    // taken for a longer or shortened form.
    const struct {
        const char *tag;
        TEventCode code;
    } events[] = {{"BIRTH", evBIRT},    {"BIRT", evBIRT},  {"BIRTHDAY", evNONE},
                  {"MARRIAGE", evMARR}, {"TITLE", evTITL}, {"FIRST_COMMUNION", evFCOM},
                  {"CHRIS", evNONE},    {"NOTE", evNONE},  {"", evNONE},
                  {"SLGS", evSLGS},     {"EVENT", evEVEN}};
    for (const auto &e : events)
        EXPECT_EQ(EventCodeFromTagOrAlias(e.tag), e.code) << e.tag;
    EXPECT_EQ(SourceMediaTypeFromText(QStringLiteral("BOOK")), smtBook);
    EXPECT_EQ(SourceMediaTypeFromText(QStringLiteral("TOMBSTONE")), smtTombstone);
    // The case matters here: BOOK is known, book is not.
    EXPECT_EQ(SourceMediaTypeFromText(QStringLiteral("book")), smtUnknown);
    EXPECT_EQ(SourceMediaTypeFromText(QString()), smtUnknown);
}

TEST_F(SubstructureTest, RecordUIDs)
{
    TGedUID uid;
    // Sixteen different bytes: 3, 20 and so on up to 241, then 258, which the cast wraps to 2.
    for (int i = 0; i < 16; ++i)
        uid[i] = quint8(i * 17 + 3);
    const QByteArray hex = UIDToHex(uid); // 32 digits and the checksum
    // Dashes do not count towards the length: this has 35 characters, but 32 digits and no
    // checksum. A checksum of 0000 is accepted below, whereas FFFF is refused.
    const QString dashed = QString::fromLatin1(hex.left(8) + "-" + hex.mid(8, 8) + "-" +
                                               hex.mid(16, 8) + "-" + hex.mid(24, 8));
    const QString wrongSum = QString::fromLatin1(hex.left(32) + "FFFF");
    const struct {
        QString value;
        bool added;
        QString log;
    } cases[] = {
        {dashed, true, {}},
        {QString::fromLatin1(hex).toLower(), true, {}},
        {QString::fromLatin1(hex.left(32) + "0000"), true, {}},
        {wrongSum, false,
         "UID checksum failure - ignored _UID " + QString::fromLatin1(hex.left(32))},
        {QStringLiteral("12G4"), false,
         QStringLiteral("UID contains an invalid character G - ignored _UID 12")},
        {QStringLiteral("1234"), false,
         QStringLiteral("UID must have 32 or 36 characters - ignored _UID 1234")},
        {QStringLiteral("  "), false, QStringLiteral("UID is empty - ignored _UID ")},
    };
    // Gives the log a current line, hence the "Line #1:" in front of each message.
    open("0 @N1@ NOTE x\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        auto *note = new TNote;
        // Emptying the bytes is not enough: the position must go back to 0 as well, or the next
        // message would be written at the old offset.
        logBuffer.buffer().clear();
        logBuffer.seek(0);
        ReadGEDCOMUID(context, note, c.value);
        EXPECT_EQ(note->UIDCount(), c.added ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(note->GetUID(0), uid);
        }
        EXPECT_EQ(logLines(), c.log.isEmpty() ? QStringList() : QStringList({"Line #1:" + c.log}));
        delete note;
    }
    EXPECT_EQ(questions, 0);
}

} // namespace

namespace
{

// Every reader stops at the end of the file, wherever a structure is cut off.
TEST_F(SubstructureTest, StructuresCutOffByTheEndOfTheFile)
{
    ExceptionsToNotes = 1;
    QFile f(zolt::test::fixture(QStringLiteral("gedcom/header-tags.ged")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray header = f.readAll();
    header.truncate(header.indexOf("0 @I1@"));
    // Each text begins with the line its reader expects to be current. Results the caller owns are
    // deleted, and deleting a source pointer that stayed null does nothing.
    const struct {
        QByteArray text;
        std::function<void(TGedReadContext &)> read;
    } readers[] = {
        {header,
         [](TGedReadContext &c) {
             TSource *src = nullptr;
             ReadGEDCOMHeader(c, src);
             delete src;
         }},
        {"0 @N1@ NOTE a\n1 CONT b\n1 SOUR @S1@\n2 PAGE 1\n2 _X y\n3 _Z z\n1 CHAN\n2 DATE 1 JAN "
         "2000\n",
         [](TGedReadContext &c) { ReadGEDCOMNote(c); }},
        {"1 OBJE\n2 FILE a.jpg\n2 CHAN\n3 DATE 1 JAN 2000\n2 _X y\n",
         [](TGedReadContext &c) { ReadGEDCOMObject(c); }},
        {"1 SOUR Title\n2 CONT more\n2 NOTE n\n3 CONT m\n2 OBJE\n3 FILE x\n2 _X\n3 _Y\n",
         [](TGedReadContext &c) { delete ReadSourceCitation(c); }},
        {"1 ADDR a\n2 CONT b\n2 ADR4 c\n3 CONT d\n",
         [](TGedReadContext &c) { delete ReadGEDCOMAddress(c); }},
    };
    for (const auto &r : readers) {
        const QList<QByteArray> lines = r.text.split('\n');
        // Tries each length from the first line on. The texts end with a line break, so the last
        // piece of the split is empty: four lines give five rounds, the fourth without the final
        // break and the fifth with it.
        for (qsizetype n = 1; n <= lines.size(); ++n) {
            QByteArray text = lines.mid(0, n).join('\n');
            SCOPED_TRACE(text.toStdString());
            open(text);
            r.read(context);
            // None of the texts has a trailer, yet next must deliver one at the end, as loops like
            // seek depend on it to stop.
            EXPECT_EQ(next().tagCode, tagTRLR);
            newRead();
        }
    }
}

} // namespace
