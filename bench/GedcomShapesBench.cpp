// Shapes of files that once read in more than linear time: one family of 20,000
// children whose FAMC lines carry PEDI (each looked up the child's link), and
// 100,000 CONC (or CONT) lines under one NAME and under one NOTE. Each reads a file made
// once per process into a new tree.
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

QTemporaryDir &shapesDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The file of a shape, made at its first use.
QString shapeFile(const char *name, const QByteArray &(*make)())
{
    const QString path = shapesDir().filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(make());
    }
    return path;
}

QByteArray family(bool pedi)
{
    constexpr int children = 20000;
    QByteArray g = "0 HEAD\n1 CHAR UTF-8\n0 @I0@ INDI\n1 NAME H /B/\n1 FAMS @F1@\n";
    for (int i = 1; i <= children; ++i) {
        const QByteArray n = QByteArray::number(i);
        g += "0 @I" + n + "@ INDI\n1 NAME K" + n + " /B/\n1 FAMC @F1@\n";
        if (pedi) g += "2 PEDI birth\n";
    }
    g += "0 @F1@ FAM\n1 HUSB @I0@\n";
    for (int i = 1; i <= children; ++i)
        g += "1 CHIL @I" + QByteArray::number(i) + "@\n";
    return g + "0 TRLR\n";
}

QByteArray continued(const QByteArray &head, const QByteArray &tag = "CONC")
{
    constexpr int lines = 100000;
    QByteArray g = "0 HEAD\n1 CHAR UTF-8\n" + head;
    for (int i = 0; i < lines; ++i)
        g += "2 " + tag + " part" + QByteArray::number(i) + " \n";
    return g + "0 TRLR\n";
}

const QByteArray &familyPlain()
{
    static const QByteArray g = family(false);
    return g;
}
const QByteArray &familyPedi()
{
    static const QByteArray g = family(true);
    return g;
}
const QByteArray &longName()
{
    static const QByteArray g = continued("0 @I1@ INDI\n1 NAME A /B/\n");
    return g;
}
const QByteArray &longNote()
{
    static const QByteArray g = continued("0 @I1@ INDI\n1 NAME A /B/\n1 NOTE start\n");
    return g;
}
const QByteArray &longNameLines()
{
    static const QByteArray g = continued("0 @I1@ INDI\n1 NAME A /B/\n", "CONT");
    return g;
}
const QByteArray &longNoteLines()
{
    static const QByteArray g = continued("0 @I1@ INDI\n1 NAME A /B/\n1 NOTE start\n", "CONT");
    return g;
}

void readShape(benchmark::State &state, const QString &path)
{
    ExceptionsToNotes = 2;
    for (auto _ : state) {
        auto *tree = new TFamTree;
        SetCurrentTree(tree);
        if (!ReadGEDCOMFile(path, nullptr, nullptr, false, nullptr)) {
            state.SkipWithError("the file could not be read");
            delete tree;
            return;
        }
        state.PauseTiming();
        delete tree;
        state.ResumeTiming();
    }
}

// Argument: 0 without PEDI lines, 1 with.
void BM_ReadBigFamily(benchmark::State &state)
{
    readShape(state, state.range(0) ? shapeFile("family-pedi.ged", familyPedi)
                                     : shapeFile("family.ged", familyPlain));
}

// Argument: 0 CONC lines under a NAME, 1 under a NOTE, 2 and 3 the same with CONT.
void BM_ReadLongContinuation(benchmark::State &state)
{
    switch (state.range(0)) {
    case 0:
        return readShape(state, shapeFile("name.ged", longName));
    case 1:
        return readShape(state, shapeFile("note.ged", longNote));
    case 2:
        return readShape(state, shapeFile("name-cont.ged", longNameLines));
    default:
        return readShape(state, shapeFile("note-cont.ged", longNoteLines));
    }
}

// Continuation lines by count, to show the read linear in them: shape 0 a NAME
// whose CONC lines a CONT line interrupts in turn, 1 a PLAC of CONC lines, 2 a PLAC
// whose CONC lines a CONT line interrupts in turn; the argument: the number of
// continuation lines. Each shape gets its own fit of the cost to that number.
void BM_ReadContinuationLines(benchmark::State &state, int shape)
{
    const int lines = int(state.range(0));
    const QByteArray head = shape == 0 ? QByteArray("0 @I1@ INDI\n1 NAME A /B/\n")
                                       : QByteArray("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC Kiel\n");
    const QByteArray name = "cont-" + QByteArray::number(shape) + '-' + QByteArray::number(lines);
    QByteArray g = "0 HEAD\n1 CHAR UTF-8\n" + head;
    for (int i = 0; i < lines; ++i) {
        const QByteArray tag = shape != 1 && i % 2 ? "CONT" : "CONC";
        g += QByteArray::number(shape == 0 ? 2 : 3) + ' ' + tag + " p" + QByteArray::number(i) + '\n';
    }
    g += "0 TRLR\n";
    const QString path = shapesDir().filePath(QString::fromLatin1(name + ".ged"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(g) != g.size()) {
            state.SkipWithError("the file could not be made");
            return;
        }
    }
    readShape(state, path);
    state.counters["lines"] = lines;
    state.SetComplexityN(lines);
}

// One person and one family with thousands of links each, to families and children
// the file does not hold, every one with a line below it.
void BM_ReadLinksToNothing(benchmark::State &state)
{
    const int links = int(state.range(0));
    QByteArray g = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n";
    for (int i = 0; i < links; ++i)
        g += "1 FAMC @F" + QByteArray::number(i + 100) + "@\n2 PEDI adopted\n";
    g += "0 @F1@ FAM\n";
    for (int i = 0; i < links; ++i)
        g += "1 CHIL @I" + QByteArray::number(i + 100) + "@\n2 _X y\n";
    g += "0 TRLR\n";
    const QString path = shapesDir().filePath(QStringLiteral("nothing-%1.ged").arg(links));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(g) != g.size()) {
            state.SkipWithError("the file could not be made");
            return;
        }
    }
    readShape(state, path);
    state.counters["links"] = links;
    state.SetComplexityN(links);
}

} // namespace

BENCHMARK_CAPTURE(BM_ReadContinuationLines, NAME, 0)
    ->ArgName("lines")
    ->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadContinuationLines, PLAC, 1)
    ->ArgName("lines")
    ->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadContinuationLines, PLAC_CONT, 2)
    ->ArgName("lines")
    ->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLinksToNothing)
    ->ArgName("links")
    ->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBigFamily)->ArgName("pedi")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLongContinuation)
    ->ArgName("shape")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);
