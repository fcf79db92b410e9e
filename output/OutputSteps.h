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
// Writes every page into a new PDF file. The writer's error lines are shown by the host
// in one box captioned "PDF Error"; false when there were any. A write failure throws
// after they are shown.
bool SaveAsPDF(TGraphOutput &output, const QString &filename);
// Pages drawn ahead on worker threads while SaveAsPDF writes; 0 draws every page on
// the calling thread, a negative value twice as many as the pool has threads.
inline int PDFPagesAhead = -1;

enum class TMetafileKind { Emf, Wmf };
// Draws one page (of a tree sheet: the sheet, page 1) at 96 dpi, shadows included, on a
// metafile of the output's size and returns the file's bytes. title goes into the EMF
// header. The output's canvas is as before afterwards.
QByteArray RenderMetafile(TGraphOutput &output, int page, TMetafileKind kind, const QString &title = QString());

} // namespace zolt
