#pragma once

#include "output/Canvas.h"
#include "output/DrawHelpers.h"
#include "output/Picture.h"
#include "templates/LayoutStyles.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

// Drawing and writing the box frames of templates: canvas, silhouette, PDF, RTF, SVG
// and HTML, and loading their pictures. Positions and sizes come from the caller
// (the box's representation), so these work on any frame.
namespace zolt
{

class TPrintPDF;

// The picture a frame holds once output generation has loaded it.
class TOutputFramePicture : public TFramePicture
{
public:
    explicit TOutputFramePicture(TPicture p) : picture(std::move(p)) {}
    TPicture picture;
};

// The frame's loaded picture, or nullptr.
const TPicture *FramePicture(const TRenderFrame &frame);

// Loads the picture of a source: "*" and a built-in frame name, a "data:" URI
// (PNG or EMF in base64) or a regular file of at most 64 MB. Files are kept in the
// picture cache. With raiseErrors, a damaged JPEG file or "data:" content throws
// std::runtime_error (the template reader reports it); otherwise, and for every
// other failure, the result is an empty picture.
TPicture LoadPictureSource(const QString &source, bool raiseErrors = false);
// Installs the loader through which frames load their pictures as templates are
// read; InstallOutput calls it.
void InstallFramePictureLoader();

// Draws the box. The frame keeps what it composes for its last few sizes and
// colours in its render cache. x, y, dx, dy: millimetres already zoomed; horzdpmm, vertdpmm:
// pixels per millimetre; offx, offy: pixel offsets; angledeg counter-clockwise.
void RenderFrame(TRenderFrame &frame, TCanvas &canvas, double x, double y, double dx, double dy,
                 double angledeg, double horzdpmm, double vertdpmm, double zoom, double offx, double offy,
                 bool showselection = false, const QString &caption = QString(),
                 TCaptionOrientation captionorientation = coTop);
// The box's black silhouette; millimetres not zoomed, no offsets.
void RenderFrameMask(TRenderFrame &frame, TCanvas &canvas, double x, double y, double dx, double dy,
                     double angledeg, double horzdpmm, double vertdpmm, double zoom);
// The box in PDF units (dpmm per millimetre), top-down; rotation is the caller's.
void RenderFramePDF(const TRenderFrame &frame, TPrintPDF &pdf, double x, double y, double dx, double dy,
                    double dpmm);
// Paragraph words of the box; colors: the document's colour keys (ColorToHexKey).
void RenderFrameRTF(const TRenderFrame &frame, QIODevice &out, double x, double y, double dx, double dy,
                    double leftmargin, bool positioned, const QStringList &colors);
void RenderFrameSVG(const TRenderFrame &frame, QIODevice &out, double x, double y, double dx, double dy,
                    double angledeg);
// The opening div of the box; the caller writes the content and "</div>".
void RenderFrameHTML(const TRenderFrame &frame, QIODevice &out, double x, double y, double dx, double dy);

// A PNG with alpha (colour type 6) of a 32-bit bitmap; premultiplied colours are
// divided by their alpha, limited to 255.
QByteArray BitmapToAlphaPNG(const QImage &bitmap);

// v with 15 significant digits, no trailing zeros, "." as separator, exponent form
// ("1.5E-7") below 0.00001 and from 1E15; "0" for values that are not finite.
QString FloatToSVG(double v);
QString MMToSVGPixels(double mm);
QString MMToCSS(double mm);

} // namespace zolt

namespace zolt
{

// Converts an EMF or WMF picture to a vector drawing in the helper program
// zolt-metafile (10 s, 64 MB of output at most); empty when it cannot.
TPicture MetafileToPicture(const QByteArray &data);
// Where the helper program is; by default beside the program, then on the PATH.
void SetMetafileHelperPath(const QString &path);

} // namespace zolt
