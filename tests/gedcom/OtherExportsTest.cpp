// What other programs write comes back from the first save, value by value: each case
// is a shape of another program's export, read in every answer to the unknown-data
// question and saved once; every value of the input must stand in the save (as read,
// in the model's own lines or in a note), no person may go into another, and where
// the program knows what the shape means the save must say it so.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"

#include "common/EnglishTexts.h"
#include "common/TestData.h"
#include "gedcom/DecodedLines.h"
#include "gedcom/UnknownDataAnswers.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <iterator>

using namespace zolt::test;

namespace
{

struct TLine {
    int level;
    QString tag;
    QString value;
};

// The lines of a GEDCOM file with CONC values joined, as bytes, to the line they
// continue, then decoded (UTF-8, or Latin-1 for the bytes of another set).
QList<TLine> joinedLines(const QByteArray &text, bool utf8 = true)
{
    // A no-break space of an 8-bit set parts a line's head as a blank does.
    static const QRegularExpression line(u"^\\s*(\\d+)[\\s\\xA0]+(@[^@]*@[\\s\\xA0]+)?([^\\s\\xA0]*)[\\s\\xA0]?(.*)$"_qs);
    static const QRegularExpression record(u"0 @[^@]+@ [A-Z]"_qs);
    struct TRaw {
        int level;
        QString tag;
        QByteArray value;
    };
    QList<TRaw> raws;
    for (const QByteArray &raw : text.split('\n')) {
        QByteArray bytes = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (bytes.trimmed().isEmpty()) continue;
        // A byte-order mark, a no-break space or a stray byte before a line's level is
        // no part of it.
        qsizetype junk = 0;
        while (junk < bytes.size() && junk < 4 && quint8(bytes[junk]) >= 0x80)
            ++junk;
        if (junk > 0 && line.match(QString::fromLatin1(bytes.mid(junk))).hasMatch())
            bytes.remove(0, junk);
        // The head as Latin-1, so that the value's bytes keep their places.
        const QRegularExpressionMatch m = line.match(QString::fromLatin1(bytes));
        if (!m.hasMatch()) {
            // A record line after stray bytes is counted as a record; any other line
            // without a level is a value of its own.
            if (!record.match(QString::fromLatin1(bytes)).hasMatch())
                raws.append({10, QString(), bytes.trimmed()});
            continue;
        }
        const QString tag = m.captured(3);
        const QByteArray value = bytes.mid(m.capturedStart(4));
        if (tag == u"CONC" && !raws.isEmpty()) {
            raws.last().value += value;
            continue;
        }
        raws.append({m.captured(1).toInt(), tag, value});
    }
    QList<TLine> out;
    for (const TRaw &r : raws)
        out.append({r.level, r.tag, utf8 ? QString::fromUtf8(r.value) : QString::fromLatin1(r.value)});
    return out;
}

// A value as compared: the slashes of a name as blanks, blanks run together, any case.
QString comparable(QString value)
{
    value.replace(u'/', u' ');
    return value.simplified().toCaseFolded();
}

// The values of a line at path (tags joined by dots) in the form the writer gives
// them: equal input and saved values are one value.
QStringList savedForm(const QString &path, QString value)
{
    // Given names are listed with blanks or commas; a name's underscores are blanks.
    if (path.endsWith(u"NAME") || path.endsWith(u"NAME.GIVN")) value.replace(u'_', u' ');
    if (path.endsWith(u"NAME.GIVN")) value.replace(u',', u' ');
    // A UID goes without dashes and with check digits.
    if (path.endsWith(u"._UID") || path == u"_UID") value = value.remove(u'-').trimmed().left(32);
    // An age has its units as letters and no blanks (a bare number, years, stands in
    // the same number with its unit).
    if (path.endsWith(u".AGE")) {
        value = value.simplified().toUpper().remove(u' ').remove(u'+');
        // German units: "45 Jahre + 3 Mon." is "45y 3m".
        static const QRegularExpression years(u"JAHRE?"_qs), months(u"MONATE?|MON\\."_qs),
            days(u"TAGE?"_qs);
        value.replace(years, u"Y"_qs).replace(months, u"M"_qs).replace(days, u"D"_qs);
        static const QRegularExpression unitWord(u"(\\d)([YMD])[A-Z]*[.,]?"_qs);
        value.replace(unitWord, u"\\1\\2"_qs);
        // No years are no part of an age: "0y 2m" is "2m".
        static const QRegularExpression noYears(u"^([<>]?)0Y(?=\\d)"_qs);
        value.replace(noYears, u"\\1"_qs);
    }
    // A media format is named by its usual file extension.
    if (path.endsWith(u".FORM") && value.trimmed().compare(u"JPEG", Qt::CaseInsensitive) == 0)
        value = u"JPG"_qs;
    // A coordinate is a number: "E1.0" is "E1", "W8,25" is "W8.25".
    if (path.endsWith(u".LATI") || path.endsWith(u".LONG")) {
        value.replace(u',', u'.');
        static const QRegularExpression zeros(u"(\\.\\d*?)0+\\s*$"_qs);
        value.replace(zeros, u"\\1"_qs);
        if (value.endsWith(u'.')) value.chop(1);
    }
    // Coordinates in one MAP line ("52.5N 13.4E") go in its LATI and LONG lines.
    if (path.endsWith(u"MAP")) {
        static const QRegularExpression both(u"^\\s*([\\d.]+)([NS])\\s+([\\d.]+)([EW])\\s*$"_qs,
                                             QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch m = both.match(value); m.hasMatch())
            return {m.captured(2) + m.captured(1), m.captured(4) + m.captured(3)};
    }
    // A file path's doubled backslashes are one (the first stays, for a network path).
    if (path.endsWith(u".FILE") && value.size() > 1)
        value = value.left(1) + value.mid(1).replace(u"\\\\"_qs, u"\\"_qs);
    // A UID in a text (a link to a person in a task's text) is made anew for records
    // without one: its digits are no value of the input.
    if (!path.endsWith(u"_UID")) {
        static const QRegularExpression uid(u"(?<=UID)[0-9A-Fa-f]{32,}"_qs);
        value.remove(uid);
    }
    // An event a source records, or that a citation names, goes by its tag.
    if (path.endsWith(u"SOUR.DATA.EVEN") || path.endsWith(u"SOUR.EVEN")) {
        static const QHash<QString, QString> tags = {
            {u"MARRIAGE"_qs, u"MARR"_qs}, {u"BIRTH"_qs, u"BIRT"_qs},     {u"DEATH"_qs, u"DEAT"_qs},
            {u"BURIAL"_qs, u"BURI"_qs},   {u"BAPTISM"_qs, u"BAPM"_qs},   {u"CHRISTENING"_qs, u"CHR"_qs}};
        value = tags.value(value.trimmed().toUpper(), value);
    }
    // The events a source records go one EVEN line each.
    if (path.endsWith(u"SOUR.DATA.EVEN")) return value.split(u',');
    // A name's kind written before it ("a.k.a. Jo /Roth/") is its TYPE.
    if (path == u"INDI.NAME") {
        static const QRegularExpression kind(u"^(a\\.k\\.a\\.|marr\\.|VARIATION) "_qs);
        value.remove(kind);
    }
    // A person's media line names the medium's kind in a first word that is no part of
    // the path ("PHOTO Bild C:\a.jpg"), as its tag does: the file stands in the save.
    if (path == u"INDI.PHOTO" || path == u"INDI.AUDIO" || path == u"INDI.DOC") {
        static const QRegularExpression kindWord(
            u"^\\s*(?![A-Za-z]:)[^\\s\\\\/]+\\s+(?=\\S)"_qs);
        value.remove(kindWord);
    }
    // A person's note that holds one program's line of a further name ("\t1  NAME
    // VARIATION Anne /Roth/") is that name, of that kind.
    if (path == u"INDI.NOTE") {
        static const QRegularExpression nameLine(
            u"^\\t1  NAME (VARIATION|marr\\.|a\\.k\\.a\\.)"_qs);
        value.remove(nameLine);
    }
    // A person's note of labelled register facts (one program's way to write them) gives
    // the person's surname, events, their dates and places, and sources and
    // repositories: each fact stands in the save without its label, a place apart
    // from what it is the place of.
    if (path == u"INDI.NOTE") {
        static const QRegularExpression labels(
            u"\\s(Geburtsname|Registriernummer (Geburtsurkunde|Taufurkunde|Sterbeurkunde|Kommunion|"
            "Konfirmation)|Grabnr\\.|Todesursache|Kommunion|Konfirmation): |  in  "_qs);
        if (value.contains(labels)) return value.split(labels, Qt::SkipEmptyParts);
    }
    return {value};
}
// A value of the input with the tags of the lines above it ("INDI.BIRT.DATE").
struct TInputValue {
    QString path;
    QString value; // comparable
};

// A value the program may rightly leave out of the save, and why.
struct TRewrite {
    const char *why;
    std::function<bool(const TInputValue &)> applies;
};

const QList<TRewrite> &firstSaveRewrites()
{
    static const QList<TRewrite> rewrites = {
        // The header describes the file that is written: the program, its date, the
        // character set, the GEDCOM version and the file name are the save's own.
        {"header lines the writer makes anew",
         [](const TInputValue &v) { return v.path.startsWith(u"HEAD.") && !v.path.startsWith(u"HEAD.NOTE"); }},
        // An association as godfather (godmother) is the christening's godparent; the
        // godparent's sex tells which.
        {"a godparent's role word as the christening's godparent",
         [](const TInputValue &v) {
             static const QStringList words = {u"godfather"_qs, u"pate"_qs, u"taufpate"_qs, u"taufpatin"_qs};
             return v.path == u"INDI.ASSO.RELA" && words.contains(v.value);
         }},
        // Other programs' marriage states, in words or as their codes, are the
        // family's status; words of no known state stand in the save.
        {"another program's marriage state as the family's status",
         [](const TInputValue &v) {
             static const QRegularExpression codes(u"^FAM\\.(_VWMAST|UTYP|_MARR)$"_qs);
             static const QRegularExpression words(u"^FAM\\.(_MSTAT|_STAT)$"_qs);
             static const QStringList known = {
                 u"0"_qs, u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"verheiratet (2)"_qs, u"married"_qs,
                 u"unmarried"_qs, u"befreundet (3)"_qs, u"in eheähnlicher gemeinschaft (1)"_qs,
                 u"not married"_qs, u"never married"_qs, u"divorced"_qs, u"uncertain"_qs};
             return codes.match(v.path).hasMatch() ||
                    (words.match(v.path).hasMatch() && known.contains(v.value));
         }},
        // A marriage said not to have been, or a divorce said not to have been, is the
        // family's status.
        {"a marriage or divorce that was not, as the family's status",
         [](const TInputValue &v) {
             return (v.path.startsWith(u"FAM.MARR") && v.value == u"not married") ||
                    (v.path == u"FAM.DIV" && v.value == u"n");
         }},
        // Coordinates in degrees, minutes and seconds or as a grid locator are the
        // place's coordinates (the test of a locator that is none is a row of the table
        // of other programs' shapes).
        {"coordinates of other forms as the place's",
         [](const TInputValue &v) {
             static const QRegularExpression parts(u"\\._(LAD|LAM|LAS|LOD|LOM|LOS|MAIDENHEAD)$"_qs);
             static const QRegularExpression locator(u"^[a-r]{2}\\d\\d([a-x]{2})?$"_qs);
             const QRegularExpressionMatch m = parts.match(v.path);
             return m.hasMatch() && (m.captured(1) != u"MAIDENHEAD" || locator.match(v.value).hasMatch());
         }},
        // Another program's status codes of a date are its qualifiers ("c" about, "?"
        // estimated, "!" exact ...).
        {"a date's status code as its qualifier",
         [](const TInputValue &v) {
             static const QStringList codes = {u"c"_qs, u"n"_qs, u"v"_qs, u"?"_qs, u"r"_qs, u"!"_qs};
             return v.path.endsWith(u".DATE.STAT") && codes.contains(v.value);
         }},
        // An association's TYPE INDI says what its link says: it links a person.
        {"an association's record type",
         [](const TInputValue &v) { return v.path.endsWith(u".ASSO.TYPE") && v.value == u"indi"; }},
        // A quality code of a source or of an event (not of a citation) goes back in
        // words ("3": secured information from primary source).
        {"a source's or an event's quality code in words",
         [](const TInputValue &v) {
             static const QRegularExpression quality(u"^(SOUR|(INDI|FAM)\\.[A-Z_]+)\\.QUAY$"_qs);
             static const QRegularExpression code(u"^[0-3]$"_qs);
             return quality.match(v.path).hasMatch() && code.match(v.value).hasMatch();
         }},
        // A note's privacy mark is the note's own mark ("~" before its text).
        {"a note's privacy mark as the note's",
         [](const TInputValue &v) { return v.path == u"NOTE._PRIV" && v.value == u"y"; }},
        // A task's state, priority and progress in other programs' words are the task's
        // own progress and priority.
        {"a task's state in words as its progress and priority",
         [](const TInputValue &v) {
             static const QRegularExpression task(u"^TASK\\.(STAT|PRIO|PRIORITY|PRTY|COMPLETE|PROGRESS)$"_qs);
             return task.match(v.path).hasMatch();
         }},
        // A given name's type "RUF" marks the call name, which the name holds as such.
        {"a call name's type as the name's call name",
         [](const TInputValue &v) {
             return v.path == u"INDI.NAME.GIVN.TYPE" && v.value == u"ruf";
         }},
        // An empty markup value ("<DESC></DESC>") says nothing.
        {"markup without text",
         [](const TInputValue &v) {
             static const QRegularExpression markup(u"^<([a-z]+)>< \\1>$"_qs);
             return markup.match(v.value).hasMatch();
         }},
    };
    return rewrites;
}

const char *rewriteOf(const TInputValue &v)
{
    for (const TRewrite &r : firstSaveRewrites())
        if (r.applies(v)) return r.why;
    return nullptr;
}

// The comparable values of a file's lines with their tag paths; pointers and lines
// without a value hold none.
QList<TInputValue> valuesOf(const QString &path)
{
    // "@@" (read as "@") links nothing.
    static const QRegularExpression pointer(u"^@([^@]+@)?$"_qs);
    QList<TInputValue> values;
    QStringList stack;
    const QList<TDecodedLine> lines = DecodedGEDCOMLines(path, true);
    // A file without records ("hello, world!") is no GEDCOM file: it holds no values.
    if (std::none_of(lines.cbegin(), lines.cend(), [](const TDecodedLine &l) { return l.level == 0; }))
        return {};
    // A person's surname at birth (SURB) becomes the surname, the NAME's surname a married
    // name; second given names (SECG, below the person or the NAME) join the NAME's given
    // names. The parts of the person's first NAME then stand in the save apart.
    qsizetype firstName = -1; // in values, of the current record
    QString firstNameText;
    for (const TDecodedLine &l : lines) {
        const int level = std::min<int>(l.level, int(stack.size()));
        stack.resize(level);
        stack.append(l.tag.toUpper());
        if (level == 0) firstName = -1;
        if (pointer.match(l.value.trimmed()).hasMatch()) continue;
        const QString at = stack.join(u'.');
        static const QStringList nameChanges = {u"INDI.SURB"_qs, u"INDI.SECG"_qs,
                                                u"INDI.NAME.SURB"_qs, u"INDI.NAME.SECG"_qs};
        if (firstName >= 0 && nameChanges.contains(at)) {
            const QStringList parts = firstNameText.split(u'/');
            values.removeAt(std::exchange(firstName, -2));
            for (const QString &part : parts)
                if (QString v = comparable(part); !v.isEmpty())
                    values.append({u"INDI.NAME"_qs, std::move(v)});
        }
        const qsizetype before = values.size();
        const QStringList forms = savedForm(at, l.value);
        for (const QString &form : forms)
            if (QString v = comparable(form); !v.isEmpty()) values.append({at, std::move(v)});
        if (at == u"INDI.NAME" && firstName == -1 && values.size() == before + 1) {
            firstName = before;
            firstNameText = forms.first();
        }
    }
    return values;
}

// How often needle stands in haystack, the occurrences not overlapping.
qsizetype occurrences(const QString &haystack, const QString &needle)
{
    qsizetype n = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size()))
        ++n;
    return n;
}

class OtherExportsTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        zolt::Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        zolt::Clock::setSource({});
        SetConfirmYesNoHandler({});
        UnlockGEDCOMFile();
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // The text of the first save of body (header and trailer added unless it has one).
    QString firstSave(const QByteArray &body)
    {
        return firstSaveOfFile((body.startsWith("0 HEAD") ? body : "0 HEAD\n1 CHAR UTF-8\n" + body) +
                               "\n0 TRLR\n");
    }

    // The same of a whole file's bytes.
    QString firstSaveOfFile(const QByteArray &bytes)
    {
        const QString in = dir.filePath(u"in.ged"_qs);
        QFile f(in);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return firstSaveOfPath(in);
    }

    // The same of the file at path; the save stays in out.ged of dir.
    QString firstSaveOfPath(const QString &path)
    {
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        QString error;
        EXPECT_TRUE(ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, &error))
            << error.toStdString();
        QFile log(tree->LOGfilename);
        importLog = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        const QString out = dir.filePath(u"out.ged"_qs);
        WriteGEDCOMFile(*tree, out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        QFile o(out);
        EXPECT_TRUE(o.open(QIODevice::ReadOnly));
        return QString::fromUtf8(o.readAll());
    }

    EnglishTexts english;
    QTemporaryDir dir;
    QString importLog; // of the last read
};

struct TShape {
    const char *name;
    QByteArray body;
    int persons; // INDI records the save must hold
    // Lines the save must hold where unknown data is kept as read ("never", "ask,
    // No"), for what the program reads as its own.
    QStringList lines;
    // What the import log must name, in every answer: what the program does not read
    // as its own.
    QStringList logged = {};
};

QStringList inputFiles()
{
    QStringList names;
    for (const QString &root : {QStringLiteral(ZOLT_TESTDATA_DIR), fixture(u"gedcom"_qs)}) {
        QDirIterator it(root, {u"*.ged"_qs, u"*.GED"_qs}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next();
    }
    names.sort();
    return names;
}

} // namespace

TEST_F(OtherExportsTest, FirstSaveKeepsEveryValue)
{
    const TShape shapes[] = {
        {"married names as surnames and as names",
         "0 @I1@ INDI\n1 NAME Mary /Jones/\n1 _MARNM /Smith/\n1 _MARNM Mary /Brown/\n"
         "1 NAME Ann /X/\n2 _MARNM Y",
         1,
         {u"2 _MARNM Smith"_qs, u"1 NAME Mary /Brown/"_qs, u"2 GIVN Mary"_qs, u"2 SURN Brown"_qs}},
        {"married names with name parts, citations, notes and dates below them",
         "0 @I1@ INDI\n1 NAME Mary /Jones/\n1 _MARNM Mary /Weber/\n2 GIVN Mary\n2 SURN Weber\n"
         "2 NPFX Mrs\n2 SOUR @S1@\n3 PAGE 4\n2 NOTE Second marriage\n2 DATE 1930\n0 @S1@ SOUR\n1 TITL T",
         1,
         {u"1 NAME Mrs Mary /Weber/"_qs, u"2 NPFX Mrs"_qs, u"2 TYPE married"_qs, u"2 DATE 1930"_qs,
          u"3 PAGE 4"_qs, u"2 NOTE @N1@"_qs},
         {u"DATE 1930"_qs}},
        {"media types and file names as link values",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE photos/anna.jpg\n1 OBJE\n2 FILE b.jpg\n3 FORM jpg\n"
         "4 TYPE photo\n0 @M1@ OBJE\n1 FILE c.png\n2 FORM png\n3 TYPE tombstone",
         1,
         {u"1 FILE photos/anna.jpg"_qs, u"3 TYPE photo"_qs, u"3 TYPE tombstone"_qs},
         {u"TYPE photo"_qs, u"TYPE tombstone"_qs}},
        {"UTF-8 characters cut by CONC lines",
         "0 @N1@ NOTE Z\xC3\n1 CONC \xBCrich \xE6\x9D\n1 CONC \xB1\xE4\xBA\xAC\n0 @I1@ INDI\n"
         "1 NAME A /M\xC3\n2 CONC \xBCller/\n1 BIRT\n2 PLAC K\xC3\n3 CONC \xB6ln\n1 NOTE @N1@\n"
         "1 TITL Dr\xC3\n2 CONC \xA9",
         1,
         {u"2 PLAC K\u00F6ln"_qs, u"1 NAME A /M\u00FCller/"_qs}},
        {"ANSEL diacritics before a CONC line",
         "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Hans /M\xE8\n2 CONC uller/\n1 NOTE Z\xE8\n"
         "2 CONC urich\n1 BIRT\n2 PLAC K\xE8\n3 CONC oln",
         1,
         {u"1 NAME Hans /M\u00FCller/"_qs, u"2 PLAC K\u00F6ln"_qs}},
        {"ANSEL diacritics at the end of values, before CONT lines and before blanks",
         "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Hans /Roth/\n1 TITL Dr\xE2\n1 BIRT\n"
         "2 PLAC K\xE8\n3 CONT x\n1 NOTE Br\xE8\n2 CONT und\xE0\n2 CONT Z\xE8 y\n"
         "1 OCCU Smith\xE8\xE2\n2 TYPE t\xE8\n0 @S1@ SOUR\n1 TITL Book\xE1",
         1,
         {u"1 TITL Dr\u00B4"_qs, u"2 PLAC K\u00A8"_qs, u"1 CONT und\u0309"_qs, u"1 CONT Z\u00A8y"_qs,
          u"1 OCCU Smith\u0308\u0301"_qs, u"2 TYPE t\u00A8"_qs, u"1 TITL Book`"_qs}},
        {"associations and attendees by name",
         "0 @I1@ INDI\n1 NAME A /B/\n1 ASSO Karl Roth\n2 RELA Godfather\n2 NOTE Kind\n1 BIRT\n"
         "2 ASSO Anna Roth\n3 RELA Witness\n3 NOTE Seen",
         1,
         {u"1 ASSO Karl Roth"_qs, u"2 RELA Godfather"_qs, u"2 ASSO Anna Roth"_qs,
          u"3 RELA Witness"_qs},
         {u"ASSO Karl Roth"_qs, u"ASSO Anna Roth"_qs}},
        {"godparents by pointer",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _GODP @I2@\n1 BAPM\n2 _GODP @I2@\n0 @I2@ INDI\n"
         "1 NAME C /D/",
         2,
         {u"1 BAPM"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA GODPARENT"_qs}},
        {"godparents by name, with their roles",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 DATE 1901\n2 _GODP Eva Roth\n3 RELA Godmother\n"
         "1 _GODP Karl Roth\n2 RELA Godfather\n2 NOTE The uncle\n1 _GODF Fritz\n2 CONT Bauer",
         1,
         {u"0 @N1@ NOTE Godfather/Godmother: Eva Roth (Godmother)"_qs,
          u"0 @N2@ NOTE Godfather/Godmother: Karl Roth (Godfather)"_qs, u"0 @N3@ NOTE The uncle"_qs,
          u"0 @N4@ NOTE Godfather: Fritz"_qs, u"1 CONT Bauer"_qs}},
        {"married names below a name, with lines below them",
         "0 @I1@ INDI\n1 NAME Ann /X/\n2 _MARNM Y\n3 _X y\n3 DATE 1900\n2 GIVN Ann\n1 NAME Bea /Z/\n"
         "2 _MARNM /W/\n3 SOUR @S1@\n4 PAGE 5\n3 NOTE Wed\n0 @S1@ SOUR\n1 TITL B",
         1,
         {u"2 _MARNM Y"_qs, u"3 _X y"_qs, u"3 DATE 1900"_qs, u"2 _MARNM W"_qs, u"3 SOUR @S1@"_qs,
          u"4 PAGE 5"_qs, u"3 NOTE Wed"_qs}},
        {"godparents by name with other programs' lines below them",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHR\n2 DATE 1901\n2 _GODP Ida Roth\n3 RELA Godmother\n3 _X x\n"
         "2 _DEP Max Roth\n3 _W w\n1 _GODP Karl Roth\n2 RELA Godfather\n2 _X y\n"
         "3 _Y z\n1 _GODP Eva Roth\n2 RELA Godmother\n2 NOTE The aunt",
         1,
         {u"2 _GODP Ida Roth"_qs, u"3 RELA Godmother"_qs, u"3 _X x"_qs, u"2 _DEP Max Roth"_qs, u"3 _W w"_qs,
          u"1 _GODP Karl Roth"_qs, u"2 RELA Godfather"_qs, u"2 _X y"_qs, u"3 _Y z"_qs,
          u"0 @N1@ NOTE Godfather/Godmother: Eva Roth (Godmother)"_qs, u"0 @N2@ NOTE The aunt"_qs},
         {u"INDI Tag unknown: _GODP Karl Roth"_qs}},
        {"files joined with a byte-order mark, stray bytes before records",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE 1900\n\xEF\xBB\xBF" "0 @I2@ INDI\n"
         "1 NAME C /D/\n1 BIRT\n2 DATE 1901\n\xC2\xA0" "0 @I3@ INDI\n1 NAME E /F/\n"
         "x0 @I4@ INDI\n1 NAME G /H/",
         4,
         {u"0 @I2@ INDI"_qs, u"0 @I3@ INDI"_qs, u"0 @I4@ INDI"_qs},
         {u"3 NUL, control or stray bytes dropped: INDI @I2@"_qs,
          u"2 NUL, control or stray bytes dropped: INDI @I3@"_qs,
          u"1 NUL, control or stray bytes dropped: INDI @I4@"_qs}},
        {"files joined with a byte-order mark, stray bytes before lines within records",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME C /D/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n\xEF\xBB\xBF" "1 HUSB @I1@\n\xC2\xA0 1 WIFE @I2@\n1 MARR\n\x81" "2 DATE 1901\n"
         "\xEF\xBB\xBF" "2 _X y\n1 NOTE a\nb 2 CONT c",
         2,
         {u"1 HUSB @I1@"_qs, u"1 WIFE @I2@"_qs, u"2 DATE 1901"_qs, u"2 _X y"_qs},
         {u"3 NUL, control or stray bytes dropped: HUSB @I1@"_qs,
          u"3 NUL, control or stray bytes dropped: WIFE @I2@"_qs,
          u"1 NUL, control or stray bytes dropped: DATE 1901"_qs}},
        {"an ANSI file's no-break spaces in the heads of a person's and a family's lines",
         "0 HEAD\n1 CHAR ANSI\n0\xA0@I1@\xA0INDI\n1 NAME\xA0" "A /B/\n1 FAMS @F1@\n1 BIRT\n2\xA0" "DATE 1901\n"
         "0 @F1@ FAM\n1\xA0HUSB\xA0@I1@",
         1,
         {u"0 @I1@ INDI"_qs, u"1 NAME A /B/"_qs, u"2 DATE 1901"_qs, u"1 HUSB @I1@"_qs}},
        {"lines of other programs longer than a line, and a tag longer than a line",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XYZ " + QByteArray("word ").repeated(60) + "END\n1 _" +
             QByteArray(300, 'X') + " Fischer\n2 _SUB " + QByteArray(260, 'y') + "\n1 BIRT\n2 " + QByteArray(300, 'P'),
         1,
         {u"2 "_qs + QString(300, u'P')}},
        {"postal codes going on in CONC lines",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 POST 28\n3 CONC 195\n1 BIRT\n2 PLAC Kiel\n3 POST 24\n4 CONC 103\n"
         "1 DEAT\n2 PLAC @P3@\n3 POST 20\n4 CONC 095",
         1,
         {u"3 POST 28195"_qs, u"1 POST 24103"_qs, u"3 POST 20095"_qs}},
        {"tags that begin with a known event's tag, with values",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OCCUX Smith\n1 EVENX Ev\n2 CONC en\n1 RESIX Town\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 MARRX civil\n1 DIVX court",
         1,
         {u"1 OCCUX Smith"_qs, u"1 EVENX Even"_qs, u"1 RESIX Town"_qs, u"1 MARRX civil"_qs, u"1 DIVX court"_qs}},
        {"ids with blanks",
         "0 @I 1@ INDI\n1 NAME A /B/\n1 FAMS @F 1@\n0 @F 1@ FAM\n1 HUSB @I 1@",
         1,
         {u"1 FAMS @F1@"_qs, u"1 HUSB @I1@"_qs}},
        {"address lines that repeat in another case",
         "0 @R1@ REPO\n1 NAME Lib\n1 ADDR Paris\n2 CONT 1 Rue X\n2 CONT PARIS",
         0,
         {u"2 CONT PARIS"_qs}},
        {"address lines equal to a part of the address",
         "0 @R1@ REPO\n1 NAME Lib\n1 ADDR Ulm\n2 POST 89\n2 CONT 89\n0 @I1@ INDI\n1 NAME A /B/\n"
         "1 FAMS @F1@\n1 RESI\n2 ADDR Kiel\n3 CITY Hafen\n3 CONT hafen\n3 CONT Kiel\n0 @F1@ FAM\n"
         "1 HUSB @I1@\n1 MARR\n2 ADDR Rom\n3 CTRY Italia\n3 CONT ITALIA",
         1,
         {u"2 CONT 89"_qs, u"2 POST 89"_qs, u"3 CONT hafen"_qs, u"3 CONT Kiel"_qs, u"3 CONT ITALIA"_qs}},
        {"lines without a level below unknown lines",
         "0 @I1@ INDI\n1 NAME C /D/\n1 _XYZ\n2 _ABC v\nQQ junk\n3 PLAC x",
         1,
         {u"3 CONT QQ junk"_qs},
         {u"INDI Tag unknown: _XYZ"_qs}}, // the lines below go with it
        {"lines without a level right below unknown lines, with lines below them",
         "0 @I1@ INDI\n1 NAME C /D/\n1 FAMS @F1@\n1 _XYZ foo\nX DATE 1900\n2 PLAC Town\n1 BIRT\n"
         "2 DATE 1901\n0 @F1@ FAM\n1 HUSB @I1@\n1 _XYZ bar\nY DATE 1920\n2 PLAC Kiel\n"
         "Z TYPE t\n3 NOTE n\n2 TYPE u\n1 MARR\n2 DATE 1921",
         1,
         {u"1 _XYZ foo"_qs, u"2 CONT X DATE 1900"_qs, u"3 PLAC Town"_qs, u"1 _XYZ bar"_qs,
          u"2 CONT Y DATE 1920"_qs, u"3 PLAC Kiel"_qs, u"4 CONT Z TYPE t"_qs, u"4 NOTE n"_qs,
          u"3 TYPE u"_qs},
         {u"INDI Tag unknown: _XYZ foo"_qs, u"FAM Tag unknown: _XYZ bar"_qs}},
        {"values of events under their own tags going on in CONC and CONT lines",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FACT Fisher\n2 CONC man\n2 TYPE Trade\n1 EMPL Mill\n"
         "2 CONT Kiel\n1 _HEIM Ba\n2 CONC sel\n1 _XE Hof\n2 CONC gut\n"
         "2 DATE 1900\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CLAW Stadt\n2 CONC amt\n",
         1,
         {u"1 FACT Fisherman"_qs, u"1 EMPL Mill Kiel"_qs, u"1 _HEIM Basel"_qs, u"1 _XE Hofgut"_qs,
          u"1 CLAW Stadtamt"_qs}},
        {"event ids of other forms, times of event dates, place types",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _UID 1234ABCD\n2 DATE 1 JAN 1900\n3 TIME 10:00\n"
         "2 PLAC Berlin\n0 @L1@ _LOC\n1 NAME Berlin\n1 MAP\n2 LATI N52.5\n2 LONG E13.4\n"
         "1 TYPE DEGREE",
         1,
         {u"2 _UID 1234ABCD"_qs, u"3 TIME 10:00"_qs, u"1 TYPE DEGREE"_qs},
         {u"_UID 1234ABCD"_qs, u"TIME 10:00"_qs, u"TYPE DEGREE"_qs}},
        {"coordinates, postal codes and place links of events without a place",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 DATE 1900\n3 MAP\n4 LATI N50.1\n4 LONG E7.2\n"
         "1 DEAT\n2 POST 999\n1 BIRT\n2 DATE 1901\n3 _LOC @L9@\n4 _X below the link\n1 BURI\n"
         "2 _LOC @L8@\n2 POST 333",
         1,
         {u"4 LATI N50.1"_qs, u"3 POST 999"_qs, u"3 _LOC @L9@"_qs, u"4 _X below the link"_qs,
          u"3 POST 333"_qs},
         {u"unknown tag in EVENT:  MAP"_qs, u"place facts of an event without a place: POST 999"_qs,
          u"place facts of an event whose place link names no place: POST 333"_qs}},
        {"place links that name no place",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _MAIDENHEAD\n2 PLAC @P3@\n2 POST 28195\n1 BURI\n2 PLAC @P5@\n"
         "3 MAP\n4 LATI N5\n1 PLAC @P6@\n1 CREM\n2 PLAC\n3 _LOC @L8@",
         1,
         {u"2 PLAC @P3@"_qs, u"3 POST 28195"_qs, u"2 PLAC @P5@"_qs, u"4 LATI N5"_qs, u"2 PLAC @P6@"_qs,
          u"3 _LOC @L8@"_qs},
         {u"place link kept as read PLAC @P3@"_qs, u"place link kept as read PLAC @P6@"_qs,
          u"place link kept as read _LOC @L8@"_qs}},
        {"place links an event does not take as its place",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC @P4@\n2 _LOC @L7@\n1 CHR\n2 PLAC Kiel\n"
         "3 _LOC @L9@\n1 EMIG\n2 PLAC @P1@\n0 @P1@ INDI\n1 NAME C /D/",
         2,
         {u"2 PLAC @P4@"_qs, u"2 _LOC @L7@"_qs, u"2 _LOC @L9@"_qs, u"2 PLAC @I2@"_qs},
         {u"further place link kept as read _LOC @L7@"_qs, u"place link kept as read _LOC @L9@"_qs}},
        {"further places of events, by name and by link, with lines below them",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 BIRT\n2 PLAC Berlin\n2 PLAC Potsdam\n3 MAP\n"
         "4 LATI N52.4\n1 DEAT\n2 PLAC @P1@\n2 _LOC @P2@\n3 NOTE Other town\n3 MAP\n4 LATI N5\n"
         "1 BURI\n2 PLAC Kiel\n2 PLAC @P2@\n3 _X y\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 PLAC Rom\n"
         "3 _LOC @P1@\n2 PLAC Pisa\n2 _LOC @P2@\n0 @P1@ _LOC\n1 NAME Kiel\n0 @P2@ _LOC\n1 NAME Ulm",
         1,
         {u"2 PLAC Potsdam"_qs, u"4 LATI N52.4"_qs, u"2 _LOC @L2@"_qs, u"3 NOTE Other town"_qs,
          u"4 LATI N5"_qs, u"2 PLAC @L2@"_qs, u"3 _X y"_qs, u"2 PLAC Pisa"_qs},
         {u"further place of the event: PLAC Potsdam"_qs, u"further place link kept as read _LOC @P2@"_qs,
          u"further place link kept as read PLAC @P2@"_qs, u"further place of the event: PLAC Pisa"_qs}},
        {"a child linked twice, the repeat with relations of its own",
         "0 @I1@ INDI\n1 NAME A /B/\n0 @F1@ FAM\n1 CHIL @I1@\n2 _FREL B\n1 CHIL @I1@\n2 _MREL B\n"
         "2 _FREL Natural\n2 PEDI adopted",
         1,
         {u"2 _MREL B"_qs, u"2 _FREL Natural"_qs, u"2 PEDI adopted"_qs}},
        {"event fields below lines of one value",
         "0 @I1@ INDI\n1 NAME A /B/\n1 ADDR 1 Main St\n2 FAX 555\n3 DATE 1 JAN 1900\n2 PHON 123\n"
         "3 CITY Kiel\n1 BIRT\n2 DATE 1850\n3 PLAC Pisa\n2 CAUS Fever\n3 DATE 2 FEB 1851\n"
         "2 EMAIL a@b.de\n3 PLAC Rome\n1 PHON 77\n2 PLAC Ulm",
         1,
         {u"2 DATE 1850"_qs, u"3 PLAC Pisa"_qs, u"2 CAUS Fever"_qs, u"3 DATE 2 FEB 1851"_qs,
          u"3 PLAC Rome"_qs},
         {u"DATE 1 JAN 1900"_qs, u"CITY Kiel"_qs, u"DATE 2 FEB 1851"_qs, u"PLAC Rome"_qs,
          u"PLAC Ulm"_qs}},
        {"attendees given by a pointer with text after it",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _WTN @I4@x\n3 RELA Witness\n2 _SHAR Karl Roth\n"
         "1 _GODP @I4@y\n0 @I4@ INDI\n1 NAME C /D/",
         2,
         {u"2 _WTN @@I4@x"_qs, u"3 RELA Witness"_qs, u"2 _SHAR Karl Roth"_qs}},
        {"titled entries with lines of other tags",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _DIVERSES\n2 TITL Lehre\n3 CONC nde\n2 DATE 1900\n2 TITL Abitur",
         1,
         {u"2 TYPE Lehrende"_qs, u"2 TYPE Abitur"_qs},
         {u"DATE 1900"_qs}},
        {"lines below a godparent's link and roles below attendees' links",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 _GODP @I2@\n3 DATE 1901\n2 _WTN @I2@\n3 RELA Witness\n"
         "4 CAUS c\n0 @I2@ INDI\n1 NAME C /D/",
         2,
         {u"3 DATE 1901"_qs, u"3 RELA Witness"_qs},
         {u"CAUS c"_qs}},
        {"lines below a person's godparent links",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _GODP @I2@\n2 NOTE The aunt\n2 _X z\n2 RELA Godmother\n"
         "0 @I2@ INDI\n1 NAME C /D/",
         2,
         {u"2 _ASSO @I2@"_qs, u"3 RELA GODPARENT"_qs, u"3 _X z"_qs, u"3 RELA Godmother"_qs},
         {u"_X z"_qs, u"RELA Godmother"_qs}},
        {"godparents before the christening",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _GODP @I2@\n2 RELA Godfather\n1 _GODP Karl Roth\n1 CHR\n"
         "2 DATE 1900\n1 RELA Friend\n2 _X y\n0 @I2@ INDI\n1 NAME C /D/",
         2,
         {u"2 DATE 1900"_qs, u"2 _ASSO @I2@"_qs, u"3 RELA GODPARENT"_qs}},
        {"citations below notes of names and of sources",
         "0 @I1@ INDI\n1 NAME A /B/\n2 NOTE Name note\n3 SOUR @S1@\n4 PAGE 5\n0 @S1@ SOUR\n1 TITL T\n"
         "1 NOTE Source note\n2 SOUR @S1@\n3 PAGE 8\n1 NOTE @N1@\n2 SOUR @S1@\n3 PAGE 9\n"
         "0 @N1@ NOTE Linked",
         1,
         {u"2 PAGE 5"_qs, u"2 PAGE 8"_qs, u"3 PAGE 9"_qs}},
        {"pedigrees and reference numbers the model does not hold",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F1@\n2 PEDI sealing\n2 STAT proven\n1 RIN 5\n1 RIN 6\n"
         "1 PEDI step\n0 @F1@ FAM\n1 CHIL @I1@",
         1,
         {u"2 PEDI sealing"_qs, u"2 STAT proven"_qs, u"1 RIN 6"_qs, u"1 PEDI step"_qs},
         {u"PEDI type not supported. PEDI sealing"_qs, u"only one RIN per individual allowed. RIN 6"_qs}},
        {"other programs' marks of note and media records",
         "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE @N1@\n1 OBJE\n2 FILE a.jpg\n2 _PHOTO_RIN MH:P5\n"
         "0 @N1@ NOTE Text\n1 COLR red\n1 PRIN MH:1\n0 @N2@ NOTE\n1 COLR blue\n"
         "0 @M1@ OBJE\n1 FILE b.jpg\n1 _FILESIZE 1234\n1 _SENS N\n1 _PHOTO_RIN MH:P6",
         1,
         {u"1 COLR red"_qs, u"1 PRIN MH:1"_qs, u"1 COLR blue"_qs, u"1 _FILESIZE 1234"_qs,
          u"1 _SENS N"_qs, u"1 _PHOTO_RIN MH:P6"_qs},
         {u"COLR red"_qs, u"PRIN MH:1"_qs, u"COLR blue"_qs, u"_FILESIZE 1234"_qs, u"_SENS N"_qs}},
        {"records with more than one record number",
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n1 NOTE @N1@\n1 SOUR @S1@\n0 @F1@ FAM\n"
         "1 HUSB @I1@\n1 RIN 17\n1 RIN 18\n0 @N1@ NOTE Text\n1 RIN 27\n1 RIN 28\n0 @S1@ SOUR\n"
         "1 TITL T\n1 RIN 37\n1 RIN 38\n1 REPO @R1@\n0 @R1@ REPO\n1 NAME Lib\n1 RIN 47\n"
         "1 RIN 48\n0 @T1@ _TODO\n1 TITL Ask\n1 RIN MH:5",
         1,
         {u"1 RIN 17"_qs, u"1 RIN 18"_qs, u"1 RIN 27"_qs, u"1 RIN 28"_qs, u"1 RIN 37"_qs,
          u"1 RIN 38"_qs, u"1 RIN 47"_qs, u"1 RIN 48"_qs, u"1 RIN MH:5"_qs},
         {u"RIN 18"_qs, u"RIN 28"_qs, u"RIN 38"_qs, u"RIN 48"_qs, u"RIN MH:5"_qs}},
        {"grid locators of places that are none",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CREM\n2 _MAIDENHEAD ZZ99\n1 DEAT\n2 PLAC Kiel\n"
         "2 _MAIDENHEAD near the church",
         1,
         {u"2 _MAIDENHEAD ZZ99"_qs, u"2 _MAIDENHEAD near the church"_qs},
         {u"_MAIDENHEAD ZZ99"_qs, u"_MAIDENHEAD near the church"_qs}},
        {"a source's facts of one line continued in CONC lines",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SOUR @S1@\n0 @S1@ SOUR\n1 TITL T\n1 REPO\n2 CALN 12\n"
         "3 MEDI microfilm\n4 CONC  reel\n1 EDTN Second\n2 CONC  edition\n1 OWNR Mr\n2 CONC  Owner\n"
         "1 VOL Vol\n2 CONC ume 3\n1 PAGE 1\n2 CONC 7-19\n1 INFT Anna\n2 CONC  Berg",
         1,
         {u"3 MEDI microfilm reel"_qs}},
        {"events with more than one agency",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 AGNC Registry office\n2 SITE St. Mary\n1 BURI\n"
         "2 _SITE Old yard\n2 AGNC Parish",
         1,
         {u"2 AGNC Registry office"_qs, u"2 SITE St. Mary"_qs, u"2 AGNC Old yard"_qs, u"2 AGNC Parish"_qs},
         {u"SITE St. Mary"_qs, u"AGNC Parish"_qs}},
        {"media kinds and types of objects",
         "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE\n2 FILE a.gif\n2 MEDI book\n2 TYPE photo\n"
         "2 _TYPE other\n0 @M1@ OBJE\n1 FILE b.jpg\n1 TYPE scan",
         1,
         {u"1 MEDI book"_qs, u"1 TYPE photo"_qs, u"1 _TYPE other"_qs, u"1 TYPE scan"_qs},
         {u"_TYPE other"_qs, u"TYPE scan"_qs}},
        {"life stories marked as such below events with a type",
         "0 @I1@ INDI\n1 NAME A /B/\n1 EVEN\n2 CONT more\n2 CONC  text\n2 TYPE Lebenslauf\n"
         "1 EVEN School years\n2 TYPE Lebenslauf",
         1,
         {u"2 TYPE Lebenslauf"_qs},
         {u"TYPE Lebenslauf"_qs}},
        {"creation dates of every kind of record, in other programs' forms",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CREA\n2 DATE 1 JAN 2000\n3 TIME 10:11:12\n1 BIRT\n"
         "2 CREA\n3 DATE 2 FEB 2001\n1 NOTE @N1@\n1 SOUR @S1@\n1 OBJE @M1@\n0 @I2@ INDI\n"
         "1 _CREAT 3 MAR 2002 12:00\n0 @I3@ INDI\n1 _CREAT\n2 DATE 4 APR 2003\n3 TIME 01:02\n"
         "2 _X y\n0 @F1@ FAM\n1 HUSB @I1@\n1 CREA\n2 DATE 5 MAY 2004\n1 _CREAT 6 JUN 2005\n"
         "0 @N1@ NOTE Text\n1 CREA\n2 DATE 7 JUL 2006\n0 @S1@ SOUR\n1 TITL T\n1 _CREAT\n"
         "2 DATE 8 AUG 2007\n1 REPO @R1@\n0 @R1@ REPO\n1 NAME Lib\n1 CREA\n2 DATE 9 SEP 2008\n"
         "0 @M1@ OBJE\n1 FILE a.jpg\n1 CREA\n2 DATE 10 OCT 2009\n0 @L1@ _LOC\n1 NAME Kiel\n1 CREA\n"
         "2 DATE 11 NOV 2010\n0 @T1@ _TODO\n1 TITL Ask\n1 _CREAT 12 DEC 2011",
         3,
         {u"2 CREA"_qs, u"3 DATE 2 FEB 2001"_qs, u"3 TIME 10:11:12"_qs, u"1 _CREAT 3 MAR 2002 12:00"_qs,
          u"3 TIME 01:02"_qs, u"2 _X y"_qs, u"2 DATE 5 MAY 2004"_qs, u"1 _CREAT 6 JUN 2005"_qs,
          u"2 DATE 7 JUL 2006"_qs, u"2 DATE 8 AUG 2007"_qs, u"2 DATE 9 SEP 2008"_qs,
          u"2 DATE 10 OCT 2009"_qs, u"2 DATE 11 NOV 2010"_qs, u"1 _CREAT 12 DEC 2011"_qs}},
        {"married names of families without partners or with partners that are not there",
         "0 @F1@ FAM\n1 _NAME Miller\n0 @F2@ FAM\n1 HUSB @I9@\n1 _NAME Smith\n0 @F3@ FAM\n"
         "1 HUSB @I1@\n1 _NAME Brown\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F3@",
         1,
         {u"1 _NAME Miller"_qs, u"1 _NAME Smith"_qs, u"1 NAME /Brown/"_qs}},
        {"automatic checks of tasks whose record is not there or not named",
         "0 @T1@ _TODO\n1 TITL Ask\n1 _AUTO 7\n2 _REC @I9@\n2 _AUTOTEXT 1\n0 @T2@ _TODO\n1 TITL B\n"
         "1 _AUTO 3\n1 _AUTODELETE\n0 @T3@ _TODO\n1 TITL C\n1 _AUTO 5\n2 _REC @I1@\n0 @I1@ INDI\n"
         "1 NAME A /B/",
         1,
         {u"1 _AUTO 7"_qs, u"2 _REC @I9@"_qs, u"2 _AUTOTEXT 1"_qs, u"1 _AUTO 3"_qs, u"1 _AUTODELETE"_qs,
          u"1 _AUTO 5"_qs, u"2 _REC @I1@"_qs},
         {u"automatic check without its record kept as read: _AUTO 7"_qs,
          u"automatic check without its record kept as read: _AUTO 3"_qs}},
        {"children's relations that stand below no child's link",
         "0 @F1@ FAM\n1 _FREL ADOPTED\n1 HUSB @I1@\n2 _MREL foster\n1 CHIL @I2@\n2 _FREL adopted\n"
         "1 PEDI step\n1 _MREL natural\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F1@\n0 @I2@ INDI\n"
         "1 NAME C /B/\n1 FAMC @F1@",
         2,
         {u"1 _FREL ADOPTED"_qs, u"2 _MREL foster"_qs, u"2 _FREL adopted"_qs, u"1 PEDI step"_qs,
          u"1 _MREL natural"_qs},
         {u"_FREL not supported in this context. _FREL ADOPTED"_qs,
          u"PEDI not supported in this context. PEDI step"_qs}},
        {"a family's divorce below its events",
         "0 @F1@ FAM\n1 EVEN Separation\n2 DIV Y\n1 DIV Y\n0 @F2@ FAM\n1 MARR\n2 DATE 1900\n2 DIV Y\n"
         "0 @F3@ FAM\n1 MARR\n2 DIV N",
         0,
         {u"2 DIV Y"_qs, u"1 DIV Y"_qs, u"2 DIV N"_qs}},
        {"unknown lines going on in CONC lines, below records, events and places",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XYZ abc\n2 CONC def\n2 CONT ghi\n2 CONC jkl\n2 _SUB x\n"
         "3 CONC y\n1 DEAT\n2 PLAC Bremen\n3 FORM City\n4 CONC deeper\n2 _Q one\n3 CONC two\n"
         "0 @F1@ FAM\n1 _XYZ mno\n2 CONC pqr",
         1,
         {u"2 CONC def"_qs, u"2 CONC jkl"_qs, u"3 FORM City"_qs, u"4 CONC deeper"_qs, u"3 CONC two"_qs,
          u"2 CONC pqr"_qs},
         {u"FORM City"_qs, u"_Q one"_qs, u"_XYZ mno"_qs}},
        {"notes that hold only a citation",
         "0 @N1@ NOTE\n1 SOUR @S1@\n2 PAGE 3\n0 @S1@ SOUR\n1 TITL Book\n1 NOTE\n2 SOUR @S1@\n3 PAGE 6\n"
         "0 @R1@ REPO\n1 NAME Lib\n1 NOTE\n2 SOUR @S1@\n3 PAGE 4\n0 @I1@ INDI\n1 NAME A /B/\n2 NOTE\n"
         "3 SOUR @S1@\n4 PAGE 7\n1 NOTE\n2 SOUR @S1@\n3 PAGE 5",
         1,
         {u"2 PAGE 3"_qs, u"2 PAGE 4"_qs, u"2 PAGE 5"_qs, u"2 PAGE 6"_qs, u"2 PAGE 7"_qs}},
        {"child status records, used and unused",
         "0 @C1@ CSTA\n1 NAME Pflegekind\n1 _X y\n0 @C2@ CSTA\n1 NAME Unused status\n0 @F1@ FAM\n"
         "1 CHIL @I1@\n2 CSTA @C1@\n0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F1@",
         1,
         {u"0 @C1@ CSTA"_qs, u"1 NAME Pflegekind"_qs, u"1 _X y"_qs, u"0 @C2@ CSTA"_qs,
          u"1 NAME Unused status"_qs, u"2 _FREL FOSTER"_qs}},
        {"child status records of ids that are no small number",
         "0 @C12@ CSTA\n1 NAME Zwilling\n0 @C9@ CSTA\n1 NAME totgeboren\n0 @CS3@ CSTA\n1 NAME Adoptiert\n"
         "0 @C01@ CSTA\n1 NAME Findelkind\n0 @C1@ CSTA\n1 NAME Pflegekind\n0 @F1@ FAM\n1 CHIL @I1@\n"
         "2 CSTA @C12@\n1 CHIL @I2@\n2 CSTA @C9@\n1 CHIL @I3@\n2 CSTA @CS3@\n2 CSTA @C01@\n"
         "0 @I1@ INDI\n1 NAME A /B/\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME C /B/\n1 FAMC @F1@\n"
         "0 @I3@ INDI\n1 NAME D /B/\n1 FAMC @F1@",
         3,
         {u"0 @N1@ NOTE Zwilling"_qs, u"0 @N2@ NOTE totgeboren"_qs, u"0 @N3@ NOTE Findelkind"_qs,
          u"2 _FREL ADOPTED"_qs}},
        {"marriage states in words the program does not know",
         "0 @F1@ FAM\n1 _STAT Verlobt\n2 DATE 1900\n1 _MSTAT separated\n0 @F2@ FAM\n1 UMAR\n"
         "1 _STAT Getrennt\n0 @F3@ FAM\n1 _MARR maybe\n0 @F4@ FAM\n1 DIV Y\n1 _MSTAT 7",
         0,
         {u"1 _STAT Verlobt"_qs, u"2 DATE 1900"_qs, u"1 _MSTAT separated"_qs, u"1 _STAT NOT MARRIED"_qs,
          u"1 _STAT Getrennt"_qs, u"1 _MARR maybe"_qs, u"1 DIV Y"_qs, u"1 _MSTAT 7"_qs},
         {u"_STAT Verlobt"_qs, u"_MSTAT separated"_qs, u"_STAT Getrennt"_qs, u"_MARR maybe"_qs,
          u"_MSTAT 7"_qs}},
        {"marriage states with lines below them",
         "0 @F1@ FAM\n1 _STAT DIVORCED\n2 DATE 1900\n2 SOUR @S1@\n3 PAGE 4\n2 NOTE Court\n0 @F2@ FAM\n"
         "1 _MSTAT married\n2 _X y\n0 @F3@ FAM\n1 UMAR\n2 DATE 1910\n0 @S1@ SOUR\n1 TITL Book",
         0,
         {u"1 _STAT DIVORCED"_qs, u"2 DATE 1900"_qs, u"2 SOUR @S1@"_qs, u"3 PAGE 4"_qs, u"2 NOTE Court"_qs,
          u"1 _MSTAT married"_qs, u"2 _X y"_qs, u"1 UMAR"_qs, u"2 DATE 1910"_qs},
         {u"_STAT DIVORCED"_qs, u"_MSTAT married"_qs, u"UMAR"_qs}},
        {"links to nothing below a change date's time",
         "0 HEAD\n1 CHAR UTF-8\n1 NOTE Head\n0 @F1@ FAM\n1 CHAN\n2 DATE 29 MAR 2016\n"
         "3 TIME 00:16:46\n4 NOTE @N1@\n5 CONT more text",
         0,
         {u"2 NOTE @N1@"_qs, u"3 CONT more text"_qs}},
        {"unknown lines going on in CONT and CONC lines, words cut in two",
         "0 @I1@ INDI\n1 NAME A /B/\n1 _XYZ The word TE\n2 CONC ST is whole\n2 CONT\n"
         "2 CONT after a blank line\n2 _ABC Ham\n3 CONC burg\n3 CONT \n0 @S1@ SOUR\n1 TITL T\n"
         "1 DATA\n2 NOTE A data no\n3 CONC te\n3 CONT next line\n0 @F1@ FAM\n1 HUSB @I1@\n"
         "1 MARR\n2 PLAC Kiel\n3 FORM Ci\n4 CONC ty",
         1,
         {u"2 CONC ST is whole"_qs, u"3 CONC burg"_qs, u"3 CONC te"_qs, u"4 CONC ty"_qs},
         {u"_XYZ The word TE"_qs, u"DATA.NOTE A data no"_qs, u"FORM Ci"_qs}},
        {"a person's media lines of paths with blanks",
         "0 @I1@ INDI\n1 NAME A /B/\n1 PHOTO C:\\My Pictures\\anna.jpg\n1 AUDIO song.wav\n"
         "1 DOC /home/x/letter 1.pdf",
         1,
         {u"1 FILE C:\\My Pictures\\anna.jpg"_qs, u"1 FILE song.wav"_qs,
          u"1 FILE /home/x/letter 1.pdf"_qs}},
        {"further dates of events, citations and recorded events, and further agencies and places",
         "0 @I1@ INDI\n1 NAME A /B/\n1 RESI\n2 FROM 1900\n2 TO 1910\n2 DATE 1905\n1 OCCU Smith\n"
         "2 DATE 1920\n2 DATE 1930\n2 DATE 1920\n1 DEAT\n2 DATE 1950\n3 TIME 10:00\n2 DATE 1951\n"
         "3 TIME 12:00\n1 SOUR @S1@\n2 DATA\n3 DATE 1 MAR 1900\n3 DATE 2 MAR 1900\n0 @S1@ SOUR\n"
         "1 TITL T\n1 ABBR Ab1\n1 ABBR Ab2\n2 CONT more\n1 DATA\n2 AGNC Ag1\n2 AGNC Ag2\n"
         "2 EVEN BIRT\n3 DATE 1800\n3 DATE 1801\n3 PLAC P1\n3 PLAC P2",
         1,
         {u"2 DATE FROM 1900 TO 1910"_qs, u"2 DATE 1905"_qs, u"2 DATE 1920"_qs, u"2 DATE 1930"_qs,
          u"2 DATE 1950"_qs, u"3 TIME 10:00"_qs, u"2 DATE 1951"_qs, u"3 TIME 12:00"_qs,
          u"3 DATE 1 MAR 1900"_qs, u"1 ABBR Ab1"_qs, u"1 ABBR Ab2"_qs, u"2 CONT more"_qs,
          u"2 AGNC Ag1"_qs, u"3 DATE 1800"_qs, u"3 PLAC P1"_qs},
         {u"DATE 1905"_qs, u"DATE 1930"_qs, u"DATE 1951"_qs, u"DATE 2 MAR 1900"_qs, u"ABBR Ab2"_qs,
          u"AGNC Ag2"_qs, u"DATE 1801"_qs, u"PLAC P2"_qs}},
        {"further places, causes, ages, temples and restrictions of events, pages and events of citations",
         "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n2 PLAC Bonn\n3 FORM City\n2 CAUS c1\n"
         "2 CAUS c2\n2 AGE 5\n2 AGE 6\n2 RESN privacy\n2 RESN locked\n1 BAPL\n2 TEMP LOGAN\n"
         "2 TEMP PROVO\n1 FAMS @F1@\n1 SOUR @S1@\n2 PAGE p1\n2 PAGE p2\n2 QUAY 1\n2 QUAY 2\n"
         "2 EVEN BIRT\n2 EVEN DEAT\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 PLAC Kiel\n2 PLAC KIEL\n"
         "2 HUSB\n3 AGE 20\n3 AGE 21\n0 @S1@ SOUR\n1 TITL T",
         1,
         {u"2 PLAC Kiel"_qs, u"2 PLAC Bonn"_qs, u"3 FORM City"_qs, u"2 CAUS c1"_qs, u"2 CAUS c2"_qs,
          u"2 AGE 6"_qs, u"2 RESN privacy"_qs, u"2 RESN locked"_qs, u"2 TEMP LOGAN"_qs,
          u"2 TEMP PROVO"_qs, u"2 PAGE p1"_qs, u"2 PAGE p2"_qs, u"2 QUAY 1"_qs, u"2 QUAY 2"_qs,
          u"2 EVEN BIRT"_qs, u"2 EVEN DEAT"_qs, u"2 PLAC KIEL"_qs, u"3 AGE 20y"_qs},
         {u"PLAC Bonn"_qs, u"CAUS c2"_qs, u"AGE 6"_qs, u"RESN locked"_qs, u"TEMP PROVO"_qs,
          u"PAGE p2"_qs, u"QUAY 2"_qs, u"EVEN DEAT"_qs, u"PLAC KIEL"_qs, u"AGE 21"_qs}},
        {"further sexes, media formats and titles, repository names, postal codes and coordinates",
         "0 @I1@ INDI\n1 NAME A /B/\n1 SEX M\n1 SEX F\n1 SEX m\n1 OBJE\n2 FILE x.jpg\n3 FORM jpg\n"
         "3 FORM png\n3 TITL t1\n3 TITL t2\n0 @M1@ OBJE\n1 FILE a.jpg\n1 FORM gif\n1 TITL m1\n"
         "1 TITL m2\n0 @R1@ REPO\n1 NAME r1\n1 NAME r2\n2 CONC x\n0 @L1@ _LOC\n1 NAME Kiel\n"
         "1 POST 24103\n1 POST 24105\n1 MAP\n2 LATI N54.3\n2 LATI N54.4\n2 LONG E10.1",
         1,
         {u"1 SEX M"_qs, u"1 SEX F"_qs, u"2 TITL t1"_qs, u"2 TITL m1"_qs, u"1 TITL m2"_qs,
          u"1 NAME r1"_qs, u"1 NAME r2"_qs, u"2 CONC x"_qs, u"1 POST 24103"_qs, u"1 POST 24105"_qs,
          u"2 LATI N54.3"_qs, u"2 LATI N54.4"_qs},
         {u"SEX F"_qs, u"FORM png"_qs, u"TITL t2"_qs, u"TITL m2"_qs, u"NAME r2"_qs,
          u"POST 24105"_qs, u"LATI N54.4"_qs}},
        {"change dates with more than one time",
         "0 @I1@ INDI\n1 NAME A /B/\n1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 10:00:00\n3 TIME 11:00:00\n"
         "0 @I2@ INDI\n1 NAME C /D/\n1 CHAN\n2 DATE 2 JAN 2000\n3 TIME 09:30\n3 TIME 9:30:00\n"
         "3 TIME 12:00:00",
         2,
         {u"3 TIME 10:00:00"_qs, u"3 TIME 11:00:00"_qs, u"3 TIME 09:30"_qs, u"3 TIME 9:30:00"_qs,
          u"3 TIME 12:00:00"_qs},
         {u"TIME 11:00:00"_qs, u"TIME 12:00:00"_qs}},
        {"values going on in CONC lines after a blank",
         "0 @I1@ INDI\n1 NAME A /B/\n1 TITL Graf \n2 CONC von\n1 OCCU Master \n2 CONC smith\n"
         "1 EVEN Some \n2 CONC thing\n2 TYPE Other\n1 _XYZ un \n2 CONC known\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR Civil \n2 CONC rite",
         1,
         {u"1 TITL Graf von"_qs, u"1 OCCU Master smith"_qs, u"1 EVEN Some thing"_qs,
          u"2 TYPE Civil rite"_qs},
         {u"_XYZ un"_qs}},
        {"values of one line going on in CONC lines: contacts, record numbers, married names",
         "0 @I1@ INDI\n1 NAME A /B/\n1 EMAIL a@exa\n2 CONC mple.org\n1 PHON 555 \n2 CONC 123\n"
         "1 FAX 77\n2 CONC 88\n1 RFN 12\n2 CONC 34\n1 AFN AB\n2 CONC CD\n1 REFN R1\n2 CONC 23\n"
         "1 FAMS @F1@\n1 SOUR @S1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 _NAME Mil\n2 CONC ler\n1 REFN F\n"
         "2 CONC 9\n0 @S1@ SOUR\n1 TITL T\n1 CALN K0\n2 CONC 01",
         1,
         {u"2 EMAIL a@example.org"_qs, u"2 PHON 555 123"_qs, u"2 FAX 7788"_qs, u"1 RFN 1234"_qs,
          u"1 AFN ABCD"_qs, u"1 REFN R123"_qs, u"1 NAME /Miller/"_qs, u"1 REFN F9"_qs,
          u"2 CALN K001"_qs}},
        {"name prefixes and suffixes of several parts listed with commas",
         "0 @I1@ INDI\n1 NAME Robert /Capet/ de Clermont\n2 GIVN Robert\n2 SURN Capet\n"
         "2 NSFX de, Clermont\n0 @I2@ INDI\n1 NAME Dr Med Anna /Roth/\n2 NPFX Dr, Med\n"
         "2 GIVN Anna\n2 SURN Roth",
         2,
         {u"1 NAME Robert /Capet/ de Clermont"_qs, u"2 NSFX de, Clermont"_qs,
          u"1 NAME Dr Med Anna /Roth/"_qs, u"2 NPFX Dr, Med"_qs}},
        {"a submitter the header names after another one",
         "0 HEAD\n1 SUBM @U2@\n1 CHAR UTF-8\n0 @U1@ SUBM\n1 NAME Anna Submitter\n0 @U2@ SUBM\n"
         "1 NAME Bob Other\n1 PHON 555\n0 @U3@ SUBM\n1 NAME Carl\n0 @I1@ INDI\n1 NAME A /B/",
         1,
         {u"1 SUBM @SUBM@"_qs, u"0 @SUBM@ SUBM"_qs, u"1 NAME Bob Other"_qs, u"0 @U1@ SUBM"_qs,
          u"1 NAME Anna Submitter"_qs, u"0 @U3@ SUBM"_qs}},
    };
    static const QRegularExpression pointer(u"^@[^@]+@$"_qs);
    for (const TShape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // The values of the input; in ANSEL those with a diacritic (bytes E0 to FE) are
        // for the lines above to check.
        const bool ansel = shape.body.startsWith("0 HEAD\n1 CHAR ANSEL");
        QList<TLine> input = joinedLines(shape.body, !ansel);
        if (ansel)
            input.removeIf([](const TLine &l) {
                return std::any_of(l.value.cbegin(), l.value.cend(),
                                   [](QChar c) { return c.unicode() >= 0xE0 && c.unicode() <= 0xFE; });
            });
        for (const TUnknownDataAnswer &answer : UnknownDataAnswers) {
            SCOPED_TRACE(answer.name);
            UseUnknownDataAnswer(answer);
            const QString saved = firstSave(shape.body);
            const QList<TLine> out = joinedLines(saved.toUtf8());
            QStringList values;
            for (const TLine &l : out)
                values.append(comparable(l.value));
            const QString all = values.join(u'\n');
            for (const TLine &l : input) {
                const QString v = comparable(l.value);
                if (v.isEmpty() || pointer.match(l.value.trimmed()).hasMatch() || l.tag == u"CHAR")
                    continue;
                EXPECT_TRUE(all.contains(v)) << "lost: " << l.tag.toStdString() << ' '
                                             << l.value.toStdString() << "\n"
                                             << saved.toStdString();
            }
            EXPECT_EQ(saved.count(QRegularExpression(u"\r\n0 @[^@]+@ INDI\r\n"_qs)), shape.persons)
                << saved.toStdString();
            for (const QString &what : shape.logged)
                EXPECT_TRUE(importLog.contains(what)) << "not logged: " << what.toStdString()
                                                      << "\n" << importLog.toStdString();
            if (answer.setting == 2 || !answer.yes) {
                const QStringList savedLines = saved.split(u"\r\n"_qs);
                for (const QString &want : shape.lines)
                    EXPECT_TRUE(savedLines.contains(want)) << "missing: " << want.toStdString()
                                                           << "\n" << saved.toStdString();
            }
        }
    }
}

// A character beyond the BMP cut in two by a CONC line in a UTF-16 file (the pair's first
// half ends the line, the second begins the CONC line's value) is one character again,
// in a value, in a record line's text and in another program's line, in either byte
// order.
TEST_F(OtherExportsTest, SurrogatePairsCutByConcAreJoined)
{
    const QChar smileHigh(0xD83D), smileLow(0xDE00), treeHigh(0xD83C), treeLow(0xDF33);
    const QString text = u"0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME A /M\u00FC\r\n2 CONC ller/\r\n"
                         u"1 NOTE x"_qs + smileHigh + u"\r\n2 CONC "_qs + smileLow + u"y\r\n1 _XYZ a"_qs +
                         smileHigh + u"\r\n2 CONC "_qs + smileLow + u"b\r\n1 BIRT\r\n2 PLAC K"_qs + treeHigh +
                         u"\r\n3 CONC "_qs + treeLow + u"ln\r\n0 @N1@ NOTE T"_qs + treeHigh +
                         u"\r\n1 CONC "_qs + treeLow + u"z\r\n0 TRLR\r\n"_qs;
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        for (const TUnknownDataAnswer &answer : UnknownDataAnswers) {
            SCOPED_TRACE(answer.name);
            UseUnknownDataAnswer(answer);
            const QString saved = firstSaveOfFile(bytes);
            EXPECT_EQ(saved.count(u"\U0001F600"_qs), 2) << saved.toStdString();
            EXPECT_EQ(saved.count(u"\U0001F333"_qs), 2) << saved.toStdString();
            EXPECT_FALSE(saved.contains(QChar(0xFFFD)) || saved.contains(u'?')) << saved.toStdString();
            const QStringList lines = saved.split(u"\r\n"_qs);
            EXPECT_TRUE(lines.contains(u"2 PLAC K\U0001F333ln"_qs)) << saved.toStdString();
            EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
                return l.endsWith(u"@ NOTE T\U0001F333z"_qs);
            })) << saved.toStdString();
        }
    }
}

// The same for every public GEDCOM file and every fixture: each value of the input
// stands in the save as often as it stood in the input. Values are compared after
// the program's own decoding of both files, CONC lines joined. Only the values
// firstSaveRewrites names may be missing, each for a stated reason.
TEST_F(OtherExportsTest, EveryFileKeepsEveryValue)
{
    const QStringList files = inputFiles();
    ASSERT_GE(files.size(), 70) << "the public files or the fixtures were not found";
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        const QList<TInputValue> input = valuesOf(path);
        // How often each value must stand in the save: as a whole value, or failing
        // that, as a part of values (a note made of a line's tag and value, a name of
        // its parts).
        QStringList checked;
        QHash<QString, int> wanted;
        for (const TInputValue &v : input)
            if (!rewriteOf(v)) {
                checked.append(v.value);
                ++wanted[v.value];
            }
        const QString inputText = checked.join(u'\n');
        for (const TUnknownDataAnswer &answer : UnknownDataAnswers) {
            SCOPED_TRACE(answer.name);
            UseUnknownDataAnswer(answer);
            firstSaveOfPath(path);
            const QString saved = dir.filePath(u"out.ged"_qs);
            QStringList out;
            QHash<QString, int> have;
            for (const TInputValue &v : valuesOf(saved)) {
                // The save's own header and the UIDs it makes for records without one
                // hold no value of the input; their digits would count as some.
                if (rewriteOf(v) || (v.path.endsWith(u"_UID") && !wanted.contains(v.value))) continue;
                out.append(v.value);
                ++have[v.value];
            }
            const QString savedText = out.join(u'\n');
            QStringList lost;
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
                if (have.value(it.key()) >= it.value()) continue;
                const qsizetype want = occurrences(inputText, it.key());
                const qsizetype got = occurrences(savedText, it.key());
                if (got >= want) continue;
                const auto at = std::find_if(input.cbegin(), input.cend(),
                                             [&](const TInputValue &v) { return v.value == it.key(); });
                lost << QStringLiteral("%1 %2 (%3 of %4)").arg(at->path, it.key().left(100)).arg(got).arg(want);
            }
            lost.sort();
            EXPECT_TRUE(lost.isEmpty()) << "lost at the first save:\n  "
                                        << lost.join(u"\n  "_qs).toStdString();
        }
    }
}
