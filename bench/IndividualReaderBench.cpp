// The person records of a GEDCOM file read into a new tree, the other records passed
// over, as the reader driver hands them out. The file is named by the environment
// variable ZOLT_BENCH_GEDCOM (python3 ../shared/tools/gen-gedcom.py 100000
// /tmp/syn100k.ged); without it the benchmark is skipped. Freeing the tree is not timed.
#include "gedcom/GEDCOMfileIndividual.h"
#include "gedcom/GEDCOMfileLines.h"
#include "gedcom/GEDCOMfileLog.h"
#include "gedcom/GEDCOMfileNotes.h"
#include "gedcom/GEDCOMfileReadContext.h"
#include "gedcom/GEDCOMfileTags.h"
#include "model/GEDCOMclassesImport.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"

#include <QBuffer>
#include <QFile>
#include <benchmark/benchmark.h>

#include "bench/BenchData.h"

namespace
{

void BM_ReadIndividuals(benchmark::State &state)
{
    const QByteArray &data = BenchGedcomText();
    if (data.isEmpty()) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    InitGEDCOMTagTrie();
    qint64 persons = 0;
    for (auto _ : state) {
        auto *tree = new TFamTree;
        SetCurrentTree(tree);
        PrepareImportTries(*tree);
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        TGedReadContext context;
        context.tree = tree;
        BeginGEDCOMRead(context, &buffer);
        if (context.encoding == TCharacterSet::Some8bit) context.encoding = TCharacterSet::UTF8;
        for (;;) {
            const TGEDCOMLine &line = ReadGEDCOMLine(context);
            if (line.tagCode == tagTRLR) break;
            if (line.tagCode == tagINDI)
                ReadGEDCOMIndividual(context, nullptr);
            else
                SkipGEDCOMStructure(context);
        }
        persons = tree->INDIviduals.size();
        state.PauseTiming();
        FreeNoteSourceLinks(context);
        FreeImportTries(*tree);
        delete tree;
        state.ResumeTiming();
    }
    state.counters["persons"] = double(persons);
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(BM_ReadIndividuals)->Unit(benchmark::kMillisecond);
