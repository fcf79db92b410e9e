#include "output/OutputSteps.h"

#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesNote.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/EmfCanvas.h"
#include "output/GraphOutput.h"
#include "output/OutputHost.h"
#include "output/ParallelFor.h"
#include "output/PrintPDF.h"
#include "platform/ThreadPools.h"
#include "templates/PageTiles.h"

#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <future>
#include <cmath>
#include <limits>
#include <memory>

namespace zolt
{

void LayoutOutput(TGraphOutput &output, TCanvas *canvas, double dpiX, double dpiY)
{
    output.destcanvas = canvas;
    output.destHorzDpmm = dpiX / 25.4;
    output.destVertDpmm = dpiY / 25.4;
    const TRenderSettings &rs = *output.rendersettings;
    output.paperwidth = rs.PaperWidth;
    output.paperheight = rs.PaperHeight;
    output.printwidth = rs.PrintWidth;
    output.printheight = rs.PrintHeight;
    output.ThrowDisplayLists();
    output.preparedpages = 0;
    output.numpages = -1;
    output.PreparePage(10);
}

bool IdleStep(TGraphOutput &output)
{
    if (output.numpages != -1) return true;
    output.PreparePage(output.preparedpages + 1);
    return output.numpages != -1;
}

void PrepareAllPages(TGraphOutput &output)
{
    if (output.numpages == -1) output.PreparePage(std::numeric_limits<int>::max());
}

bool PDFSheetTooLarge(double widthMm, double heightMm)
{
    return widthMm > PDFMaxPageMm || heightMm > PDFMaxPageMm;
}

TPDFTiles PDFTiles(double sheetWidth, double sheetHeight, TPDFTiles paper)
{
    const double s = paper.scale > 0 && std::isfinite(paper.scale) ? paper.scale : 1;
    paper.scale = s;
    paper.columns = TileCount(sheetWidth * s, paper.paperWidth, paper.left, paper.right, paper.overlap);
    paper.rows = TileCount(sheetHeight * s, paper.paperHeight, paper.top, paper.bottom, paper.overlap);
    return paper;
}

TPDFTiles PDFPaperTiles(const TGraphOutput &output)
{
    const TRenderSettings &rs = *output.rendersettings;
    TPDFTiles t;
    t.paperWidth = rs.PaperWidth;
    t.paperHeight = rs.PaperHeight;
    t.left = rs.LeftMargin;
    t.top = rs.TopMargin;
    t.right = rs.RightMargin;
    t.bottom = rs.BottomMargin;
    // A layout that names no paper (or margins that leave none of it) would give
    // tiles a millimetre apart: A4 with 10 mm margins instead.
    const auto usable = [](double paper, double a, double b) {
        return paper >= 50 && paper <= PDFMaxPageMm && a >= 0 && b >= 0 && paper - a - b >= 20;
    };
    if (!usable(t.paperWidth, t.left, t.right) || !usable(t.paperHeight, t.top, t.bottom)) {
        t.paperWidth = 210;
        t.paperHeight = 297;
        t.left = t.top = t.right = t.bottom = 10;
    }
    return PDFTiles(output.width, output.height, t);
}

namespace
{
// The tiles of a sheet, one PDF page each in reading order: the sheet scaled and
// moved so that the tile's part lies in the page's printable area, clipped to it.
void writeTiles(TGraphOutput &output, TPrintPDF &pdf, const QStringList &fonts, const TPDFTiles &t)
{
    constexpr double pt = 72 / 25.4;
    const double stepX = t.paperWidth - t.left - t.right - EffectiveTileOverlap(t.paperWidth, t.left, t.right, t.overlap);
    const double stepY =
        t.paperHeight - t.top - t.bottom - EffectiveTileOverlap(t.paperHeight, t.top, t.bottom, t.overlap);
    const double H = t.paperHeight * pt;
    const int pages = t.Count();
    struct Restore {
        TGraphOutput &o;
        ~Restore() { o.pdfpiece[0] = 0, o.pdfpiece[1] = 0, o.pdfpiece[2] = -1, o.pdfpiece[3] = -1; }
    } restore{output};
    for (int row = 0; row < t.rows; ++row)
        for (int col = 0; col < t.columns; ++col) {
            const int p = row * t.columns + col + 1;
            OutputHost().UpdateProgress(int(qint64(p) * 100 / pages), GetText(3976) + u' ' + QString::number(p));
            OutputHost().ProcessPendingEvents();
            if (p > 1) pdf.NewPage();
            // Paper point (x, y) shows the scaled sheet's point (x + col * stepX, y + row * stepY).
            const double ax = col * stepX, ay = row * stepY;
            output.pdfpiece[0] = (t.left + ax) / t.scale;
            output.pdfpiece[1] = (t.top + ay) / t.scale;
            output.pdfpiece[2] = (t.paperWidth - t.right + ax) / t.scale;
            output.pdfpiece[3] = (t.paperHeight - t.bottom + ay) / t.scale;
            pdf.PushStack();
            pdf.ClipRectangle(float(t.left * pt), float(t.top * pt), float((t.paperWidth - t.right) * pt),
                              float((t.paperHeight - t.bottom) * pt));
            pdf.CurrentTransformationMatrix(float(t.scale), 0, 0, float(t.scale), float(-ax * pt),
                                            float(H - t.scale * H + ay * pt));
            output.destpage = 1;
            output.RenderPDF(pdf, fonts);
            pdf.PopStack();
        }
}
} // namespace

bool SaveAsPDF(TGraphOutput &output, const QString &filename, const TPDFTiles *tiles)
{
    PrepareAllPages(output);
    // A long document's pages are kept until the end: a large piece of work.
    const TLargeWork large(output.numpages > 100);
    const bool tiled = tiles || PDFSheetTooLarge(output.width, output.height);
    const TPDFTiles paperTiles = tiled && !tiles ? PDFPaperTiles(output) : TPDFTiles();
    if (tiled && !tiles) tiles = &paperTiles;
    auto pdf = std::make_unique<TPrintPDF>();
    pdf->FileName = filename;
    pdf->DocumentInformation.Title = output.caption(1);
    pdf->DocumentInformation.Creator = QStringLiteral("Zolt! ") + ProgramVersion;
    // The author is the first submitter of the tree the output shows.
    TFamTree *tree = output.startindi ? output.startindi->Tree() : CurrentTree();
    if (tree && tree->SUBMitters.Count() > 0 && tree->SUBMitters.GetItem(0))
        pdf->DocumentInformation.Author = tree->SUBMitters.GetItem(0)->Name;
    // A sheet too large for one page goes on pages of paper at its own size (or the
    // scale asked for), never onto one page shrunk until its text cannot be read.
    pdf->PageWidth = float((tiles ? tiles->paperWidth : output.width) * 72 / 25.4);
    pdf->PageHeight = float((tiles ? tiles->paperHeight : output.height) * 72 / 25.4);
    const QStringList fonts = output.EnumFontNames(true);
    pdf->SetFontsList(fonts);
    // All of the writer's lines in one box, not one box per line.
    auto showErrors = [&] {
        if (!pdf->ErrorList.isEmpty())
            OutputHost().MessageBox(QStringLiteral("PDF Error"), pdf->ErrorList.join(u'\n'));
    };
    try {
        pdf->BeginDoc();
        const int pages = std::max(output.numpages, 1);
        OutputHost().ShowProgress(output.caption(1));
        if (tiles) {
            writeTiles(output, *pdf, fonts, *tiles);
            OutputHost().HideProgress();
            pdf->EndDoc();
            showErrors();
            return pdf->ErrorList.isEmpty();
        }
        // Pages are drawn ahead on worker threads where the output allows it; each is
        // taken in page order, or drawn here when its writer could not draw it alone.
        struct Ahead {
            std::unique_ptr<TPrintPDF> writer;
            std::future<bool> done;
        };
        std::deque<Ahead> ahead;
        QThreadPool *pool = zolt::WorkPool();
        const int window =
            output.numpages <= 1 ? 0 : PDFPagesAhead >= 0 ? PDFPagesAhead : std::max(2, pool->maxThreadCount()) * 2;
        int next = 2; // the page drawn here first settles the fonts the others rely on
        auto waitAll = [&] {
            for (Ahead &a : ahead)
                if (a.done.valid()) a.done.wait();
            ahead.clear();
        };
        try {
            for (int p = 1; p <= pages; ++p) {
                OutputHost().UpdateProgress(p * 100 / pages, GetText(3976) + u' ' + QString::number(p));
                if (p > 1) pdf->NewPage();
                bool taken = false;
                if (!ahead.empty()) {
                    Ahead a = std::move(ahead.front());
                    ahead.pop_front();
                    taken = a.done.get() && pdf->TakePage(*a.writer);
                }
                if (!taken) {
                    output.destpage = p;
                    output.RenderPDF(*pdf, fonts);
                }
                while (window > 0 && next <= pages && int(ahead.size()) < window) {
                    Ahead a;
                    a.writer = pdf->PageWriter(next);
                    TPrintPDF *w = a.writer.get();
                    const int page = next;
                    // The writer is owned here; the task only borrows it until done.
                    auto task = std::make_shared<std::packaged_task<bool()>>([&output, w, page]() -> bool {
                        const bool ok = output.RenderPDFPageOnWorker(*w, page);
                        if (ok) w->FinishPage();
                        return ok;
                    });
                    a.done = task->get_future();
                    StartOnPool(pool, [task] { (*task)(); });
                    ahead.push_back(std::move(a));
                    ++next;
                }
            }
        } catch (...) {
            waitAll();
            throw;
        }
        OutputHost().HideProgress();
        pdf->EndDoc();
    } catch (...) {
        OutputHost().HideProgress();
        showErrors();
        throw;
    }
    showErrors();
    return pdf->ErrorList.isEmpty();
}

QByteArray RenderMetafile(TGraphOutput &output, int page, TMetafileKind kind, const QString &title,
                          int *replacedChars)
{
    TCanvas *const before = output.destcanvas;
    const double horz = output.destHorzDpmm, vert = output.destVertDpmm;
    auto draw = [&](TCanvas &canvas) {
        output.destcanvas = &canvas;
        output.destHorzDpmm = output.destVertDpmm = kMetafileDpi / 25.4;
        // Everything from the page's corner on, as for a picture of the page.
        output.minx = output.miny = -5;
        output.maxx = output.maxy = 1e8;
        output.offx = output.offy = 0;
        output.destpage = std::max(1, page);
        if (output.preparedpages < output.destpage) output.PreparePage(output.destpage);
        output.Render(1, false, false);
    };
    QByteArray bytes;
    try {
        if (kind == TMetafileKind::Emf) {
            TEmfCanvas canvas(output.width, output.height, title);
            draw(canvas);
            bytes = canvas.finish();
        } else {
            TWmfCanvas canvas(output.width, output.height);
            draw(canvas);
            bytes = canvas.finish();
            if (replacedChars)
                *replacedChars = canvas.replacedChars();
        }
    } catch (...) {
        output.destcanvas = before;
        output.destHorzDpmm = horz;
        output.destVertDpmm = vert;
        throw;
    }
    output.destcanvas = before;
    output.destHorzDpmm = horz;
    output.destVertDpmm = vert;
    return bytes;
}

} // namespace zolt
