// Randomly damaged copies of real and hand-made GEDCOM files: every copy reads to
// the end without a crash, a hang or a leaked record. The damage is seeded, so a
// failure names the copy that shows it.

#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "model/TreeFixture.h"

#include "common/TestData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <random>

using namespace zolt::test;

namespace
{

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    return lines;
}

// One to four kinds of damage, each where the generator says.
QByteArray damage(QByteArray bytes, std::mt19937 &rng)
{
    auto pick = [&](qsizetype n) { return n > 0 ? qsizetype(rng() % quint64(n)) : 0; };
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps && !bytes.isEmpty(); ++s) {
        switch (rng() % 9) {
        case 0: // a byte of any value
            bytes[pick(bytes.size())] = char(rng() % 256);
            break;
        case 1: { // a line gone
            QList<QByteArray> lines = splitLines(bytes);
            lines.removeAt(pick(lines.size()));
            bytes = lines.join('\n');
            break;
        }
        case 2: { // a line twice
            QList<QByteArray> lines = splitLines(bytes);
            const qsizetype i = pick(lines.size());
            lines.insert(i, lines.at(i));
            bytes = lines.join('\n');
            break;
        }
        case 3: { // two lines swapped
            QList<QByteArray> lines = splitLines(bytes);
            lines.swapItemsAt(pick(lines.size()), pick(lines.size()));
            bytes = lines.join('\n');
            break;
        }
        case 4: { // another level
            QList<QByteArray> lines = splitLines(bytes);
            const qsizetype i = pick(lines.size());
            static const char *levels[] = {"0", "1", "2", "5", "9", "10", "99", ""};
            const qsizetype blank = lines[i].indexOf(' ');
            if (blank > 0) lines[i].replace(0, blank, levels[rng() % 8]);
            bytes = lines.join('\n');
            break;
        }
        case 5: // the file cut short
            bytes.truncate(pick(bytes.size()));
            break;
        case 6: { // pieces that readers must take apart
            static const char *bits[] = {"@", "@@", " @X1@ ", "\r", "\n0 ", "\0", "\xFF\xFE",
                                         "\xE0", "\xC3", " CONC ", " CONT ", "\n1 DATE ",
                                         "\n2 PLAC ", "\n1 FAMC @F1@", "\n1 HUSB @I1@"};
            const char *b = bits[rng() % 15];
            const QByteArray bit(b, *b ? qsizetype(strlen(b)) : 1); // "\0" is one byte
            bytes.insert(pick(bytes.size()), bit);
            break;
        }
        case 7: { // a line end gone: two lines become one
            const qsizetype i = bytes.indexOf('\n', pick(bytes.size()));
            if (i >= 0) bytes.remove(i, 1);
            break;
        }
        default: { // a long run of one character
            bytes.insert(pick(bytes.size()), QByteArray(int(300 + rng() % 3000), 'x'));
            break;
        }
        }
    }
    return bytes;
}

class MutationTest : public TreeTest
{
public:
    void TearDown() override
    {
        SetGEDCOMReadOpener({});
        ExceptionsToNotes = 0;
        TreeTest::TearDown();
    }
};

} // namespace

TEST_F(MutationTest, DamagedFilesReadWithoutHarm)
{
    QStringList files = {gedcomSample(u"gedcom555/555SAMPLE.GED"_qs),
                         gedcomSample(u"gedcom555/555SAMPLE16LE.GED"_qs),
                         gedcomSample(u"gedcom555/REMARR.GED"_qs),
                         gedcomSample(u"samples/bach.ged"_qs),
                         gedcomSample(u"samples/allged.ged"_qs),
                         gedcomSample(u"encoding/ansel_specified.ged"_qs)};
    for (const QFileInfo &fi : QDir(fixture(u"gedcom"_qs)).entryInfoList({u"*.ged"_qs}, QDir::Files))
        files << fi.filePath();
    QList<QByteArray> originals;
    for (const QString &f : std::as_const(files))
        originals << readAll(f);

    QByteArray current;
    SetGEDCOMReadOpener([&](const QString &) -> std::unique_ptr<QIODevice> {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(current);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    });
    std::mt19937 rng(20261214);
    constexpr int copies = 3000;
    for (int copy = 0; copy < copies; ++copy) {
        const qsizetype which = qsizetype(rng() % quint64(originals.size()));
        current = damage(originals.at(which), rng);
        ExceptionsToNotes = quint8(1 + copy % 2);
        SCOPED_TRACE(QStringLiteral("copy %1 of %2").arg(copy).arg(files.at(which)).toStdString());
        delete tree;
        tree = new TFamTree;
        SetCurrentTree(tree);
        ReadGEDCOMFile(u"/nonexistent/damaged.ged"_qs, nullptr, nullptr, false, nullptr);
        ASSERT_FALSE(tree->isloading);
        if (HasFailure()) break;
    }
}
