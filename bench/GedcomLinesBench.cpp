// Every line of a GEDCOM file through the line reader, the splitter, the value decoder
// and the tag trie, in UTF-8, UTF-16 and ANSEL. The file is named by the environment
// variable ZOLT_BENCH_GEDCOM (python3 ../shared/tools/gen-gedcom.py 100000
// /tmp/syn100k.ged); without it the benchmarks are skipped. The converted forms are
// made in memory.
#include "gedcom/GEDCOMfileCharsets.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>

#include "bench/BenchData.h"

namespace
{

QByteArray encoded(TCharacterSet encoding)
{
    const QByteArray &text = BenchGedcomText();
    switch (encoding) {
    case TCharacterSet::UnicodeLH:
        return UnicodeToUTF16(QString(QChar(0xFEFF)) + QString::fromUtf8(text), false);
    case TCharacterSet::ANSEL:
        return UnicodeToAnsel(QString::fromUtf8(text));
    default:
        return text;
    }
}

void readAllLines(benchmark::State &state, TCharacterSet encoding)
{
    if (BenchGedcomText().isEmpty()) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    const QByteArray data = encoded(encoding);
    InitGEDCOMTagTrie();
    qint64 lines = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        TGedReadContext context;
        BeginGEDCOMRead(context, &buffer);
        context.encoding = encoding;
        while (!context.eof()) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            benchmark::DoNotOptimize(line.tagCode);
            benchmark::DoNotOptimize(line.value.size());
        }
        lines = context.GEDCOMLineNumber;
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["lines"] = double(lines);
    state.counters["MB"] = double(data.size()) / 1e6;
}

void BM_GedcomLinesUtf8(benchmark::State &state)
{
    readAllLines(state, TCharacterSet::UTF8);
}
void BM_GedcomLinesUtf16(benchmark::State &state)
{
    readAllLines(state, TCharacterSet::UnicodeLH);
}
void BM_GedcomLinesAnsel(benchmark::State &state)
{
    readAllLines(state, TCharacterSet::ANSEL);
}

} // namespace

BENCHMARK(BM_GedcomLinesUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GedcomLinesUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GedcomLinesAnsel)->Unit(benchmark::kMillisecond);
