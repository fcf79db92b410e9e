/*
 * Runs the GEDCOM header reader on literal text, fixtures and public sample files and checks what
 * it leaves behind in the tree, the read context and the import source. A test first opens its
 * input, then calls readHeader, which reads the header and hands back the line after it; that line
 * shows where the reader stopped and how later text is decoded. Messages for lines the reader
 * could not place are compared through logLines. Tree and importSource live as long as the test,
 * so tests that loop over inputs reset the fields that an earlier header could have filled.
 */
#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileHeader.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesAge.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesSource.h"
#include "platform/Clock.h"

#include "ReaderTestSupport.h"

using zolt::test::ReaderTest;

namespace
{

// Gives a serial date: whole days from the calendar date plus the time as a fraction of 86400
// seconds. For 10:30 that is (10 * 3600 + 30 * 60) / 86400 = 37800 / 86400 = 0.4375. Without a
// time the fraction is 0, which is what a header with a date alone must give.
double dateTime(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return zolt::dateToSerial(QDate(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Turns a tag table into "tag=label" strings in the order of its items, so one comparison covers
// tags, labels and order.
QStringList tagsOf(const TSchemaTags &tags)
{
    QStringList out;
    for (const auto &item : tags.items)
        out.append(QString::fromLatin1(item.first) + u'=' + item.second.taglabel);
    return out;
}

class HeaderTest : public ReaderTest
{
public:
    void TearDown() override
    {
        // This setting is global and one test changes it; left set, it would alter which program
        // names later tests recognise.
        OnlineServiceSourceID.clear();
        // The reader makes this object but the test owns it. It is still null when the header had
        // no source data, and deleting null does nothing.
        delete importSource;
        ReaderTest::TearDown();
    }

    // Reads the header of the current read and answers the line after it.
    const TGEDCOMLine &readHeader()
    {
        ReadGEDCOMHeader(context, importSource);
        return next();
    }

    TSource *importSource = nullptr;
};

TEST_F(HeaderTest, EveryHeaderTagLandsInItsField)
{
    ExceptionsToNotes = 1; // nothing of the header becomes a note all the same
    openFixture(QStringLiteral("header-tags.ged"));
    const TGEDCOMLine &after = readHeader();
    // The header must end exactly before the first record: one line too many or too few read would
    // show up here.
    EXPECT_EQ(after.tagCode, tagINDI);
    EXPECT_EQ(after.value, u"@I1@");

    const TGedSourceInfo &si = tree->GEDSource;
    EXPECT_EQ(si.Software, u"ZOLT");
    EXPECT_EQ(si.Version, u"1.2");
    EXPECT_EQ(si.internal, u"ZOLT-1.2");
    // The company text is a single string that keeps its line break as CR LF, while the address
    // below is a list with one entry per line.
    EXPECT_EQ(si.CorpInfo, u"Quor Software\r\nSecond line");
    // ASSERT rather than EXPECT, because the next checks go through this pointer.
    ASSERT_TRUE(si.Corpaddr);
    EXPECT_EQ(si.Corpaddr->postal, QStringList({"Main street 1", "Town", "Germany"}));
    EXPECT_EQ(si.Corpaddr->phones, QStringList({"0123 456", "0123 458"}));
    EXPECT_EQ(si.Corpaddr->eMail, QStringList({"info@example.org"}));
    EXPECT_EQ(si.Corpaddr->fax, QStringList({"0123 457"}));
    EXPECT_EQ(si.Corpaddr->WebURL, QStringList({"www.example.org"}));

    ASSERT_TRUE(importSource);
    // The date of the source data has no field of its own in these checks; it is expected as a
    // second entry of the title.
    EXPECT_EQ(importSource->title, QStringList({"Parish records", "1 JAN 1990"}));
    EXPECT_EQ(importSource->PublicationFacts,
              QStringList({"Copyright 1990 by the parish", "All rights reserved"}));

    EXPECT_DOUBLE_EQ(tree->FileCreationDate, dateTime(2009, 5, 12, 10, 30));
    EXPECT_EQ(tree->IDSubmitter, "@U1@");
    EXPECT_EQ(tree->IDMergeSubmitter, "@U2@");
    // Add returns the entry an id already has, so equal pointers mean that the header entered the
    // home person under "I7", without the @ signs.
    EXPECT_EQ(tree->HASHhomeIndividual, tree->INDIviduals.IDhashTable->Add("I7", 0));
    EXPECT_EQ(context.encoding, TCharacterSet::ANSI); // CHAR ANSEL, then "Char ANSI"

    ASSERT_EQ(tree->Notes.Count(), 1); // the text note; the empty one is gone
    EXPECT_EQ(tree->Notes.at(0)->Text, QStringList({"A note about the file", "second line"}));
    // No record refers to a note of the header, hence a usage of 0.
    EXPECT_EQ(tree->Notes.at(0)->data.usage, 0);

    EXPECT_EQ(tagsOf(context.IndiSchemaTags), QStringList({"_MYFACT=_MYFACT"}));
    EXPECT_EQ(tagsOf(context.FamSchemaTags), QStringList({"_FAMFACT=_FAMFACT"}));

    // The number in the prefix is the line's place in the file. A tag without a value still gets
    // the separating blank, as after _OTHER.
    EXPECT_EQ(logLines(), QStringList({
                              "Line #23:unknown tag in HEAD : _TIMEZONE GMT+1",
                              "Line #28:unknown tag in HEAD : _NAVI @I8@",
                              "Line #34:unknown tag in HEAD : TYPE PART",
                              "Line #39:HEAD: CONC tag not supported in this context: CONC stray",
                              "Line #53:unknown tag in SCHEMA : _OTHER ",
                              "Line #55:unknown tag in HEAD : _UNKNOWN x",
                              "Line #57:unknown tag in HEAD : UNKNOWN x",
                          }));
    EXPECT_EQ(context.SkippedLineCount, 2); // the lines below _OTHER and _UNKNOWN
    // Unknown header lines are logged without asking the user whether to keep them.
    EXPECT_EQ(questions, 0);
}

TEST_F(HeaderTest, MisplacedLinesAreLogged)
{
    open("0 HEAD\n"
         "1 _NAVM 2\n"
         "1 _NAVI @I9@\n"
         "1 CONT stray\n"
         "1 GEDC\n"
         "2 DATE 1 JAN 2000\n"
         "3 TIME 10:00\n"
         "1 ADDR Elsewhere\n"
         "1 COPR Level one\n"
         "2 CONT no source\n"
         "0 TRLR\n");
    readHeader();
    EXPECT_EQ(tree->HASHhomeIndividual, tree->INDIviduals.IDhashTable->Add("I9", 0));
    // An address outside CORP serves when there is no company address.
    ASSERT_TRUE(tree->GEDSource.Corpaddr);
    EXPECT_EQ(tree->GEDSource.Corpaddr->postal, QStringList({"Elsewhere"}));
    // A COPR directly below HEAD must not create an import source.
    EXPECT_EQ(importSource, nullptr);
    // The DATE below GEDC must not be taken for the creation date of the file.
    EXPECT_EQ(tree->FileCreationDate, 0);
    EXPECT_EQ(
        logLines(),
        QStringList({"Line #4:HEAD: CONT tag not supported in this context: CONT stray",
                     "Line #6:HEAD: DATE tag not supported in this context: DATE 1 JAN 2000"}));
}

TEST_F(HeaderTest, CharacterSetOfTheRestOfTheFile)
{
    // Upper and lower case matter for one name: ASCII gives ASCII but ascii gives ANSI. A name
    // that is not recognised, such as Latin1, ends as ANSI too. The blank in IBM PC and the hyphen
    // in UTF-8 make no difference.
    const struct {
        const char *charLine;
        TCharacterSet expected;
    } cases[] = {
        {"1 CHAR ANSEL", TCharacterSet::ANSEL}, {"1 CHAR IBM PC", TCharacterSet::DOS},
        {"1 CHAR IBMPC", TCharacterSet::DOS},   {"1 CHAR ascii", TCharacterSet::ANSI},
        {"1 CHAR ASCII", TCharacterSet::ASCII}, {"1 CHAR Macintosh", TCharacterSet::MACRoman},
        {"1 CHAR utf8", TCharacterSet::UTF8},   {"1 CHAR UTF-8", TCharacterSet::UTF8},
        {"1 CHAR Latin1", TCharacterSet::ANSI},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charLine);
        // In ANSEL E2 is the combining acute before its letter, in ANSI an a circumflex.
        open(QByteArray("0 HEAD\n") + c.charLine +
             "\n0 NAME Jos\xe2"
             "e\n");
        // The NAME line lies behind the header, so its value shows that the new character set
        // applies from there on.
        const TGEDCOMLine &after = readHeader();
        EXPECT_EQ(context.encoding, c.expected);
        if (c.expected == TCharacterSet::ANSEL) {
            // The string is split before the last letter because e is a hex digit and would
            // otherwise become part of the \xe2 escape.
            EXPECT_EQ(after.value, AnselToUnicode(QByteArrayView("Jos\xe2"
                                                                 "e")));
        }
        if (c.expected == TCharacterSet::ANSI) {
            EXPECT_EQ(after.value, u"Jos\u00e2e");
        }
    }
    // The last table row left the encoding at ANSI. A bare number in VERS must do no harm, and a
    // VERS that names the set must count even below a CHAR value that says nothing.
    open("0 HEAD\n1 CHAR MACINTOSH\n2 VERS 1\n1 CHAR X\n2 VERS MacOS Roman\n0 TRLR\n");
    readHeader();
    EXPECT_EQ(context.encoding, TCharacterSet::MACRoman);
}

TEST_F(HeaderTest, UTF16FileKeepsItsDecoding)
{
    // The CHAR line claims ANSI, but had the header been decoded that way, the two-byte text after
    // it would become unreadable. What was detected on opening must win.
    const QString text = QStringLiteral("0 HEAD\r\n1 CHAR ANSI\r\n1 SOUR X\r\n0 @I1@ INDI\r\n");
    for (const bool highFirst : {false, true}) {
        QByteArray bytes;
        for (const QChar c : text) {
            // Splits each UTF-16 unit into two bytes: the character 0 is U+0030 and gives hi 00
            // and lo 30. No byte order mark is added in front.
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            // The explicit length of 1 is needed because one of the bytes is zero, which would end
            // a C string.
            bytes += highFirst ? QByteArray{&hi, 1} + QByteArray{&lo, 1}
                               : QByteArray{&lo, 1} + QByteArray{&hi, 1};
        }
        open(bytes);
        // Taken before the header is read, since the CHAR line is what could change it.
        const TCharacterSet detected = context.encoding;
        const TGEDCOMLine &after = readHeader();
        EXPECT_EQ(context.encoding, detected);
        EXPECT_EQ(tree->GEDSource.Software, u"X");
        EXPECT_EQ(after.value, u"@I1@");
    }
}

// One fixture per dialect of another program that the header recognises.
TEST_F(HeaderTest, DialectsOfOtherPrograms)
{
    // The internal name is mostly program and version joined by a hyphen. Two rows differ:
    // header-ftw has no version in it, and header-ftm keeps a longer text from which program and
    // version are taken.
    const struct {
        const char *file;
        const char *internal;
        const char *software;
        const char *version;
        TCharacterSet encoding;
    } cases[] = {
        {"header-ahnenforscher.ged", "Ahnenforscher-2000", "Ahnenforscher", "2000",
         TCharacterSet::ANSI},
        {"header-ahnenwin.ged", "AHNENWIN-4.0", "AHNENWIN", "4.0", TCharacterSet::ANSI},
        {"header-ftm.ged", "FTM-Family Tree Maker (16.0.350)", "Family Tree Maker", "16.0.350",
         TCharacterSet::ANSI},
        {"header-ftw.ged", "FTW", "FTW", "5.0", TCharacterSet::ANSEL},
        {"header-familiendatei.ged", "Familiendatei-V1.0", "Familiendatei", "V1.0",
         TCharacterSet::ANSI},
        {"header-genmaster.ged", "GEN-Master-3.0", "GEN-Master", "3.0", TCharacterSet::ANSI},
        {"header-gesw2010.ged", "GESW2010-10.2", "GESW2010", "10.2", TCharacterSet::UTF8},
        {"header-gesw.ged", "GESW-8", "GESW", "8", TCharacterSet::ANSI},
        {"header-pro-gen.ged", "PRO-GEN-3.21", "PRO-GEN", "3.21", TCharacterSet::DOS},
        {"header-pro-s-ahn.ged", "Pro-S-Ahn-5", "Pro-S-Ahn", "5", TCharacterSet::ANSI},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // The cases share one tree. Clearing these fields keeps a value of the previous file from
        // passing as the result of this one.
        tree->GEDSource.internal.clear();
        tree->FileCreationDate = 0;
        openFixture(QString::fromLatin1(c.file));
        const TGEDCOMLine &after = readHeader();
        EXPECT_EQ(tree->GEDSource.internal, QString::fromLatin1(c.internal));
        EXPECT_EQ(tree->GEDSource.Software, QString::fromLatin1(c.software));
        EXPECT_EQ(tree->GEDSource.Version, QString::fromLatin1(c.version));
        EXPECT_EQ(context.encoding, c.encoding);
        // The line after this header arrives whole in tag, still as bytes, so it is decoded here
        // with the encoding that the header left. Byte E4 is the a umlaut in ANSI.
        if (QByteArray(c.file) == "header-ahnenforscher.ged") {
            // CHAR ANSEL of this program means ANSI.
            EXPECT_EQ(DecodeGEDCOMText(context.encoding, after.tag), u"NOTE M\u00e4rz");
        }
        if (QByteArray(c.file) == "header-ahnenwin.ged") {
            EXPECT_DOUBLE_EQ(tree->FileCreationDate, dateTime(2008, 12, 24));
        }
    }
}

TEST_F(HeaderTest, CustomTagsRegisteredByTheWritingProgram)
{
    // Makes the program name of the EXAMPLE-SERVICE row a known one; TearDown clears it again.
    OnlineServiceSourceID = QStringLiteral("EXAMPLE-SERVICE");
    // indi and fam are the numbers of tags registered for persons and families, probe is a person
    // tag to look up and label its text. The first row is recognised by NAME, not by SOUR. The
    // last one shows that a known name followed by more text does not match.
    const struct {
        const char *lines;
        int indi;
        int fam;
        const char *probe;
        const char *label;
    } cases[] = {
        {"1 SOUR X\n2 NAME MacFamilyTree\n", 2, 0, "MISE", "Military Service"},
        {"1 SOUR FTW\n", 8, 2, "_ELEC", "Election"},
        {"1 SOUR FTM\n", 7, 0, "_WEIG", "Weight"},
        {"1 SOUR EasyTree\n", 5, 1, "HONO", "Honoration"},
        {"1 SOUR Reunion\n", 1, 1, "CITN", "Citizen"},
        {"1 SOUR EXAMPLE-SERVICE\n", 1, 0, "_MILT", "Military Service"},
        {"1 SOUR MYHERITAGE\n", 1, 0, "_MEDICAL", "Medical Information"},
        {"1 SOUR GEN-Master\n", 0, 0, nullptr, nullptr},
        {"1 SOUR FTW-other\n", 0, 0, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        // A read of its own for each row keeps the counts apart: the last two rows expect none,
        // directly after a row that registered one.
        newRead();
        open(QByteArray("0 HEAD\n") + c.lines + "0 TRLR\n");
        readHeader();
        EXPECT_EQ(context.IndiSchemaTags.Count(), c.indi);
        EXPECT_EQ(context.FamSchemaTags.Count(), c.fam);
        if (c.probe) {
            const TSchemaTag *t = context.IndiSchemaTags.Find(c.probe);
            // Find answers null for a tag that was not registered, so the test stops here instead
            // of reading the label through it.
            ASSERT_TRUE(t);
            EXPECT_EQ(t->taglabel, QString::fromLatin1(c.label));
        }
    }
    // GEN-Master names no character set itself: ANSI, until a CHAR line decides.
    open("0 HEAD\n1 SOUR GEN-Master\n0 TRLR\n");
    readHeader();
    EXPECT_EQ(context.encoding, TCharacterSet::ANSI);
    open("0 HEAD\n1 SOUR GEN-Master\n1 CHAR UTF-8\n0 TRLR\n");
    readHeader();
    EXPECT_EQ(context.encoding, TCharacterSet::UTF8);
}

TEST_F(HeaderTest, CommaInPublisherSplitsCompanyAndAddress)
{
    // The text is cut at the comma, which is dropped; the blank after it stays, so the address
    // begins with a blank.
    open("0 HEAD\n1 SOUR X\n2 PUBR Acme Ltd, 5 High Street\n0 TRLR\n");
    readHeader();
    EXPECT_EQ(tree->GEDSource.CorpInfo, u"Acme Ltd");
    ASSERT_TRUE(tree->GEDSource.Corpaddr);
    EXPECT_EQ(tree->GEDSource.Corpaddr->postal, QStringList({" 5 High Street"}));
}

// Real headers of public files, read on their own.
TEST_F(HeaderTest, RealHeaders)
{
    openSample(QStringLiteral("samples/pres2020.ged"));
    EXPECT_EQ(readHeader().value, u"@SUBM@");
    EXPECT_EQ(tree->GEDSource.Software, u"FTM");
    EXPECT_EQ(tree->GEDSource.Version, u"24.0.1.1252");
    EXPECT_EQ(tree->GEDSource.internal, u"FTM-24.0.1.1252");
    EXPECT_EQ(tree->GEDSource.CorpInfo, u"The Software MacKiev Company");
    ASSERT_TRUE(tree->GEDSource.Corpaddr);
    // A comma inside an address line splits nothing; Boston and its postal code stay one entry.
    EXPECT_EQ(tree->GEDSource.Corpaddr->postal,
              QStringList({"30 Union Wharf", "Boston, MA 02109"}));
    EXPECT_EQ(tree->GEDSource.Corpaddr->phones, QStringList({"(617) 227-6681"}));
    EXPECT_DOUBLE_EQ(tree->FileCreationDate, dateTime(2020, 7, 6));
    EXPECT_EQ(tree->IDSubmitter, "@SUBM@");
    EXPECT_EQ(context.encoding, TCharacterSet::UTF8);
    // The same number as for this program name in CustomTagsRegisteredByTheWritingProgram.
    EXPECT_EQ(context.IndiSchemaTags.Count(), 7);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(HeaderTest, RealHeaderWithEmptyProgramName)
{
    openSample(QStringLiteral("samples/Queen.ged"));
    EXPECT_EQ(readHeader().tag, "_PUBLISH");
    EXPECT_EQ(tree->GEDSource.Software, u"");
    EXPECT_EQ(tree->GEDSource.Version, u"8.0.0.8367");
    // With an empty program name the hyphen is still put before the version.
    EXPECT_EQ(tree->GEDSource.internal, u"-8.0.0.8367");
    EXPECT_DOUBLE_EQ(tree->FileCreationDate, dateTime(2017, 6, 17, 12, 2, 31));
    EXPECT_EQ(tree->IDSubmitter, "@U1@");
    EXPECT_EQ(context.encoding, TCharacterSet::UTF8);
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 2);
    // Compared by their ends, so the check does not depend on the line numbers in the sample.
    EXPECT_TRUE(log[0].endsWith(u"unknown tag in HEAD : _TIMEZONE GMT+9.5"));
    EXPECT_TRUE(log[1].endsWith(u"unknown tag in HEAD : _UID 59447DB5937471EA9548CA06F608A2FA"));
}

TEST_F(HeaderTest, RealTortureHeaders)
{
    // Both files must give the same result. They are read into one tree, so the first lines of the
    // loop undo what the previous file left.
    for (const char *name : {"torture/TGC55C.ged", "torture/TGC55CLF.ged"}) {
        SCOPED_TRACE(name);
        // The comma operator deletes the old address first and then yields the null that is
        // assigned.
        tree->GEDSource.Corpaddr = (delete tree->GEDSource.Corpaddr, nullptr);
        tree->IDSubmitter.clear();
        // The member is null before the object is deleted, so TearDown cannot delete it again, and
        // a source found later comes from this file.
        delete std::exchange(importSource, nullptr);
        logBuffer.buffer().clear();
        // Clearing the data does not move the buffer's position; without the seek the next message
        // would be written behind a gap.
        logBuffer.seek(0);
        // Notes of the previous file stay in the tree, so the check below counts from here.
        const int notesBefore = tree->Notes.Count();

        openSample(QString::fromLatin1(name));
        const TGEDCOMLine &after = readHeader();
        EXPECT_EQ(after.value, u"@SUBMISSION@");
        const TGedSourceInfo &si = tree->GEDSource;
        EXPECT_EQ(si.Software, u"GEDitCOM");
        EXPECT_EQ(si.internal, u"GEDitCOM-2.9.4");
        EXPECT_EQ(si.CorpInfo, u"RSAC Software");
        ASSERT_TRUE(si.Corpaddr);
        // The full address lines come first, then the single parts such as town, state and code,
        // though they repeat the same text.
        EXPECT_EQ(si.Corpaddr->postal,
                  QStringList({"7108 South Pine Cone Street", "Salt Lake City, UT 84121", "USA",
                               "RSAC Software", "Salt Lake City", "UT", "84121"}));
        EXPECT_EQ(si.Corpaddr->phones.size(), 3);
        ASSERT_TRUE(importSource);
        EXPECT_EQ(importSource->title, QStringList({"Name of source data", "1 JAN 1998"}));
        EXPECT_EQ(importSource->PublicationFacts, QStringList({"Copyright of source data"}));
        EXPECT_EQ(tree->IDSubmitter, "@SUBMITTER@");
        EXPECT_DOUBLE_EQ(tree->FileCreationDate, dateTime(1998, 1, 1, 13, 57, 24));
        EXPECT_EQ(context.encoding, TCharacterSet::ANSEL);
        ASSERT_EQ(tree->Notes.Count(), notesBefore + 1);
        const QStringList &text = tree->Notes.last()->Text;
        EXPECT_TRUE(text.first().startsWith(u"This file demonstrates all tags"));
        EXPECT_TRUE(text.last().startsWith(u"You can download the GEDCOM 5.5 specs"));
        EXPECT_TRUE(text.last().endsWith(u"55gctoc.htm>."));
        const QStringList log = logLines();
        // The size is asserted first because the next lines index into the list.
        ASSERT_EQ(log.size(), 2);
        EXPECT_TRUE(log[0].endsWith(u"unknown tag in HEAD : _HME @PERSON1@"));
        EXPECT_TRUE(log[1].endsWith(u"unknown tag in HEAD : PLAC "));
    }
}

} // namespace
