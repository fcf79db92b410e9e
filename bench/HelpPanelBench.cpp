// The help panel's markup reader on texts of many "<": the reader must stay
// linear (10,000 to 100,000 of each shape). Needs a GUI application for the
// document's fonts; run these alone (--benchmark_filter=HelpPanel).
#include "controls/HelpPanel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace
{

bool guiApp()
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// 0: bare "<"; 1: "<" with one ">" at the very end; 2: elements whose closing
// tag is missing in their range but present at the end of the text; 3: "<A"
// and "<1" without ">".
QString markup(int shape, int n)
{
    QString s;
    switch (shape) {
    case 0: s = QString(n, u'<'); break;
    case 1: s = QString(n, u'<') + u'>'; break;
    case 2:
        for (int i = 0; i < n / 10; ++i) s += QStringLiteral("<B><I>x</B>");
        s += QStringLiteral("</I>");
        break;
    default:
        for (int i = 0; i < n / 2; ++i) s += i % 2 ? QStringLiteral("<A") : QStringLiteral("<1");
        break;
    }
    return s;
}

void BM_HelpPanelReadMarkup(benchmark::State &state, int shape)
{
    if (!guiApp()) {
        state.SkipWithError("needs a GUI application");
        return;
    }
    const QString text = markup(shape, int(state.range(0)));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    for (auto _ : state) {
        QTextDocument doc;
        helppanel::TLinkList links;
        LoadMiniHTML(&doc, text, font, QColor(), links);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetComplexityN(state.range(0));
}
// One family per shape, each with its own fit of the cost to the text's length.
#define ZOLT_HELP_PANEL_SHAPE(name, shape)                                                           \
    BENCHMARK_CAPTURE(BM_HelpPanelReadMarkup, name, shape)                                          \
        ->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)                                           \
        ->Complexity()                                                                             \
        ->Unit(benchmark::kMillisecond)
ZOLT_HELP_PANEL_SHAPE(bare, 0);
ZOLT_HELP_PANEL_SHAPE(closedAtEnd, 1);
ZOLT_HELP_PANEL_SHAPE(unclosedElements, 2);
ZOLT_HELP_PANEL_SHAPE(withoutClose, 3);

} // namespace
