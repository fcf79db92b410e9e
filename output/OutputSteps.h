#pragma once

// The headless steps of driving an output, shared by the output window, the tests and
// the benchmarks: laying out on a canvas, one idle step, preparing all pages and
// writing a PDF file. Messages and progress go through the output host.

#include <QByteArray>
#include <QString>

class TGraphOutput;
namespace zolt
{
class TCanvas;

// Sets the canvas, its dots per millimetre and the paper from the output's layout,
// throws the display lists away and prepares the first 10 pages.
void LayoutOutput(TGraphOutput &output, TCanvas *canvas, double dpiX, double dpiY);
// Prepares one more page while the page count is open; true when nothing is left.
bool IdleStep(TGraphOutput &output);
void PrepareAllPages(TGraphOutput &output);
// PDF readers refuse pages larger than 14,400 units (200 inches) a side.
constexpr double PDFMaxPageMm = 14400 / 72.0 * 25.4;
bool PDFSheetTooLarge(double widthMm, double heightMm);

// A sheet too large for one PDF page, cut as printing cuts it: pages of the paper, each
// showing the next part of the sheet within the margins, neighbours sharing the overlap,
// the sheet drawn at scale (1: its own size).
struct TPDFTiles {
    double paperWidth = 0, paperHeight = 0;          // mm
    double left = 0, top = 0, right = 0, bottom = 0; // margins, mm
    double overlap = 0;                              // mm
    double scale = 1;
    int columns = 1, rows = 1; // of the scaled sheet; see PDFTiles
    int Count() const { return columns * rows; }
};
// The tiles of a sheet on paper: columns and rows filled in.
TPDFTiles PDFTiles(double sheetWidth, double sheetHeight, TPDFTiles paper);
// The paper and margins of the output's layout, no overlap, its own size.
TPDFTiles PDFPaperTiles(const TGraphOutput &output);

// Writes every page into a new PDF file: a sheet too large for one PDF page in tiles
// (those given, or else the paper of its layout). The writer's error lines are shown by
// the host in one box captioned "PDF Error"; false when there were any. A write failure
// throws after they are shown.
bool SaveAsPDF(TGraphOutput &output, const QString &filename, const TPDFTiles *tiles = nullptr);
// Pages drawn ahead on worker threads while SaveAsPDF writes; 0 draws every page on
// the calling thread, a negative value twice as many as the pool has threads.
inline int PDFPagesAhead = -1;

enum class TMetafileKind { Emf, Wmf };
// Draws one page (of a tree sheet: the sheet, page 1) at 96 dpi, shadows included, on a
// metafile of the output's size and returns the file's bytes. title goes into the EMF
// header. The output's canvas is as before afterwards.
QByteArray RenderMetafile(TGraphOutput &output, int page, TMetafileKind kind, const QString &title = QString(),
                          int *replacedChars = nullptr);

} // namespace zolt
