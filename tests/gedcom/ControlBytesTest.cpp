// A control byte (NUL, 0x01-0x1F but the line ends, DEL) at any place of any line of
// a small file, in UTF-8 and UTF-16, in each answer to the unknown-data question: no
// line leaves its record (all the texts of a record stay in the save of one record
// and the notes it links to, apart from those of the other records), and the save is
// a fixed point.

#include "gedcom/GEDCOMfileRead.h"
#include "gedcom/GEDCOMfileWrite.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zolt::test;

namespace
{

// The four answers to the question about unknown data.
enum class TAnswer { AskedNo, AskedYes, Always, Never };

const char *answerName(TAnswer a)
{
    switch (a) {
    case TAnswer::AskedNo:
        return "asked, No";
    case TAnswer::AskedYes:
        return "asked, Yes";
    case TAnswer::Always:
        return "always notes";
    case TAnswer::Never:
        return "never notes";
    }
    return "";
}

// The file: each record with texts of its own that no other record has (a note's
// parts apart: the tag of a CONC line that lost its level stays between them).
const char *const kRecords[] = {
    "0 @I1@ INDI",        "1 NAME Anna /Alpha/", "1 OCCU Baker", "1 BIRT",
    "2 DATE 1 JAN 1901",  "2 PLAC Aachen",       "1 DEAT",       "2 DATE 2 FEB 1902",
    "1 NOTE Kind words",  "2 CONC  and more",    "1 FAMS @F1@",  "0 @I2@ INDI",
    "1 NAME Bert /Beta/", "1 OCCU Carter",       "1 FAMS @F1@",  "0 @F1@ FAM",
    "1 WIFE @I1@",        "1 HUSB @I2@",         "1 MARR",       "2 PLAC Celle",
    "1 NOTE Wed in May",  "2 CONT at noon",
};
const QStringList kTexts[] = {
    {u"Anna /Alpha/"_qs, u"Baker"_qs, u"1 JAN 1901"_qs, u"Aachen"_qs, u"2 FEB 1902"_qs,
     u"Kind words"_qs, u"and more"_qs},
    {u"Bert /Beta/"_qs, u"Carter"_qs},
    {u"Celle"_qs, u"Wed in May"_qs, u"at noon"_qs},
};

// Where a byte goes into line: before it, after its level, before and inside the id
// and the tag, after the tag, inside the value and at its end; in place of the level
// (-1): of a record line, as no other line begins with an id; of any other line, whose
// lines below must not go to the line before it.
QList<qsizetype> places(const QByteArray &line)
{
    QList<qsizetype> at = {-1, 0, 1, 2};
    qsizetype tag = 2;
    if (line.at(2) == '@') {
        const qsizetype idEnd = line.indexOf(' ', 2);
        at << 3 << idEnd - 1 << idEnd << idEnd + 1;
        tag = idEnd + 1;
    }
    const qsizetype tagEnd = line.indexOf(' ', tag) < 0 ? line.size() : line.indexOf(' ', tag);
    at << tag + 1 << tagEnd - 1 << tagEnd;
    if (tagEnd < line.size()) at << tagEnd + 1 << (tagEnd + line.size()) / 2 << line.size();
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// Without control characters and blanks: a byte put inside a value may part it
// anew where it stood between words.
QString withoutControls(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; });
    return text;
}

// The records of a save (UTF-8, CR LF), each with the notes it links to: the texts
// of each, control characters left out.
QStringList recordsWithTheirNotes(const QByteArray &saved)
{
    static const QRegularExpression pointer(u"@[^@ ]+@"_qs);
    QList<QStringList> records;
    QHash<QString, qsizetype> notes;
    for (const QString &line : QString::fromUtf8(saved).split(u"\r\n"_qs)) {
        if (line.startsWith(u"0 ")) {
            records.append(QStringList());
            if (line.endsWith(u" NOTE") || line.contains(u" NOTE "))
                notes.insert(line.section(u' ', 1, 1), records.size() - 1);
        }
        if (!records.isEmpty()) records.last().append(line);
    }
    QStringList out;
    for (const QStringList &record : std::as_const(records)) {
        QString text = record.join(u'\n');
        for (qsizetype i = 1; i < record.size(); ++i)
            for (const QRegularExpressionMatch &m : pointer.globalMatch(record.at(i)))
                if (const auto note = notes.constFind(m.captured()); note != notes.cend())
                    text += u'\n' + records.at(*note).join(u'\n');
        out.append(withoutControls(text));
    }
    return out;
}

// Empty when each record's texts stand in one record (with its notes) of the save
// and in none that holds another record's texts; else what went where.
std::string whatLeftItsRecord(const QByteArray &saved)
{
    const QStringList records = recordsWithTheirNotes(saved);
    QList<qsizetype> holder(std::size(kTexts), -1);
    std::string failures;
    for (size_t r = 0; r < std::size(kTexts); ++r) {
        for (const QString &text : kTexts[r]) {
            qsizetype at = -1;
            const auto holds = [&](qsizetype i, const QString &t) {
                return records.at(i).contains(withoutControls(t));
            };
            for (qsizetype i = 0; i < records.size() && at < 0; ++i)
                if (std::all_of(kTexts[r].cbegin(), kTexts[r].cend(),
                                [&](const QString &t) { return holds(i, t); }))
                    at = i;
            if (at < 0)
                failures += "\"" + text.toStdString() + "\" is not with its record's texts; ";
            holder[r] = at;
        }
    }
    for (size_t r = 0; r < std::size(kTexts); ++r)
        for (size_t o = r + 1; o < std::size(kTexts); ++o)
            if (holder[r] >= 0 && holder[r] == holder[o])
                failures += "records " + std::to_string(r + 1) + " and " + std::to_string(o + 1) +
                            " are saved as one; ";
    return failures;
}

class ControlBytesTest : public TreeTest
{
public:
    void SetUp() override
    {
        TreeTest::SetUp();
        savedRead = GEDCOMReadThreads();
        zolt::Clock::setSource([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
        ASSERT_TRUE(dir.isValid());
        TGEDCOMReadThreads one;
        one.Threads = 1;
        SetGEDCOMReadThreads(one);
    }
    void TearDown() override
    {
        SetGEDCOMReadThreads(savedRead);
        SetConfirmYesNoHandler({});
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }

    void answer(TAnswer a)
    {
        ExceptionsToNotes = a == TAnswer::Always ? 1 : a == TAnswer::Never ? 2 : 0;
        const bool yes = a == TAnswer::AskedYes;
        SetConfirmYesNoHandler([yes](int) { return yes; });
    }

    // Reads bytes into a fresh tree and saves it in UTF-8.
    QByteArray readAndSave(const QByteArray &bytes)
    {
        const QString in =
            dir.filePath(QStringLiteral("control-%1.ged").arg(QCoreApplication::applicationPid()));
        {
            QFile f(in);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        ReadGEDCOMFile(*tree, in, nullptr, nullptr, false, nullptr);
        for (int i = 0; i < tree->INDIviduals.Count(); ++i) {
            TIndividual *person = tree->INDIviduals.at(i);
            if (person->UIDCount() > 0) continue;
            TGedUID uid{};
            uid[0] = quint8(i + 1);
            person->AddUID(uid);
        }
        const QString out = dir.filePath(u"saved.ged"_qs);
        WriteGEDCOMFile(*tree, out, nullptr, nullptr, true, false, false, false, false,
                        TCharacterSet::UTF8);
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir{QFileInfo(u"/dev/shm"_qs).isWritable()
                          ? u"/dev/shm/zolt-control-XXXXXX"_qs
                          : QDir::tempPath() + u"/zolt-control-XXXXXX"_qs};
    TGEDCOMReadThreads savedRead;
};

// The saved lines without the header's date and time of the save.
QByteArray withoutSaveTime(const QByteArray &saved)
{
    QList<QByteArray> lines = saved.split('\n');
    const qsizetype end = std::find_if(lines.cbegin() + 1, lines.cend(),
                                       [](const QByteArray &l) { return l.startsWith("0 "); }) -
                          lines.cbegin();
    for (qsizetype i = end - 1; i > 0; --i)
        if (lines[i].startsWith("1 DATE ") || lines[i].startsWith("2 TIME ")) lines.removeAt(i);
    return lines.join('\n');
}

} // namespace

TEST_F(ControlBytesTest, NoLineLeavesItsRecordAndTheSaveIsAFixedPoint)
{
    QByteArray controls;
    for (int b = 0; b < 0x20; ++b)
        if (b != '\r' && b != '\n') controls.append(char(b));
    controls.append('\x7F');
    int run = 0;
    int failures = 0;
    qsizetype lastFailedLine = -1;
    qsizetype lastFailedAt = -1;
    for (size_t l = 0; l < std::size(kRecords); ++l) {
        const QByteArray line = kRecords[l];
        for (const qsizetype at : places(line))
            for (const char byte : std::as_const(controls)) {
                // Every combination in one answer and one encoding, the next in the next.
                const auto a = TAnswer(run % 4);
                const bool utf16 = run / 4 % 3 == 2;
                ++run;
                answer(a);
                QByteArrayList lines = {"0 HEAD", utf16 ? "1 CHAR UNICODE" : "1 CHAR UTF-8"};
                for (const char *r : kRecords)
                    lines << r;
                if (at < 0)
                    lines[2 + qsizetype(l)][0] = byte;
                else
                    lines[2 + qsizetype(l)].insert(at, byte);
                lines << "0 TRLR"
                      << "";
                QByteArray file = lines.join('\n');
                if (utf16) {
                    const QString text = QString::fromUtf8(file);
                    file =
                        QByteArray("\xFF\xFE", 2) +
                        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
                }
                const QByteArray first = readAndSave(file);
                const QByteArray second = readAndSave(first);
                const std::string left = whatLeftItsRecord(first);
                const bool stable = withoutSaveTime(first) == withoutSaveTime(second);
                if (left.empty() && stable) continue;
                // One failure for each place of each line, with the first byte that failed
                // there: the others mostly fail alike.
                ++failures;
                if (lastFailedLine == qsizetype(l) && lastFailedAt == at) continue;
                lastFailedLine = qsizetype(l);
                lastFailedAt = at;
                ADD_FAILURE() << "byte " << int(quint8(byte)) << " at " << at << " of \""
                              << line.toStdString() << "\" (" << answerName(a)
                              << (utf16 ? ", UTF-16" : ", UTF-8") << "): " << left
                              << (stable ? "" : "the second save differs") << "\n"
                              << first.toStdString();
            }
    }
    EXPECT_EQ(failures, 0) << "of " << run;
}
