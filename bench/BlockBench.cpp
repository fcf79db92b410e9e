// Box contents: Calc of 100,000 person boxes of eight items over the tree named by
// ZOLT_BENCH_GEDCOM (python3 ../shared/tools/gen-gedcom.py 100000 /tmp/syn100k.ged),
// once with the info paths and once with literal texts only (measuring and line
// breaking alone); and drawing a page of 1,000 runs onto a QImage.
#include "BenchData.h"
#include "gedcom/GEDCOMfileRead.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/ShellServices.h"
#include "output/BlockLayout.h"
#include "output/BlockRender.h"
#include "output/Canvas.h"
#include "output/GraphOutput.h"
#include "output/GraphReps.h"
#include "output/InstallOutput.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace
{

// Fonts need a GUI application.
void needGuiApp()
{
    // The application is created at most once and never deleted. QGuiApplication keeps references
    // to argc and argv for its whole life, so both are static rather than locals of this call.
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "zolt_bench";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

class BlockBenchOutput : public TGraphOutput
{
};

TFamTree *blockBenchTree()
{
    // The comma expression runs InstallOutput once, on the first call, before the tree is fetched.
    // Later calls skip it but still fetch the tree, which makes it current again.
    static const bool installed = (InstallOutput(), true);
    Q_UNUSED(installed);
    return BenchGedcomTree();
}

// calcBoxes reads exactly eight entries from whichever array it is given, without a length check,
// so both arrays must keep at least eight.
const char *const kPaths[] = {"FULLNAME", "BIRT.DATE", "BIRT.LOCATION", "DEAT.DATE",
                              "DEAT.LOCATION", "OCCU", "FATHER.FULLNAME", "\"=LASTNAME & \", \" & FIRSTNAMES\""};
const char *const kLiterals[] = {"\"Johann Friedrich Miller\"", "\"12 MAR 1851\"", "\"Hamburg, Germany\"",
                                 "\"3 JAN 1920\"", "\"Altona, Hamburg, Germany\"", "\"Master carpenter and joiner\"",
                                 "\"Heinrich Wilhelm Miller\"", "\"Miller, Johann Friedrich\""};

// Builds one block description shared by all boxes, then one box per person, and times only the
// Calc calls. The items parameter alone decides whether the person's data is looked up or fixed
// text is laid out.
void calcBoxes(benchmark::State &state, const char *const *items)
{
    needGuiApp();
    TFamTree *tree = blockBenchTree();
    if (!tree) {
        state.SkipWithError("set ZOLT_BENCH_GEDCOM to a GEDCOM file");
        return;
    }
    TRenderContents block(cmIndi);
    for (int i = 0; i < 8; ++i) {
        block.Add(std::make_unique<TRenderContent>(QString::fromUtf8(items[i])));
        // A line break follows the items at odd indexes 1, 3, 5 and 7, so the eight items form
        // four rows of two.
        if (i % 2) block.Add(TRenderContent::CreateNewline());
    }
    // A smaller tree is measured whole and a larger one is cut at 100,000, so compare times
    // together with the "boxes" counter.
    const int count = std::min<int>(tree->INDIviduals.Count(), 100000);
    BlockBenchOutput output;
    TRepList list;
    for (int i = 0; i < count; ++i)
        list.append(new TIndiRep(tree->INDIviduals.GetItem(i), &block, &output, &list, nullptr));
    zolt::TRecordingCanvas canvas(96, 96);
    // Pixels per millimetre at the canvas's 96 dpi: 96 / 25.4 is about 3.78. It has to change
    // together with the two canvas arguments above.
    const double dpmm = 96 / 25.4;
    for (auto _ : state) {
        for (TRep *r : list) {
            double dx, dy;
            Calc(block, &canvas, dpmm, dpmm, static_cast<TLayoutRep *>(r), true, 45, 0, dx, dy);
        }
    }
    state.counters["boxes"] = count;
    // The boxes hold pointers to block, output and list, so they are freed while those locals are
    // still alive.
    FreeReps(list);
    // The faces must go while the application's font engine still exists.
    zolt::TFontMetrics::instance().resetSource();
}

void BM_CalcPersonBoxes(benchmark::State &state) { calcBoxes(state, kPaths); }
void BM_CalcPersonBoxesLiteral(benchmark::State &state) { calcBoxes(state, kLiterals); }

class PageRep : public TLayoutRep
{
public:
    PageRep() : TLayoutRep(nullptr, nullptr, nullptr, nullptr) {}
    // The display list below is filled by hand, so no info path has to be answered here. The three
    // overrides only make the class concrete.
    QString GetInfo(const QString &, TRepList *) override { return {}; }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}
};

void BM_RenderDisplayListPage(benchmark::State &state)
{
    needGuiApp();
    TRenderContents block(cmIndi);
    // The block gets a single content, and idx = 0 in every entry below refers to it.
    block.Add(std::make_unique<TRenderContent>(QStringLiteral("\"x\"")));
    PageRep rep;
    rep.posx = rep.posy = 0;
    rep.displaylist = std::make_unique<TRenderList>();
    zolt::TRecordingCanvas measure(96, 96);
    for (int i = 0; i < 1000; ++i) {
        auto e = std::make_unique<TRenderListEntry>();
        e->s = QStringLiteral("Run %1 of the page").arg(i);
        e->idx = 0;
        // Every seventh run from 0 to 994 gets style 1, which is 143 of the 1,000, so the page
        // mixes two font styles.
        e->f_style = i % 7 == 0 ? 1 : 0;
        // Measured once here, outside the timed loop, so that the benchmark covers drawing without
        // measuring these runs. It must come before the entry is moved into the list.
        CalcTextSize(*e, &measure, 96 / 25.4, 96 / 25.4, false, false, false);
        // Four columns 50 mm apart and 250 rows 1.1 mm apart. Run 999 lands at x = 150 and y = 249
        // * 1.1 = 273.9 mm, still within the height of an A4 page.
        e->xmm = float((i % 4) * 50);
        e->ymm = float((i / 4) * 1.1);
        rep.displaylist->Add(std::move(e));
    }
    QImage img(794 * 2, 1123 * 2, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::white);
        // The painter lives for one pass only, so it has ended before the next pass fills the
        // image. It is declared before the canvas that draws through it and therefore outlives it.
        QPainter p(&img);
        zolt::TPainterCanvas canvas(&p, 96, 96);
        RenderDisplayList(block, canvas, 96 / 25.4, 96 / 25.4, 1, 0, 0, &rep, false, false, false, false);
    }
    zolt::TFontMetrics::instance().resetSource();
}

} // namespace

// One iteration already lays out every box, so the count is fixed instead of letting the library
// repeat the pass.
BENCHMARK(BM_CalcPersonBoxes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CalcPersonBoxesLiteral)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderDisplayListPage)->Unit(benchmark::kMillisecond);
