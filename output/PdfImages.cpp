/*
 * Turns pictures into image objects of the PDF and writes the page operators that place them.
 * Drawing a graphic either reuses an image listed in m_images under the same name or has a new one
 * made, passing through rasterizing and masking for pictures that are not bitmaps, and ends in
 * WriteImage, which encodes the pixels. The masked rectangle instead writes a grey soft mask and
 * then a single coloured pixel that refers to it. A mask is written before the image that uses it,
 * because its object number must be known. The page operators name an image by the
 * m_numberOfImages counter, so it is read right after the write.
 */
#include "output/PdfImages.h"

#include "output/Picture.h"
#include "output/PrintPDF.h"
#include "output/ShadowFuncs.h"

#include <cmath>

namespace zolt
{

namespace
{

enum class PixelKind { TrueColor, OneBit, Grey };

// Grey is kept for formats with one byte per pixel, since WriteImage reads those scan lines byte
// by byte. Formats not listed are converted to RGB there.
PixelKind pixelKind(const QImage &img)
{
    switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return PixelKind::OneBit;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
        return PixelKind::Grey;
    default:
        return PixelKind::TrueColor;
    }
}

// Pixels for a length in points at 300 per inch: 72 points give 300. NaN, infinity and anything
// below one pixel give 1, and the upper bound keeps the conversion to qint64 in range.
qint64 rasterSide(double points)
{
    const double px = std::nearbyint(points / 72.0 * 300.0);
    if (!std::isfinite(px) || px < 1)
        return 1;
    return qint64(std::min(px, 1e9));
}

} // namespace

// Returns the object number, or -1 when nothing may be added. Only grey images use alpha, and mask
// numbers of 0 or less mean no mask.
int TPrintPDF::WriteImage(const QImage &source, bool maskflag, int maskobject, float alpha, int softmaskobject)
{
    if (!addsToDocument()) return -1;
    QImage bitmap = source.isNull() ? QImage(1, 1, QImage::Format_RGB32) : source;
    if (source.isNull())
        bitmap.fill(Qt::white);
    const PixelKind kind = pixelKind(bitmap);
    const QSize capped = CapRasterSize(bitmap.width(), bitmap.height());
    // Fast scaling picks existing pixels instead of blending them, so one-bit and indexed values
    // stay what they were.
    if (capped != bitmap.size())
        bitmap = bitmap.scaled(capped, Qt::IgnoreAspectRatio,
                               kind == PixelKind::TrueColor ? Qt::SmoothTransformation : Qt::FastTransformation);
    const int w = bitmap.width(), h = bitmap.height();
    QByteArray data;
    switch (kind) {
    case PixelKind::TrueColor: {
        const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB888);
        data.reserve(qsizetype(w) * h * 3);
        // Scan lines of a QImage are padded to four bytes, so only the pixel bytes are copied: at
        // width 5, 15 of 16.
        for (int y = 0; y < h; ++y)
            data.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(w) * 3);
        break;
    }
    case PixelKind::OneBit: {
        // Each row starts on a new byte, and the leftmost pixel is the highest bit. At width 10 a
        // row takes 2 bytes, and pixel 10 of a wider row would be bit 0x20 of byte 1.
        const int stride = (w + 7) / 8;
        data.fill('\0', qsizetype(stride) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qGray(bitmap.pixel(x, y)) >= 128)
                    data[qsizetype(y) * stride + x / 8] = char(quint8(data[qsizetype(y) * stride + x / 8]) | (0x80 >> (x % 8)));
        break;
    }
    case PixelKind::Grey: {
        const double a = std::isfinite(alpha) ? std::clamp(double(alpha), 0.0, 1.0) : 1.0;
        quint8 map[256];
        // Grey is inverted and scaled by alpha, so black becomes the most opaque and white 0. With
        // alpha 0.5, a value of 55 becomes 100.
        for (int v = 0; v < 256; ++v)
            map[v] = quint8(std::nearbyint(a * (255 - v)));
        data.resize(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const uchar *line = bitmap.constScanLine(y);
            for (int x = 0; x < w; ++x)
                data[qsizetype(y) * w + x] = char(map[line[x]]);
        }
        break;
    }
    }
    // Compression comes before the dictionary, because /Length must give the size of the bytes
    // really written.
    if (Compress)
        data = PDFDeflate(data);
    const int n = ++m_numberOfImages;
    const int obj = StartObject(TPdfObjectType::poNodelimiter);
    QByteArray d = "<< /Type /XObject\r\n/Subtype /Image\r\n/Width " + QByteArray::number(w) + "\r\n/Height " +
                   QByteArray::number(h) + "\r\n/Length " + QByteArray::number(data.size()) + "\r\n/Name /Im" +
                   QByteArray::number(n) + "\r\n";
    if (maskflag)
        d.append("/ImageMask true\r\n");
    if (maskobject > 0)
        d.append("/Mask " + QByteArray::number(maskobject) + " 0 R\r\n");
    if (softmaskobject > 0)
        d.append("/SMask " + QByteArray::number(softmaskobject) + " 0 R\r\n");
    switch (kind) {
    case PixelKind::TrueColor:
        d.append("/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n");
        break;
    case PixelKind::OneBit:
        d.append("/BitsPerComponent 1\r\n");
        // A stencil mask has no colour space; PDF allows none together with /ImageMask.
        if (!maskflag)
            d.append("/ColorSpace /DeviceGray\r\n");
        break;
    case PixelKind::Grey:
        d.append("/BitsPerComponent 8\r\n/ColorSpace /DeviceGray\r\n");
        break;
    }
    if (Compress)
        d.append("/Filter [/FlateDecode]\r\n");
    d.append(">>\r\nstream\r\n");
    WriteToObject(d);
    WriteToObject(data);
    WriteToObject("\r\nendstream\r\n");
    EndObject();
    return obj;
}

int TPrintPDF::AddGraphic(const TPicture &graphic, int maskobject, float alpha, int softmaskobject, bool colorize,
                          TColor red, TColor green, TColor blue, float dx, float dy)
{
    if (!addsToDocument()) return -1;
    if (graphic.kind() == TPicture::Kind::Bitmap) {
        if (colorize) {
            // The matrix works on a copy, and the RGB32 format makes WriteImage treat the result
            // as true colour even if the source was grey.
            QImage copy = graphic.image().convertToFormat(QImage::Format_RGB32);
            ApplyColorMatrix(copy, red, green, blue);
            return WriteImage(copy, false, -1, 1, -1);
        }
        return WriteImage(graphic.image(), false, maskobject, alpha, softmaskobject);
    }
    // A vector picture has its pixels chosen from the drawn size, 144 by 72 points giving 600 by
    // 300 before the cap; other kinds keep their own size.
    const QSize size = graphic.kind() == TPicture::Kind::Vector
                           ? CapRasterSize(rasterSide(dx), rasterSide(dy))
                           : CapRasterSize(graphic.size().width(), graphic.size().height());
    QImage onBlack = graphic.rasterize(size, 0xFF000000);
    const QImage onWhite = graphic.rasterize(size, 0xFFFFFFFF);
    // Where the background shows through, the two rasters differ: white in the
    // mask (left out), black where the picture paints. Pixels more than half
    // transparent count as background.
    QImage mask(size, QImage::Format_Mono);
    // WriteImage reads one-bit pixels through their colours, so index 1 must be white to come out
    // as a set bit.
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *b = reinterpret_cast<const QRgb *>(onBlack.constScanLine(y));
        const QRgb *w = reinterpret_cast<const QRgb *>(onWhite.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            mask.setPixel(x, y, qGray(w[x]) - qGray(b[x]) >= 128 ? 1 : 0);
    }
    const int maskNum = WriteImage(mask, true, -1, 1, -1);
    // Recolouring waits until the mask is made, as it would otherwise disturb the comparison of
    // the two rasters.
    if (colorize)
        ApplyColorMatrix(onBlack, red, green, blue);
    return WriteImage(onBlack, false, maskNum, 1, -1);
}

void TPrintPDF::DrawGraphic(float X, float Y, float dx, float dy, const TPicture &AGraphic, const QString &objectname,
                            bool colorize, TColor red, TColor green, TColor blue)
{
    if (!addsToDocument()) return;
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    int n = -1;
    if (!objectname.isEmpty()) {
        const bool bitmap = AGraphic.kind() == TPicture::Kind::Bitmap;
        // A bitmap is reused at any size, other pictures only if the listed one was drawn at least
        // as large in both directions. With several matches the last one wins.
        for (const TPDFImage &img : std::as_const(m_images))
            if (img.Name == objectname && (bitmap || (img.dx >= dx && img.dy >= dy)))
                n = img.ImageListID;
    }
    if (n < 0) {
        const int obj = AddGraphic(AGraphic, -1, 1, -1, colorize, red, green, blue, dx, dy);
        // If a mask was written too, it took the number before, so the counter now stands for the
        // picture itself.
        n = m_numberOfImages;
        m_images.append({obj, n, objectname, dx, dy, false});
    }
    appendCanvas("q\r\n");
    num(dx / u);
    appendCanvas("0.0000 0.0000 ");
    num(dy / u);
    num(X / u);
    // PDF measures y from the bottom edge, so this is the picture's lower side: page height 800, Y
    // 100 and dy 50 give 650 before the division by the user unit.
    num((PageHeight - Y - dy) / u);
    appendCanvas("cm\r\n/Im");
    m_canvas.append(QByteArray::number(n));
    appendCanvas(" Do\r\nQ\r\n");
}

// Paints one colour through a grey picture: dark pixels cover, white ones leave the page visible,
// and Alpha weakens the whole.
void TPrintPDF::DrawMaskedRectangle(float X, float Y, float dx, float dy, const QImage &AGraphic,
                                    const QString &objectname, TColor fillcolor, float Alpha)
{
    if (!addsToDocument()) return;
    const double u = PageUserUnit > 0 ? PageUserUnit : 1;
    QImage grey = AGraphic;
    if (pixelKind(grey) != PixelKind::Grey)
        grey = grey.isNull() ? QImage() : grey.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) {
        grey = QImage(1, 1, QImage::Format_Grayscale8);
        // WriteImage inverts 255 to 0, so a missing picture paints nothing.
        grey.fill(255);
    }
    const int maskObj = WriteImage(grey, false, -1, Alpha, -1);
    m_images.append({maskObj, m_numberOfImages, objectname, dx, dy, false});
    QImage pixel(1, 1, QImage::Format_RGB32);
    // The colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
    pixel.fill(qRgb(int(fillcolor & 0xFF), int((fillcolor >> 8) & 0xFF), int((fillcolor >> 16) & 0xFF)));
    // One pixel is enough, since the matrix stretches it over the rectangle while the soft mask
    // keeps its own resolution. Alpha is already in the mask, so 1 is passed here.
    const int obj = WriteImage(pixel, false, -1, 1, maskObj);
    const int n = m_numberOfImages;
    m_images.append({obj, n, QString(), dx, dy, false});
    appendCanvas("q\r\n");
    num(dx / u);
    appendCanvas("0.0000 0.0000 ");
    num(dy / u);
    num(X / u);
    num((PageHeight - Y - dy) / u);
    appendCanvas("cm\r\n/Im");
    m_canvas.append(QByteArray::number(n));
    appendCanvas(" Do\r\nQ\r\n");
}

} // namespace zolt
