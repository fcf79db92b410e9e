#pragma once

// The headless steps of driving an output, shared by the output window, the tests and
// the benchmarks: laying out on a canvas, one idle step, preparing all pages and
// writing a PDF file. Messages and progress go through the output host.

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

} // namespace zolt
