// Drawing a page of boxes: gradient, border, a recoloured built-in frame and a
// blurred drop shadow each, at 150 dpi.
#include "output/Canvas.h"
#include "output/FrameRender.h"
#include "output/PictureCache.h"
#include "output/ShadowFuncs.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace
{

using namespace zolt;

void ensureGuiApp()
{
    // The static initialiser creates the application on the first call only. The platform variable
    // is set before construction, which is when Qt reads it.
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zolt_bench";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

void BM_Draw200FramedBoxes(benchmark::State &state)
{
    ensureGuiApp();
    // Installed before any frame is drawn and taken out again after the last pass, so the loader
    // does not stay set for later benchmarks.
    InstallFramePictureLoader();
    const double dpmm = 150 / 25.4;
    const int columns = 10, rows = 20;
    const double bw = 45, bh = 20; // millimetres
    std::vector<std::unique_ptr<TRenderFrame>> frames;
    for (int i = 0; i < columns * rows; ++i) {
        auto f = std::make_unique<TRenderFrame>();
        f->fill = f->gradient = f->line = f->picture = f->colorize = true;
        f->fillcolor = 0xF0F0F0;
        f->gradientcolor = 0xC08040 + TColor(i);
        // The angles cycle through 0, 30 and so on up to 180 degrees, while the colours differ
        // from box to box.
        f->gradientangle = 30 * (i % 7);
        f->linecolor = 0x404040 + TColor(i) * 0x100;
        f->linewidth = 3;
        f->shadow = true;
        f->shadowxmm = f->shadowymm = 1.5f;
        f->shadowgaussmm = 1;
        f->shadowalpha = 0.5f;
        // Cycles through nine names, *CFRAME00 to *CFRAME08, so each picture is used by 22 or 23
        // of the 200 boxes in different colours.
        f->SetPicFile(QStringLiteral("*CFRAME0%1").arg(i % 9));
        frames.push_back(std::move(f));
    }
    // Each box takes a cell of 50 by 25 mm, so ten columns and twenty rows both span 500 mm, or
    // 2952 pixels at 150 dpi.
    QImage page(int(columns * (bw + 5) * dpmm), int(rows * (bh + 5) * dpmm), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter p(&page);
        TPainterCanvas canvas(&p, 150, 150);
        for (int i = 0; i < columns * rows; ++i) {
            TRenderFrame &f = *frames[size_t(i)];
            // Box 23 is in column 3, row 2, which puts it at x = 3 * 50 + 2 = 152 mm and y = 2 *
            // 25 + 2 = 52 mm.
            const double x = (i % columns) * (bw + 5) + 2, y = (i / columns) * (bh + 5) + 2;
            const int w = int(bw * dpmm), h = int(bh * dpmm);
            if (state.range(0) != 1) {
            // The shadow: the silhouette on white, blurred and blended.
            QImage silhouette(w, h, QImage::Format_ARGB32);
            // A new QImage has undefined pixels, so the white ground must be painted before the
            // mask.
            silhouette.fill(Qt::white);
            {
                // The inner block ends the painter before the silhouette is turned into a picture.
                QPainter sp(&silhouette);
                TPainterCanvas sc(&sp, 150, 150);
                RenderFrameMask(f, sc, 0, 0, bw, bh, 0, dpmm, dpmm, 1);
            }
            const TPicture shape = TPicture::fromImage(silhouette);
            // The shadow is shifted 1.5 mm right and down, and its 1 mm blur becomes about 5.9
            // pixels.
            DrawDropShadow(canvas, int((x + f.shadowxmm) * dpmm), int((y + f.shadowymm) * dpmm), w, h, &shape,
                           f.shadowalpha, float(f.shadowgaussmm * dpmm), 0);
            }
            // Drawn after the shadow, so the frame covers the part of it that lies underneath.
            if (state.range(0) != 2)
                RenderFrame(f, canvas, x, y, bw, bh, 0, dpmm, dpmm, 1, 0, 0);
        }
        benchmark::DoNotOptimize(page.bits());
    }
    SetFramePictureLoader(nullptr);
}
// 0: everything; 1: without the shadows; 2: the shadows alone.
BENCHMARK(BM_Draw200FramedBoxes)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
