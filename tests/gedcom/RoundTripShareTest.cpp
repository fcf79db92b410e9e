// Every public GEDCOM file read, saved and compared with what was read: the share
// of its (tag path, value) pairs that the saved file still holds. Changes of form
// are not counted: continuation lines are joined, blanks and letter case do not
// matter, and a pointer counts by its being a pointer, not by its id. Every pair
// still lost must be explained by one of the rules below.

#include "gedcom/GEDCOMfileLock.h"
#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"
#include "gedcom/DecodedLines.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace zolt::test;

namespace
{

struct TPair {
    QString path;
    QString value;
    bool dangling = false; // a pointer to a record the file does not hold
    bool leaf = true;      // no lines below it
    bool repeated = false; // a citation that repeats an earlier one of its record
    bool inlineSource = false; // a source given in a citation's line, or a line below it
    bool prefixed = false; // a name line or given name of a name with NPFX or SPFX
    bool structured = false; // an address with structure lines (ADR1, CITY ...) below it
    QString key() const { return path + u'=' + value; }
};

QString normalValue(QString v)
{
    v = v.simplified().toUpper();
    static const QRegularExpression pointer(u"^@[^@ ]+@$"_qs);
    if (pointer.match(v).hasMatch()) return u"@"_qs;
    return v;
}

// The (tag path, value) pairs of a GEDCOM file, read with the program's line reader.
QList<TPair> pairsOf(const QString &path)
{
    QList<TPair> pairs;
    QHash<QString, qsizetype> noteRecords; // id: the pair of the record line
    QHash<QString, qsizetype> mediaRecords;
    QStringList recordIds;
    QStringList stack;  // the tags of the lines above the current one
    QList<qsizetype> at; // their pairs
    for (const TDecodedLine &line : DecodedGEDCOMLines(path, false)) {
        const QString tag = line.tag.toUpper();
        const QString &value = line.value;
        if (!line.id.isEmpty()) {
            recordIds.append(line.id);
            if (tag == u"NOTE") noteRecords.insert(line.id, pairs.size());
            if (tag == u"OBJE") mediaRecords.insert(line.id, pairs.size());
        }
        if ((tag == u"CONC" || tag == u"CONT") && line.level > 0 && line.level <= at.size()) {
            QString &into = pairs[at[line.level - 1]].value;
            into += (tag == u"CONT" ? u" "_qs : QString()) + value;
            continue;
        }
        const int level = std::min<int>(line.level, int(stack.size()));
        stack.resize(level);
        at.resize(level);
        if (!at.isEmpty()) pairs[at.last()].leaf = false;
        stack.append(tag);
        at.append(pairs.size());
        pairs.append({stack.join(u'.'), value});
    }
    // A file that does not begin with a header is no GEDCOM file: nothing to keep.
    if (pairs.isEmpty() || pairs.first().path != u"HEAD") return {};
    QSet<QString> ids;
    for (auto it = recordIds.cbegin(); it != recordIds.cend(); ++it)
        ids.insert(*it);
    for (TPair &p : pairs) {
        const QString v = p.value.trimmed();
        if (v.size() > 2 && v.startsWith(u'@') && v.endsWith(u'@') && !v.contains(u' ') &&
            !ids.contains(v)) {
            // Such a link keeps its id: it comes back only as the same link to nothing.
            p.dangling = true;
            p.value = u"link to nothing "_qs + v;
        }
    }
    // A media object in its own record or in the link to it is the same object.
    const qsizetype read = pairs.size();
    for (qsizetype i = 0; i < read; ++i) {
        if (!pairs[i].path.endsWith(u".OBJE")) continue;
        const auto record = mediaRecords.constFind(pairs[i].value.trimmed());
        if (record == mediaRecords.cend()) continue;
        const QString prefix = pairs[i].path;
        pairs[i].value.clear();
        for (qsizetype j = *record + 1; j < read && pairs[j].path.startsWith(u"OBJE."); ++j)
            pairs.append({prefix + pairs[j].path.mid(4), pairs[j].value});
    }
    // Citations with the same lines below them that repeat within one record or event.
    {
        QSet<QString> seen;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const TPair &p = pairs[i];
            if (!p.path.contains(u'.')) {
                seen.clear();
                continue;
            }
            const bool citation = p.path.endsWith(u".SOUR") && p.value.trimmed().startsWith(u'@');
            if (!citation) continue;
            qsizetype end = i + 1;
            QString key = p.key();
            const QString below = p.path + u'.';
            for (; end < pairs.size() && pairs[end].path.startsWith(below); ++end)
                key += u'|' + pairs[end].key();
            if (seen.contains(key))
                for (qsizetype j = i; j < end; ++j)
                    pairs[j].repeated = true;
            seen.insert(key);
        }
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString v = pairs[i].value.trimmed();
        if (!pairs[i].path.endsWith(u".SOUR") || v.isEmpty() || v.startsWith(u'@')) continue;
        const QString below = pairs[i].path + u'.';
        for (qsizetype j = i; j < pairs.size() && (j == i || pairs[j].path.startsWith(below)); ++j)
            pairs[j].inlineSource = true;
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const bool name = pairs[i].path == u"INDI.NAME";
        const bool address = pairs[i].path.endsWith(u"ADDR");
        if (!name && !address) continue;
        const QString below = pairs[i].path + u'.';
        bool marked = false;
        for (qsizetype j = i + 1; j < pairs.size() && pairs[j].path.startsWith(below); ++j) {
            const QString tag = pairs[j].path.mid(below.size());
            marked = marked || (name ? tag == u"NPFX" || tag == u"SPFX"
                                     : QStringList{u"ADR1"_qs, u"ADR2"_qs, u"ADR3"_qs, u"CITY"_qs,
                                                   u"STAE"_qs, u"POST"_qs, u"CTRY"_qs}
                                           .contains(tag));
        }
        if (!marked) continue;
        for (qsizetype j = i; j < pairs.size() && (j == i || pairs[j].path.startsWith(below)); ++j) {
            if (address && j == i) pairs[j].structured = true;
            if (name && (j == i || pairs[j].path == u"INDI.NAME.GIVN")) pairs[j].prefixed = true;
        }
    }
    for (TPair &p : pairs) {
        // A note in its own record or in the line that uses it is the same note.
        if (p.path.endsWith(u".NOTE") && noteRecords.contains(p.value.trimmed()))
            p.value = pairs[noteRecords.value(p.value.trimmed())].value;
        // A media link's form and title stand below FILE or beside it.
        static const QRegularExpression mediaPart(u"OBJE\\.FILE\\.(FORM|TITL)$"_qs);
        p.path.replace(mediaPart, u"OBJE.\\1"_qs);
        // The slashes around a surname and the marks of a call name are the name's form;
        // the suffix stands after the surname or only in NSFX.
        if (p.path == u"INDI.NAME") {
            if (const qsizetype first = p.value.indexOf(u'/'); first >= 0)
                if (const qsizetype second = p.value.indexOf(u'/', first + 1); second > 0)
                    p.value.truncate(second);
            p.value = p.value.replace(u'/', u' ').replace(u'_', u' ');
        }
        // Given names are listed with blanks or with commas.
        if (p.path == u"INDI.NAME.GIVN") p.value.replace(u',', u' ').replace(u'_', u' ');
        // A date the program cannot read goes back as a phrase in parentheses.
        if (p.path.endsWith(u".DATE") && p.value.trimmed().startsWith(u'(') &&
            p.value.trimmed().endsWith(u')'))
            p.value = p.value.trimmed().mid(1).chopped(1);
        // A date of another calendar names it ("@#DHEBREW@"), and a year has no
        // leading zeros.
        if (p.path.endsWith(u".DATE")) {
            static const QRegularExpression calendar(u"@#D[A-Z ]+@ *"_qs);
            static const QRegularExpression zeros(u"\\b0+(\\d)"_qs);
            p.value = p.value.remove(calendar).replace(zeros, u"\\1"_qs);
            p.value.replace(u"B.C."_qs, u"BC"_qs, Qt::CaseInsensitive);
            // An interpreted date names the text it was read from.
            static const QRegularExpression interpreted(u"^\\s*INT\\b[^(]*\\((.*)\\)\\s*$"_qs,
                                                        QRegularExpression::CaseInsensitiveOption);
            p.value.replace(interpreted, u"\\1"_qs);
        }
        // An age is written with its units as letters and without blanks after "<" or
        // ">"; a bare number counts years.
        if (p.path.endsWith(u".AGE")) {
            p.value = p.value.simplified().toUpper().remove(u' ');
            static const QRegularExpression unitWord(u"(\\d)([YMD])[A-Z]*[.,]?"_qs);
            p.value.replace(unitWord, u"\\1\\2"_qs);
            static const QRegularExpression bare(u"^[<>]?\\d+$"_qs);
            if (bare.match(p.value).hasMatch()) p.value += u'Y';
        }
        // A media format is named by its usual file extension.
        if (p.path.endsWith(u"OBJE.FORM") && p.value.trimmed().compare(u"JPEG", Qt::CaseInsensitive) == 0)
            p.value = u"JPG"_qs;
        // A coordinate is a number: "E1.0" is "E1".
        if (p.path.endsWith(u".MAP.LATI") || p.path.endsWith(u".MAP.LONG")) {
            static const QRegularExpression zeros(u"(\\.\\d*?)0+\\s*$"_qs);
            p.value.replace(zeros, u"\\1"_qs);
            if (p.value.endsWith(u'.')) p.value.chop(1);
        }
        // A UID with or without dashes and check digits is the same UID.
        if (p.path.endsWith(u"_UID")) p.value = p.value.remove(u'-').trimmed().left(32);
    }
    // The text on an event's own line says what kind of event it was: its TYPE.
    static const QRegularExpression eventPath(
        u"^(INDI|FAM)\\.(BIRT|CHR|DEAT|BURI|CREM|ADOP|BAPM|BARM|BASM|BLES|CHRA|CONF|FCOM|ORDN|"
        u"NATU|EMIG|IMMI|CENS|PROB|WILL|GRAD|RETI|MARR|DIV|ANUL|ENGA|MARB|MARC|MARL|MARS|DIVF)$"_qs);
    for (qsizetype i = 0, n = pairs.size(); i < n; ++i) {
        TPair &p = pairs[i];
        const QString v = p.value.trimmed();
        if (v.isEmpty() || v.compare(u"Y", Qt::CaseInsensitive) == 0) continue;
        if (p.path == u"FAM.DIV" && v.compare(u"N", Qt::CaseInsensitive) == 0) continue;
        if (!eventPath.match(p.path).hasMatch()) continue;
        const TPair type{p.path + u".TYPE"_qs, v};
        p.value.clear();
        p.leaf = false;
        pairs.append(type);
    }
    for (TPair &p : pairs)
        p.value = normalValue(p.value);
    return pairs;
}

// A rule by which a pair may be changed or dropped by a save, and why.
struct TRule {
    const char *name;
    std::function<bool(const TPair &)> applies;
};

const QList<TRule> &lossRules()
{
    static const QList<TRule> rules = {
        // The header describes the file that is written: the program, the date, the
        // character set, the GEDCOM version and the file name are those of the save.
        {"header lines a save rewrites",
         [](const TPair &p) {
             static const QRegularExpression rewritten(
                 u"^HEAD\\.(SOUR|DATE|CHAR|GEDC|FILE|DEST|_[A-Z0-9_]+)(\\..*)?$"_qs);
             return rewritten.match(p.path).hasMatch();
         }},
        // A pointer to a record the file does not hold links nothing; the import log
        // names it.
        {"links to records the file does not hold", [](const TPair &p) { return p.dangling; }},
        // A line without value and without lines below it says nothing; an unknown
        // sex is no sex.
        {"lines that say nothing",
         [](const TPair &p) {
             return (p.leaf && p.value.isEmpty()) || (p.path == u"INDI.SEX" && p.value == u"U");
         }},
        // An address given in structure only (ADR1, CITY ...) gets its text lines made
        // from the structure, which follows them.
        {"address text made from its structure",
         [](const TPair &p) {
             return (p.path.endsWith(u".ADDR") || p.path == u"ADDR") && p.value.isEmpty() &&
                    !p.leaf;
         }},
        // The events a source records are written one EVEN line each, each with the
        // date and place of the list.
        {"events of a source's data one by one",
         [](const TPair &p) { return p.path == u"SOUR.DATA.EVEN" && p.value.contains(u','); }},
        // A note of the header becomes a note of the tree: a note record.
        {"the header's note as a note record", [](const TPair &p) { return p.path == u"HEAD.NOTE"; }},
        // "Not divorced" is the family's marriage status: married.
        {"not divorced as the married status",
         [](const TPair &p) { return p.path == u"FAM.DIV" && p.value == u"N"; }},
        // The same citation twice within one record or event is one citation (the
        // repeat's own link lines are lost).
        {"repeated citations as one", [](const TPair &p) { return p.repeated; }},
        // Another program's comment on the submitter is read as a note of it: it goes
        // back as one.
        {"a submitter's comment as its note", [](const TPair &p) { return p.path == u"SUBM.COMM"; }},
        // A source given as text in a citation becomes a source record the citation
        // points to, with the text as its title and the lines below as its own.
        {"a source in a citation's line as a source record",
         [](const TPair &p) { return p.inlineSource; }},
        // The prefixes of a name (NPFX, SPFX) are written into the name line as well.
        {"name prefixes in the name line",
         [](const TPair &p) { return p.prefixed; }},
        // An empty markup value ("<DESC></DESC>") says nothing.
        {"markup without text",
         [](const TPair &p) {
             static const QRegularExpression markup(u"^<([A-Z]+)></\\1>$"_qs);
             return markup.match(p.value).hasMatch();
         }},
    };
    return rules;
}

struct TShare {
    int total = 0;
    int kept = 0;
    QStringList lost;        // explained by a rule
    QStringList unexplained; // by none
    // Of the pairs a save is to keep: those no rule lets go.
    double percent() const
    {
        const qsizetype due = total - lost.size();
        return due > 0 ? 100.0 * kept / double(due) : 100.0;
    }
};

const char *ruleFor(const TPair &p)
{
    if (p.dangling) return "links to records the file does not hold";
    for (const TRule &rule : lossRules())
        if (rule.applies(p)) return rule.name;
    return nullptr;
}

TShare compare(const QList<TPair> &before, const QList<TPair> &after)
{
    QHash<QString, int> left;
    for (const TPair &p : after)
        ++left[p.key()];
    TShare share;
    share.total = int(before.size());
    // Equal pairs are the same information: the saved ones are matched first with the
    // pairs no rule lets go, so that a loss falls on a pair a rule explains where one
    // can. Pointers all read "@": one that points nowhere never takes the place of one
    // that points somewhere.
    QList<std::pair<const TPair *, const char *>> explainable;
    for (const TPair &p : before) {
        const char *rule = ruleFor(p);
        if (rule && !p.dangling) {
            explainable.append({&p, rule});
            continue;
        }
        if (int &n = left[p.key()]; n > 0) {
            --n;
            ++share.kept;
        } else if (p.dangling) {
            share.lost << QString::fromLatin1(rule) + u": "_qs + p.key();
        } else {
            share.unexplained << p.key();
        }
    }
    for (const auto &[p, rule] : std::as_const(explainable)) {
        if (int &n = left[p->key()]; n > 0) {
            --n;
            ++share.kept;
        } else {
            share.lost << QString::fromLatin1(rule) + u": "_qs + p->key();
        }
    }
    return share;
}

class RoundTripShareTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        ExceptionsToNotes = 2;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        UnlockGEDCOMFile();
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    // The share of path's pairs that a read and a save keep; false when the file
    // cannot be read.
    bool share(const QString &path, TShare &out, QString &error)
    {
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        if (!ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr, &error)) return false;
        const QString saved = dir.filePath(u"out.ged"_qs);
        WriteGEDCOMFile(saved, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        out = compare(pairsOf(path), pairsOf(saved));
        if (const QString keep = qEnvironmentVariable("ZOLT_KEEP_SAVED"); !keep.isEmpty()) {
            const QString copy = keep + u'/' + QFileInfo(path).fileName();
            QFile::remove(copy);
            QFile::copy(saved, copy);
        }
        return true;
    }

    QTemporaryDir dir;
};

// Public files the reader refuses (name, why): every other one must be read.
const QHash<QString, QString> &knownUnreadable()
{
    static const QHash<QString, QString> files = {};
    return files;
}

// Files whose share is still below the floor: the figure they reach today, which
// must not fall. Each is a known gap to close.
const QHash<QString, double> &knownGaps()
{
    static const QHash<QString, double> gaps = {};
    return gaps;
}

} // namespace

TEST_F(RoundTripShareTest, EveryPublicFileKeepsItsPairs)
{
    constexpr double floor = 99.5;
    QDirIterator it(QStringLiteral(ZOLT_TESTDATA_DIR), {u"*.ged"_qs, u"*.GED"_qs}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext())
        names << it.next();
    names.sort();
    ASSERT_GE(names.size(), 30) << "the public test files were not found in " << ZOLT_TESTDATA_DIR;
    double sum = 0, allSum = 0;
    int files = 0;
    for (const QString &path : std::as_const(names)) {
        const QString name = QDir(QStringLiteral(ZOLT_TESTDATA_DIR)).relativeFilePath(path);
        SCOPED_TRACE(name.toStdString());
        TShare s;
        QString error;
        if (!share(path, s, error)) {
            std::printf("%-50s not read: %s\n", qPrintable(name), qPrintable(error));
            EXPECT_TRUE(knownUnreadable().contains(name)) << "not read: " << error.toStdString();
            continue;
        }
        if (s.total == 0) {
            std::printf("%-50s holds no pairs\n", qPrintable(name));
            continue;
        }
        sum += s.percent();
        ++files;
        const double all = 100.0 * s.kept / s.total;
        allSum += all;
        std::printf("%-50s %6.2f%% of %d pairs kept (%6.2f%% of all), %lld lost by rule, "
                    "%lld unexplained\n",
                    qPrintable(name), s.percent(), s.total, all, (long long)s.lost.size(),
                    (long long)s.unexplained.size());
        for (const QString &p : std::as_const(s.unexplained))
            std::printf("    lost: %s\n", qPrintable(p.left(160)));
        if (qEnvironmentVariableIsSet("ZOLT_SHOW_LOST"))
            for (const QString &p : std::as_const(s.lost))
                std::printf("    by rule: %s\n", qPrintable(p.left(160)));
        const double want = knownGaps().value(name, floor);
        EXPECT_TRUE(s.unexplained.isEmpty()) << "pairs lost by no rule";
        EXPECT_GE(s.percent() + 1e-9, want) << "lost:\n  " << s.unexplained.join(u"\n  "_qs).toStdString();
    }
    std::printf("mean over %d files: %.2f%% (%.2f%% of all pairs)\n", files,
                files ? sum / files : 0.0, files ? allSum / files : 0.0);
    EXPECT_GE(files ? sum / files : 0.0, 99.8);
}

