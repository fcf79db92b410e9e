// Layout templates: choosing the conditional fonts and frames of every person box, and
// reading and writing the built-in Standard report template.
#include "model/GEDCOMclassesRep.h"
#include "templates/Layout.h"

#include <QBuffer>
#include <QMap>
#include <benchmark/benchmark.h>

namespace
{

// A person box that answers its names from a small table.
class BenchRep : public TRep
{
public:
    explicit BenchRep(int i) : TRep(nullptr, nullptr, nullptr, nullptr)
    {
        sex = i % 2 ? QStringLiteral("M") : QStringLiteral("F");
        year = QString::number(1700 + i % 300);
    }
    QString GetInfo(const QString &info, TRepList *) override
    {
        if (info == u"SEX") return sex;
        if (info == u"BIRT.YEAR") return year;
        return QString();
    }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}
    QString sex, year;
};

// 100,000 boxes of a block with 10 items of 2 conditional fonts each and 2 conditional frames.
void BM_ConditionalFontsAndFrames(benchmark::State &state)
{
    TRenderContents block(cmIndi);
    for (int i = 0; i < 10; ++i) {
        TRenderContent *c = block.Add(std::make_unique<TRenderContent>(QStringLiteral("NAME")));
        c->conditionalfonts = std::make_unique<TConditionalRenderFonts>();
        c->conditionalfonts->Add(QStringLiteral("SEX=\"X\""), std::make_unique<TRenderFont>());
        c->conditionalfonts->Add(QStringLiteral("BIRT.YEAR<1800"), std::make_unique<TRenderFont>());
    }
    block.conditionalframes = std::make_unique<TConditionalRenderFrames>();
    block.conditionalframes->Add(QStringLiteral("SEX=\"X\""), std::make_unique<TRenderFrame>());
    block.conditionalframes->Add(QStringLiteral("SEX=\"F\""), std::make_unique<TRenderFrame>());
    std::vector<std::unique_ptr<BenchRep>> reps;
    for (int i = 0; i < 100000; ++i)
        reps.push_back(std::make_unique<BenchRep>(i));
    for (auto _ : state) {
        for (const auto &rep : reps) {
            benchmark::DoNotOptimize(block.Frame(rep.get()));
            for (int i = 0; i < block.Count(); ++i)
                benchmark::DoNotOptimize(block.GetItem(i)->RenderFont(rep.get()));
        }
    }
}
BENCHMARK(BM_ConditionalFontsAndFrames)->Unit(benchmark::kMillisecond);

void BM_LoadStandardReportTemplate(benchmark::State &state)
{
    const QByteArray data = *BuiltInLayoutData(QStringLiteral("Standard_ZoltReportLayout"));
    for (auto _ : state) {
        TRenderSettings t;
        t.graphtype = gtIndividualGroupList;
        if (!t.LoadFromXML(data)) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadStandardReportTemplate)->Unit(benchmark::kMillisecond);

void BM_WriteStandardReportTemplate(benchmark::State &state)
{
    TRenderSettings t;
    t.graphtype = gtIndividualGroupList;
    t.LoadFromXMLResource(QStringLiteral("Standard_ZoltReportLayout"));
    for (auto _ : state) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        t.SaveToXMLstream(b, false);
        benchmark::DoNotOptimize(b.data().size());
    }
}
BENCHMARK(BM_WriteStandardReportTemplate)->Unit(benchmark::kMillisecond);

// Saving a block of n items that share one info path: each gets a class name of its
// own (NAME, NAME2, NAME3 ...).
void BM_WriteTemplateItemsOfOnePath(benchmark::State &state)
{
    TRenderSettings t;
    t.graphtype = gtIndiList;
    for (int i = 0; i < state.range(0); ++i) t.IndiContents->Add(std::make_unique<TRenderContent>(QStringLiteral("NAME")));
    for (auto _ : state) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        t.SaveToXMLstream(b, false);
        benchmark::DoNotOptimize(b.data().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteTemplateItemsOfOnePath)->Arg(500)->Arg(2000)->Arg(8000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
