// The FAM records of a large file through the family reader; every other line is only
// read. The file is named by the environment variable ZOLT_BENCH_GEDCOM (python3
// ../shared/tools/gen-gedcom.py 100000 /tmp/syn100k.ged); without it the benchmark
// is skipped.
// BM_GedcomLinesUtf8 gives the share of the line reader alone.
#include "gedcom/GEDCOMfileFamily.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesTree.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>

#include "bench/BenchData.h"

namespace
{

void BM_FamilyReader(benchmark::State &state)
{
    const QByteArray &data = BenchGedcomText();
    if (data.isEmpty()) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    InitGEDCOMTagTrie();
    qint64 families = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto *tree = new TFamTree;
        SetCurrentTree(tree);
        PrepareImportTries(*tree);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QBuffer log;
        log.open(QIODevice::WriteOnly);
        TGedReadContext context;
        context.tree = tree;
        BeginGEDCOMRead(context, &buffer);
        context.encoding = TCharacterSet::UTF8;
        context.importLog = &log;
        state.ResumeTiming();

        while (!context.eof()) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.level == 0 && line.tagCode == tagFAM) ReadGEDCOMFamily(context, nullptr);
        }

        state.PauseTiming();
        families = tree->FAMilies.size();
        FreeImportTries(*tree);
        delete tree;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["families"] = double(families);
}

} // namespace

BENCHMARK(BM_FamilyReader)->Unit(benchmark::kMillisecond);
