// Cross-link checks over one generation row of partner boxes: every partner line asks
// for the positions of its person and the partner in the row. With numbered = 1 the
// row is numbered once before the pass; with 0 every answer searches the row.
#include "output/Connector.h"
#include "output/GraphOutput.h"

#include <benchmark/benchmark.h>

namespace
{

class BenchOutput : public TGraphOutput
{
};

void BM_CheckCrosslinksRow(benchmark::State &state)
{
    const int couples = int(state.range(0));
    const bool numbered = state.range(1) != 0;
    BenchOutput output;
    TRenderConnector style;
    TRepList row, all;
    std::vector<TConnectorRep *> lines;
    for (int i = 0; i < couples; ++i) {
        auto *h = new TIndiRep(nullptr, nullptr, &output, &row, nullptr);
        auto *w = new TIndiRep(nullptr, nullptr, &output, &row, nullptr);
        auto *f = new TFamRep(nullptr, h, w, nullptr, &output, &row, nullptr);
        h->generation = w->generation = f->generation = 1;
        row << h << f << w;
        all << h << f << w;
        for (auto [p, lt] : {std::pair{h, ltHusbandFamily}, {w, ltWifeFamily}}) {
            auto *c = new TConnectorRep(&style, p, chBottomCenter, f, chTopCenter, lt);
            lines.push_back(c);
            all << c;
        }
    }
    for (auto _ : state) {
        if (numbered) zolt::NumberRepPositions(row);
        int count = 0;
        for (TConnectorRep *c : lines)
            zolt::CheckCrosslinks(style, *c, count);
        benchmark::DoNotOptimize(count);
        zolt::ForgetRepPositions();
    }
    state.counters["lines"] = double(lines.size());
    FreeReps(all);
}
BENCHMARK(BM_CheckCrosslinksRow)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

} // namespace
