// Every public GEDCOM file and every fixture, read in each answer to the unknown-data
// question and saved once: each value of the input stands in the save as often as it
// stood in the input (as read, in the model's own lines or in a note). Values are
// compared after the program's own decoding of both files, CONC lines joined, blanks
// run together and in any case. Only the values firstSaveRewrites names may be
// missing, each for a stated reason, and those still listed in openLosses.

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
    // An age has its units as letters and no blanks; a bare number counts years.
    if (path.endsWith(u".AGE")) {
        value = value.simplified().toUpper().remove(u' ');
        static const QRegularExpression unitWord(u"(\\d)([YMD])[A-Z]*[.,]?"_qs);
        value.replace(unitWord, u"\\1\\2"_qs);
        static const QRegularExpression bare(u"^[<>]?\\d+$"_qs);
        if (bare.match(value).hasMatch()) value += u'Y';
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
    // A file path's doubled backslashes are one (the first stays, for a network path).
    if (path.endsWith(u".FILE") && value.size() > 1)
        value = value.left(1) + value.mid(1).replace(u"\\\\"_qs, u"\\"_qs);
    // A UID in a text (a link to a person in a task's text) is made anew for records
    // without one: its digits are no value of the input.
    if (!path.endsWith(u"_UID")) {
        static const QRegularExpression uid(u"(?<=UID)[0-9A-Fa-f]{32,}"_qs);
        value.remove(uid);
    }
    // The events a source records go one EVEN line each.
    if (path.endsWith(u"SOUR.DATA.EVEN")) return value.split(u',');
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
        // family's status.
        {"another program's marriage state as the family's status",
         [](const TInputValue &v) {
             static const QRegularExpression status(u"^FAM\\.(_MSTAT|_STAT|_VWMAST|UTYP|_MARR)$"_qs);
             return status.match(v.path).hasMatch();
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
        // An empty markup value ("<DESC></DESC>") says nothing.
        {"markup without text",
         [](const TInputValue &v) {
             static const QRegularExpression markup(u"^<([a-z]+)>< \\1>$"_qs);
             return markup.match(v.value).hasMatch();
         }},
    };
    return rewrites;
}

// Values a first save still loses, or that are not yet shown to stand in it in
// another form: (file, tag path). Each is a known gap to close; none may be added
// to make the test pass.
struct TOpenLoss {
    const char *file;
    const char *path;
};
const TOpenLoss openLosses[] = {
    {"bourbon.ged", "INDI.NAME"},
    {"allged.ged", "HEAD.NOTE.CONT"},
    {"TGC55C.ged", "SOUR.DATA.NOTE.CONT"},
    {"TGC55CLF.ged", "SOUR.DATA.NOTE.CONT"},
    {"events-attendees.ged", "INDI.CHR.ASSO.TYPE"},
    {"events-attendees.ged", "INDI.CHR.ASSO.AGE"},
    {"events-codes.ged", "INDI.BIRT"},
    {"events-fields.ged", "INDI.DEAT.QUAY"},
    {"events-unknown.ged", "INDI.EVEN.TYPE"},
    {"events-unknown.ged", "INDI.DEAT.PLAC.FORM"},
    {"fam-fields.ged", "FAM._CREAT.DATE"},
    {"fam-fields.ged", "FAM._NAME"},
    {"fam-partners.ged", "FAM.CHIL._FREL"},
    {"fam-places.ged", "PLAC.MAP"},
    {"fam-places.ged", "_PLAC.MAP"},
    {"header-ahnenforscher.ged", "NOTE"},
    {"indi-death.ged", "INDI.AGE"},
    {"indi-links.ged", "INDI.FAMS"},
    {"indi-names.ged", "INDI.NAME"},
    {"indi-names.ged", "INDI.NAME.GIVN.TYPE"},
    {"indi-notes.ged", "INDI.NOTE"},
    {"indi-notes.ged", "INDI.PHOTO"},
    {"indi-numbers.ged", "INDI.CREA.DATE"},
    {"indi-numbers.ged", "INDI._CREAT"},
    {"indi-numbers.ged", "INDI._CREAT.DATE"},
    {"labelled-notes.ged", "INDI.NOTE"},
    {"notes.ged", "INDI.OBJE.MEDI"},
    {"notes.ged", "INDI.OBJE.TYPE"},
    {"notes.ged", "INDI.OBJE._TYPE"},
    {"notes.ged", "INDI._DIVERSES.DATE"},
    {"notes.ged", "INDI._DIVERSES.DATE.NOTE"},
    {"notes.ged", "NOTE.SOUR.PAGE"},
    {"sources-sources.ged", "SOUR.DATA.EVEN"},
    {"sources-sources.ged", "SOUR.QUAY"},
    {"sources-tasks.ged", "_TODO._AUTO"},
    {"substructures.ged", "INDI.SOUR.AGE"},
    {"substructures.ged", "INDI.SOUR.EVEN"},
};

// The entry of openLosses for a value at path of file; -1 for none.
qsizetype openLoss(const QString &file, const QString &path)
{
    for (qsizetype i = 0; i < qsizetype(std::size(openLosses)); ++i)
        if (file == QLatin1StringView(openLosses[i].file) && path == QLatin1StringView(openLosses[i].path))
            return i;
    return -1;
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
    static const QRegularExpression pointer(u"^@[^@]+@$"_qs);
    QList<TInputValue> values;
    QStringList stack;
    const QList<TDecodedLine> lines = DecodedGEDCOMLines(path, true);
    // A file without records ("hello, world!") is no GEDCOM file: it holds no values.
    if (std::none_of(lines.cbegin(), lines.cend(), [](const TDecodedLine &l) { return l.level == 0; }))
        return {};
    for (const TDecodedLine &l : lines) {
        const int level = std::min<int>(l.level, int(stack.size()));
        stack.resize(level);
        stack.append(l.tag.toUpper());
        if (pointer.match(l.value.trimmed()).hasMatch()) continue;
        const QString at = stack.join(u'.');
        for (const QString &form : savedForm(at, l.value))
            if (QString v = comparable(form); !v.isEmpty()) values.append({at, std::move(v)});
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

class FirstSaveFilesTest : public TreeTest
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

    // The path of the first save of the file at path; empty when it cannot be read.
    QString firstSave(const QString &path, QString &error)
    {
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        if (!ReadGEDCOMFile(*tree, path, nullptr, nullptr, false, nullptr, &error)) return {};
        const QString out = dir.filePath(u"out.ged"_qs);
        WriteGEDCOMFile(*tree, out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        return out;
    }

    EnglishTexts english;
    QTemporaryDir dir;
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

TEST_F(FirstSaveFilesTest, EveryFileKeepsEveryValue)
{
    const QStringList files = inputFiles();
    ASSERT_GE(files.size(), 70) << "the public files or the fixtures were not found";
    QSet<qsizetype> stillOpen; // entries of openLosses met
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
            QString error;
            const QString saved = firstSave(path, error);
            if (saved.isEmpty()) {
                // A file the reader refuses loses nothing: there was no tree.
                EXPECT_TRUE(input.isEmpty() || !error.isEmpty());
                continue;
            }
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
                if (const qsizetype open = openLoss(QFileInfo(path).fileName(), at->path); open >= 0) {
                    stillOpen.insert(open);
                    continue;
                }
                lost << QStringLiteral("%1 %2 (%3 of %4)").arg(at->path, it.key().left(100)).arg(got).arg(want);
            }
            lost.sort();
            EXPECT_TRUE(lost.isEmpty()) << "lost at the first save:\n  "
                                        << lost.join(u"\n  "_qs).toStdString();
        }
    }
    for (qsizetype i = 0; i < qsizetype(std::size(openLosses)); ++i)
        EXPECT_TRUE(stillOpen.contains(i)) << "no longer lost, to be taken off the list: "
                                           << openLosses[i].file << ' ' << openLosses[i].path;
}
