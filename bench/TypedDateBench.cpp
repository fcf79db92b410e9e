// Reading typed dates: a long text of any kind is read in time linear in its length
// (the fitted complexity should come out as N). Texts without digits go through the
// qualifier search, texts with blanks and month words through the part readers,
// ordinal numbers through the dropping of their suffixes.
#include "model/DateDisplaySettings.h"
#include "model/GEDCOMclassesDate.h"
#include "model/Language.h"

#include <benchmark/benchmark.h>

namespace
{

enum TText { NoDigits, Blanks, MonthWords, Signs, Ordinals };

QString longText(TText kind, qsizetype n)
{
    QString s;
    s.reserve(n + 16);
    switch (kind) {
    case NoDigits: // a word that never becomes a qualifier or month
        while (s.size() < n) s += QStringLiteral("abcdefgh ");
        break;
    case Blanks: // a date with a long run of blanks inside
        s = QStringLiteral("12") + QString(n, u' ') + QStringLiteral("1850");
        break;
    case MonthWords: // month words and numbers
        while (s.size() < n) s += QStringLiteral("12 Mar 1850 ");
        break;
    case Ordinals: // ordinal numbers, each of whose suffixes is dropped
        while (s.size() < n) s += QStringLiteral("12th 1st ");
        break;
    case Signs: // separators and unknown marks before a date
        while (s.size() < n) s += QStringLiteral("?-~ ");
        s += QStringLiteral("Mar 1850");
        break;
    }
    return s;
}

void BM_TypedDate(benchmark::State &state, TText kind)
{
    LoadLanguageFile(lngENGLISH, {});
    SetDateFormat(QStringLiteral("M/d/yyyy"));
    const QString text = longText(kind, state.range(0));
    for (auto _ : state) {
        TDate d;
        d.notreetouch = true;
        benchmark::DoNotOptimize(d.SetStrAndCheck(text));
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(BM_TypedDate, NoDigits, NoDigits)->RangeMultiplier(4)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypedDate, Blanks, Blanks)->RangeMultiplier(4)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypedDate, MonthWords, MonthWords)->RangeMultiplier(4)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypedDate, Ordinals, Ordinals)->RangeMultiplier(4)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TypedDate, Signs, Signs)->RangeMultiplier(4)->Range(1250, 80000)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace
