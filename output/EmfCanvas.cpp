/*
 * Records canvas drawing calls as the bytes of a Windows enhanced metafile, held in memory until
 * finish() returns them. The constructor writes a header with placeholder totals, and drawing
 * methods then append records framed by begin() and end(). Shapes and text first bring the
 * recorded pen, brush, font or text colour up to date through the use... methods; for the first
 * three, select() writes object records only when something has changed. Setting a clip saves the
 * device state and clearing it restores that state, so the tracked objects must be saved and
 * restored in step. finish() ends an open clip, releases the objects, writes the end record and
 * fills in the totals; drawing calls after that are ignored.
 */
#include "output/EmfCanvas.h"

#include "output/MetafileBits.h"
#include "output/Picture.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zolt
{

// ------------------------------------------------------------------ bytes

void TLeBytes::u16(quint16 v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    data.append(b, 2);
}

void TLeBytes::u32(quint32 v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    data.append(b, 4);
}

// Copies the float's bit pattern through memcpy, which avoids the undefined behaviour of reading
// it through an integer pointer.
void TLeBytes::f32(float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    u32(u);
}

// Overwrites four bytes that were written earlier, for sizes and totals known only later. There is
// no range check: at + 4 must not pass the end of the buffer.
void TLeBytes::putU32(qsizetype at, quint32 v)
{
    char *p = data.data() + at;
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char(v >> 24);
}

void TLeBytes::putU16(qsizetype at, quint16 v)
{
    char *p = data.data() + at;
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

// Pads the whole buffer, not one record. This aligns a record too, because each record starts at a
// multiple of four.
void TLeBytes::pad4()
{
    while (data.size() % 4)
        data.append('\0');
}

// ------------------------------------------------------------------ shared helpers

QString MetafileFaceName(const QString &name)
{
    // 31 units leave room for the closing zero in the 32-unit name field that useFont() fills.
    QString n = name.left(31);
    // Never end inside a surrogate pair.
    if (!n.isEmpty() && n.back().isHighSurrogate())
        n.chop(1);
    return n;
}

// Replaces one unit by one unit, so the length never changes and per-character advances still line
// up. A tab becomes a space and a lone surrogate becomes U+FFFD, while a valid pair is kept.
QString MetafileText(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar(0xFFFD);
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            out[i] = QLatin1Char(' ');
        }
    }
    return out;
}

namespace metafile
{

// NaN and infinities become 0. The limit of 1e9 either way keeps the conversion to a 32-bit
// integer defined.
qint32 clampCoord(double v)
{
    if (!std::isfinite(v))
        return 0;
    return qint32(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

// A side is at least one pixel, even for a zero, negative or non-finite size, so the page is never
// empty.
QSize pagePixels(double widthMM, double heightMM)
{
    auto px = [](double mm) {
        if (!std::isfinite(mm) || mm <= 0)
            return 1;
        return int(std::clamp(std::nearbyint(mm * kMetafileDpi / 25.4), 1.0, 1e8));
    };
    return QSize(px(widthMM), px(heightMM));
}

QImage toArgb(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Reads rows as 32-bit pixels, so the image must already have passed through toArgb() or been made
// in that format. It stops at the first pixel that is not fully opaque.
bool isOpaque(const QImage &argb)
{
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// Writes exactly 40 bytes; dibRecord() relies on that when it places the pixels 40 bytes after the
// header's offset.
void bitmapInfoHeader(TLeBytes &out, int w, int h, int bits)
{
    out.u32(40);
    out.i32(w);
    out.i32(h); // positive: rows bottom-up
    out.u16(1);
    out.u16(quint16(bits));
    out.u32(0); // BI_RGB
    out.u32(quint32(dibBitsSize(w, h, bits)));
    // 96 dpi in pixels per metre.
    out.i32(3780);
    out.i32(3780);
    out.u32(0);
    out.u32(0);
}

qsizetype dibBitsSize(int w, int h, int bits)
{
    // Each row is rounded up to a multiple of four bytes. For 3 pixels at 24 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes hold 9 bytes of colour.
    const qsizetype stride = ((qsizetype(w) * bits + 31) / 32) * 4;
    return stride * h;
}

// Appends the rows from the last to the first, to match the positive height in the header. Any
// depth other than 32 is written as 24 bits, which drops alpha and leaves the premultiplied
// colours as they are.
void appendBits(TLeBytes &out, const QImage &image, int bits)
{
    const int w = image.width(), h = image.height();
    const qsizetype stride = ((qsizetype(w) * bits + 31) / 32) * 4;
    const qsizetype start = out.data.size();
    out.data.resize(start + stride * h);
    char *dst = out.data.data() + start;
    for (int y = h - 1; y >= 0; --y, dst += stride) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (bits == 32) {
            for (int x = 0; x < w; ++x) {
                const QRgb p = row[x];
                dst[4 * x] = char(qBlue(p));
                dst[4 * x + 1] = char(qGreen(p));
                dst[4 * x + 2] = char(qRed(p));
                dst[4 * x + 3] = char(qAlpha(p));
            }
        } else {
            // resize() leaves new bytes uninitialised, so the row is cleared first to give its
            // padding a fixed value.
            std::memset(dst, 0, size_t(stride));
            for (int x = 0; x < w; ++x) {
                const QRgb p = row[x];
                dst[3 * x] = char(qBlue(p));
                dst[3 * x + 1] = char(qGreen(p));
                dst[3 * x + 2] = char(qRed(p));
            }
        }
    }
}

// Rasters the picture into the upright pixel box around a parallelogram given by three corners,
// leaving the rest of the box transparent. box may already be changed when the result is false, so
// use box and out only after true.
bool renderPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft, QRect &box,
                   QImage &out)
{
    if (picture.isEmpty())
        return false;
    // The fourth corner follows from the other three: (0,0), (10,0) and (2,5) give (12,5).
    const QPointF bottomRight = topRight + bottomLeft - topLeft;
    const QPointF pts[4] = {topLeft, topRight, bottomLeft, bottomRight};
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const QPointF &p : pts) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    // These limits keep the conversions to int below in range.
    if (x1 - x0 > 1e7 || y1 - y0 > 1e7 || std::fabs(x0) > 1e8 || std::fabs(y0) > 1e8)
        return false;
    // A QRect made from two points includes both, hence the - 1. Edges 0.2 and 9.5 give columns 0
    // to 9, a width of 10. A box without extent comes out with width or height 0 and is rejected
    // next.
    box = QRect(QPoint(int(std::floor(x0)), int(std::floor(y0))), QPoint(int(std::ceil(x1)) - 1, int(std::ceil(y1)) - 1));
    if (box.width() < 1 || box.height() < 1)
        return false;
    // At 96 dpi, or smaller when that would be too large a raster: the record stretches it.
    const QSize size = CapRasterSize(box.width(), box.height());
    out = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return false;
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painter transforms apply to a point in reverse order of these calls: the unit square is
    // first mapped onto the parallelogram, then moved to the box's origin, then scaled to the
    // raster. Changing the order would misplace the picture.
    p.scale(double(size.width()) / box.width(), double(size.height()) / box.height());
    p.translate(-box.x(), -box.y());
    const QPointF u = topRight - topLeft, v = bottomLeft - topLeft;
    p.setTransform(QTransform(u.x(), u.y(), v.x(), v.y(), topLeft.x(), topLeft.y()), true);
    picture.draw(p, QRectF(0, 0, 1, 1));
    return true;
}

} // namespace metafile

using namespace metafile;

// ------------------------------------------------------------------ EMF

namespace
{

enum : quint32 {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_MOVETOEX = 27,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ARC = 45,
    EMR_LINETO = 54,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_SELECTCLIPPATH = 67,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_EXTCREATEPEN = 95,
    EMR_ALPHABLEND = 114,
};

// Stock objects have the top bit set; release() uses that bit to tell them from objects created
// here.
constexpr quint32 kStockNullBrush = 0x80000005;
constexpr quint32 kStockBlackPen = 0x80000007;
constexpr quint32 kStockNullPen = 0x80000008;
constexpr quint32 kStockSystemFont = 0x8000000D;
constexpr quint32 kHeaderSize = 108; // with both header extensions
// The reference device: 1920 x 1440 pixels on 508 x 381 mm, exactly 96 to the inch.
constexpr int kDevicePx[2] = {1920, 1440};
constexpr int kDeviceMM[2] = {508, 381};
constexpr quint32 kMaxTextChunk = 8000; // units per text record, as older readers expect

} // namespace

// The order of the fields fixes the offsets patched later: 4 for the header's size, and 48, 52 and
// 56 for the totals in finish(). Adding or moving a field would make those patches hit the wrong
// bytes.
TEmfCanvas::TEmfCanvas(double widthMM, double heightMM, const QString &title)
{
    m_pagePx = metafile::pagePixels(widthMM, heightMM);
    auto frame = [](double mm) {
        return std::isfinite(mm) && mm > 0 ? int(std::clamp(std::nearbyint(mm * 100), 1.0, 2e9)) : 1;
    };
    // The frame is in hundredths of a millimetre, so 210 mm gives 21000.
    m_frame = QSize(frame(widthMM), frame(heightMM));
    m_out.data.reserve(1 << 16);
    // The header; counts, sizes and the handle total are filled in by finish().
    m_out.u32(EMR_HEADER);
    m_out.u32(0);
    m_out.i32(0);
    m_out.i32(0);
    // The bounds include their last pixel, hence the - 1.
    m_out.i32(m_pagePx.width() - 1);
    m_out.i32(m_pagePx.height() - 1);
    m_out.i32(0);
    m_out.i32(0);
    m_out.i32(m_frame.width());
    m_out.i32(m_frame.height());
    m_out.u32(0x464D4520); // " EMF"
    m_out.u32(0x00010000);
    m_out.u32(0); // bytes
    m_out.u32(0); // records
    m_out.u16(0); // handles
    m_out.u16(0);
    // Zeros separate the two strings and a double zero ends them. MetafileText() turns any zero
    // inside the title into a space, so the title cannot end the description early.
    QString description = QStringLiteral("Zolt!") + QChar(0) + MetafileText(title).left(200) + QChar(0) + QChar(0);
    // The length counts UTF-16 units including the zeros. The title "A" gives 5 + 1 + 1 + 2 = 9
    // units, or 18 bytes; the header then ends at 126 and is padded to 128.
    m_out.u32(quint32(description.size()));
    m_out.u32(kHeaderSize);
    m_out.u32(0); // palette entries
    m_out.i32(kDevicePx[0]);
    m_out.i32(kDevicePx[1]);
    m_out.i32(kDeviceMM[0]);
    m_out.i32(kDeviceMM[1]);
    m_out.u32(0); // pixel format
    m_out.u32(0);
    m_out.u32(0); // no OpenGL
    m_out.i32(kDeviceMM[0] * 1000);
    m_out.i32(kDeviceMM[1] * 1000);
    for (QChar ch : description)
        m_out.u16(ch.unicode());
    m_out.pad4();
    m_out.putU32(4, quint32(m_out.data.size()));
    // The header is written without begin() and end(), so it is counted by hand.
    m_records = 1;

    simple(EMR_SETBKMODE, {1});        // transparent
    simple(EMR_SETPOLYFILLMODE, {2});  // winding
    simple(EMR_SETTEXTALIGN, {24});    // baseline, left
    simple(EMR_SETARCDIRECTION, {1});  // counter-clockwise
    simple(EMR_SETTEXTCOLOR, {0});
    m_textColor = clBlack;
    // A new device context starts with these objects selected, so they are noted here without
    // writing select records.
    m_sel[PenSlot].handle = kStockBlackPen;
    m_sel[BrushSlot].handle = 0x80000000; // white brush
    m_sel[FontSlot].handle = kStockSystemFont;
}

TEmfCanvas::~TEmfCanvas() = default;

// Returns the record's offset for end(). An offset stays valid when the buffer grows and moves,
// where a pointer would not.
qsizetype TEmfCanvas::begin(quint32 type)
{
    const qsizetype at = m_out.data.size();
    m_out.u32(type);
    m_out.u32(0);
    return at;
}

// Pads before measuring, because the stored size must include the padding.
void TEmfCanvas::end(qsizetype at)
{
    m_out.pad4();
    m_out.putU32(at + 4, quint32(m_out.data.size() - at));
    ++m_records;
}

void TEmfCanvas::simple(quint32 type, std::initializer_list<qint32> values)
{
    const qsizetype at = begin(type);
    for (qint32 v : values)
        m_out.i32(v);
    end(at);
}

void TEmfCanvas::rectl(const QRect &r)
{
    m_out.i32(r.left());
    m_out.i32(r.top());
    m_out.i32(r.right());
    m_out.i32(r.bottom());
}

// The bounding rectangle of integer points has its right and bottom on the outermost points, so
// rectl() writes inclusive bounds.
void TEmfCanvas::boundsOf(const QPolygon &points)
{
    rectl(points.boundingRect());
}

// Gives out the lowest free index: with 1 and 2 in use and 1 released, the next object gets 1
// again. Index 0 is never handed out by the search, and release() reads handle 0 as no object, so
// m_handles must already hold an entry 0. Its length ends up as the handle count in the header.
quint32 TEmfCanvas::newHandle()
{
    for (size_t i = 1; i < m_handles.size(); ++i)
        if (!m_handles[i]) {
            m_handles[i] = true;
            return quint32(i);
        }
    m_handles.push_back(true);
    return quint32(m_handles.size() - 1);
}

// Deletes only objects created here that are not pinned by a saved state, but empties the slot in
// every case. Another object must already be selected in its place.
void TEmfCanvas::release(Object &o)
{
    if (o.handle && !(o.handle & 0x80000000) && !o.pinned) {
        simple(EMR_DELETEOBJECT, {qint32(o.handle)});
        m_handles[o.handle] = false;
    }
    o = Object{};
}

// An empty key asks for the stock object; otherwise the key is both the identity of the object and
// the body of its create record. An equal key or stock handle writes nothing, so repeated drawing
// with the same tools costs no records.
void TEmfCanvas::select(Slot slot, const QByteArray &key, quint32 stock)
{
    Object &cur = m_sel[size_t(slot)];
    if (key.isEmpty() ? cur.handle == stock : cur.key == key)
        return;
    Object next;
    if (key.isEmpty()) {
        next.handle = stock;
    } else {
        next.handle = newHandle();
        next.key = key;
        const qsizetype at = begin(slot == PenSlot ? (key.at(0) == 'x' ? EMR_EXTCREATEPEN : EMR_CREATEPEN)
                                   : slot == BrushSlot ? EMR_CREATEBRUSHINDIRECT
                                                       : EMR_EXTCREATEFONTINDIRECTW);
        m_out.u32(next.handle);
        m_out.data.append(key.constData() + 1, key.size() - 1);
        end(at);
    }
    simple(EMR_SELECTOBJECT, {qint32(next.handle)});
    // The old object goes only after the new one is selected, since GDI does not delete an object
    // that is still in use.
    release(cur);
    cur = next;
}

// A key is the record's body after the handle, behind a letter that tells the record.
void TEmfCanvas::usePen(bool stroke)
{
    // The null pen also serves as a signal: line(), polyline() and arc() compare the selected
    // handle with it and skip their record.
    if (!stroke || m_pen.style == TPenStyle::Clear || m_pen.color == clNone) {
        select(PenSlot, QByteArray(), kStockNullPen);
        return;
    }
    TLeBytes k;
    const quint32 color = m_pen.color & 0xFFFFFF;
    // Widths of 0 and below also become a one-pixel line.
    if (m_pen.width <= 1) {
        k.u8('p');
        k.u32(0); // PS_SOLID
        k.i32(1);
        k.i32(0);
        k.u32(color);
    } else {
        // Wide lines end flat and meet in mitres, as on the screen.
        k.u8('x');
        k.u32(0); // no brush bitmap
        k.u32(0);
        k.u32(0);
        k.u32(0);
        k.u32(0x00010000 | 0x00000200 | 0x00002000); // geometric, flat ends, mitred
        k.u32(quint32(std::min(m_pen.width, 100000)));
        k.u32(0); // BS_SOLID
        k.u32(color);
        k.u32(0);
        k.u32(0); // no style entries
    }
    select(PenSlot, k.data, 0);
}

void TEmfCanvas::useBrush(bool fill)
{
    if (!fill || m_brush.style == TBrushStyle::Clear || m_brush.color == clNone) {
        select(BrushSlot, QByteArray(), kStockNullBrush);
        return;
    }
    TLeBytes k;
    k.u8('b');
    k.u32(0); // BS_SOLID
    k.u32(m_brush.color & 0xFFFFFF);
    k.u32(0);
    select(BrushSlot, k.data, 0);
}

void TEmfCanvas::useFont()
{
    TLeBytes k;
    k.u8('f');
    const double px = fontPixelSize();
    k.i32(-qint32(std::clamp(std::nearbyint(std::isfinite(px) ? px : 0.0), 0.0, 100000.0))); // the em, not the cell
    k.i32(0);
    // Tenths of a degree; the remainder keeps its sign, so 3900 becomes 300 and -450 stays -450.
    // It is written twice, for the text line and for the characters.
    const qint32 esc = m_font.orientation % 3600;
    k.i32(esc);
    k.i32(esc);
    k.i32((m_font.style & fsBold) ? 700 : 400);
    k.u8((m_font.style & fsItalic) ? 1 : 0);
    k.u8((m_font.style & fsUnderline) ? 1 : 0);
    k.u8((m_font.style & fsStrikeOut) ? 1 : 0);
    k.u8(1); // DEFAULT_CHARSET
    k.u8(0);
    k.u8(0);
    k.u8(0);
    k.u8(0);
    const QString face = MetafileFaceName(m_font.name);
    // Writes a fixed 32 units with zeros behind the name; the last is always zero because the name
    // has at most 31.
    for (int i = 0; i < 32; ++i)
        k.u16(i < face.size() ? face.at(i).unicode() : 0);
    select(FontSlot, k.data, 0);
}

// Text colour is device state rather than an object, so it has its own cache, which must change
// together with the record.
void TEmfCanvas::useTextColor()
{
    const TColor c = m_font.color == clNone ? clBlack : (m_font.color & 0xFFFFFF);
    if (c == m_textColor)
        return;
    simple(EMR_SETTEXTCOLOR, {qint32(c)});
    m_textColor = c;
}

void TEmfCanvas::line(int x1, int y1, int x2, int y2)
{
    if (m_finished || (x1 == x2 && y1 == y2))
        return;
    usePen(true);
    if (m_sel[PenSlot].handle == kStockNullPen)
        return;
    simple(EMR_MOVETOEX, {x1, y1});
    simple(EMR_LINETO, {x2, y2});
}

void TEmfCanvas::polyline(const QPolygon &points)
{
    if (m_finished || points.size() < 2)
        return;
    usePen(true);
    if (m_sel[PenSlot].handle == kStockNullPen)
        return;
    const qsizetype at = begin(EMR_POLYLINE);
    boundsOf(points);
    m_out.u32(quint32(points.size()));
    for (const QPoint &p : points) {
        m_out.i32(p.x());
        m_out.i32(p.y());
    }
    end(at);
}

void TEmfCanvas::polygon(const QPolygon &points)
{
    if (m_finished || points.size() < 2)
        return;
    usePen(true);
    useBrush(true);
    const qsizetype at = begin(EMR_POLYGON);
    boundsOf(points);
    m_out.u32(quint32(points.size()));
    for (const QPoint &p : points) {
        m_out.i32(p.x());
        m_out.i32(p.y());
    }
    end(at);
}

void TEmfCanvas::rectangle(const QRect &r)
{
    // The far edges below are computed from left and width because QRect::right() is one less:
    // left 10 and width 20 give 30.
    const QRect n = r.normalized();
    if (m_finished || n.width() < 1 || n.height() < 1)
        return;
    usePen(true);
    useBrush(true);
    simple(EMR_RECTANGLE, {n.left(), n.top(), n.left() + n.width(), n.top() + n.height()});
}

void TEmfCanvas::fillRect(const QRect &r, TColor color)
{
    const QRect n = r.normalized();
    if (m_finished || color == clNone || n.width() < 1 || n.height() < 1)
        return;
    // A polygon without outline covers exactly the pixels of the rectangle; the
    // canvas's own pen and brush stay as they are.
    const TCanvasPen pen = m_pen;
    const TCanvasBrush brush = m_brush;
    // Only the canvas's settings are put back afterwards. The recorded null pen and fill brush
    // stay selected until a later call needs others.
    m_pen.style = TPenStyle::Clear;
    m_brush = {color, TBrushStyle::Solid};
    const int x2 = n.left() + n.width(), y2 = n.top() + n.height();
    polygon(QPolygon({QPoint(n.left(), n.top()), QPoint(x2, n.top()), QPoint(x2, y2), QPoint(n.left(), y2)}));
    m_pen = pen;
    m_brush = brush;
}

void TEmfCanvas::ellipse(const QRect &r)
{
    const QRect n = r.normalized();
    if (m_finished || n.width() < 1 || n.height() < 1)
        return;
    usePen(true);
    useBrush(true);
    simple(EMR_ELLIPSE, {n.left(), n.top(), n.left() + n.width(), n.top() + n.height()});
}

void TEmfCanvas::arc(const QRect &r, QPoint start, QPoint end)
{
    const QRect n = r.normalized();
    if (m_finished || n.width() < 1 || n.height() < 1)
        return;
    usePen(true);
    if (m_sel[PenSlot].handle == kStockNullPen)
        return;
    // Start and end are written as given; the direction between them comes from the arc direction
    // set once in the constructor.
    simple(EMR_ARC, {n.left(), n.top(), n.left() + n.width(), n.top() + n.height(), start.x(), start.y(), end.x(),
                     end.y()});
}

void TEmfCanvas::textOut(int x, int y, const QString &text, const QList<int> *advances)
{
    if (m_finished || text.isEmpty())
        return;
    const double px = fontPixelSize();
    // Written as a negation so that a NaN size is rejected too.
    if (!(px > 0) || px > 100000)
        return;
    const QString t = MetafileText(text);
    // The caller's advances are used only when they cover every unit; otherwise they are measured.
    // The padding with zeros below keeps dx[i] valid for each unit of t.
    QList<int> dx = advances && advances->size() >= t.size() ? *advances : charAdvances(t);
    if (dx.size() < t.size())
        dx.resize(t.size(), 0);
    useFont();
    useTextColor();
    // Long texts in pieces along the baseline, never cutting a pair.
    const double a = m_font.orientation / 10.0 * M_PI / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    double along = 0;
    for (qsizetype from = 0; from < t.size();) {
        qsizetype count = std::min<qsizetype>(kMaxTextChunk, t.size() - from);
        // If the piece would end between the halves of a pair, the first half moves to the next
        // piece, making this one 7999 units instead of 8000.
        if (from + count < t.size() && t.at(from + count - 1).isHighSurrogate())
            --count;
        // Each origin comes from the running total, not from the previous rounded origin, so
        // rounding errors do not add up. Y grows downwards, so at 90 degrees an advance of 100
        // gives (x, y - 100).
        const QPoint origin(clampCoord(x + along * ca), clampCoord(y - along * sa));
        textChunk(origin, t, dx, from, count);
        for (qsizetype i = from; i < from + count; ++i)
            along += dx[i];
        from += count;
    }
}

void TEmfCanvas::textChunk(QPoint origin, const QString &text, const QList<int> &dx, qsizetype from, qsizetype count)
{
    const TFontFace *face = fontFace();
    const double px = fontPixelSize();
    qint64 width = 0;
    for (qsizetype i = from; i < from + count; ++i)
        width += dx[i];
    // Without font data the box is estimated as one em above the baseline and a quarter em below.
    const double asc = face ? face->ascent() * px / face->unitsPerEm() : px;
    const double desc = face ? face->descent() * px / face->unitsPerEm() : px / 4;
    // The bounds of the turned text box.
    const double a = m_font.orientation / 10.0 * M_PI / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (double u : {0.0, double(width)})
        for (double v : {-asc, desc}) {
            // u runs along the baseline and v down from it. At 90 degrees, with origin (0,0),
            // width 100, ascent 12 and descent 3, X spans -12 to 3 and Y spans -100 to 0.
            const double X = origin.x() + u * ca + v * sa, Y = origin.y() - u * sa + v * ca;
            x0 = std::min(x0, X);
            y0 = std::min(y0, Y);
            x1 = std::max(x1, X);
            y1 = std::max(y1, Y);
        }
    const qsizetype at = begin(EMR_EXTTEXTOUTW);
    m_out.i32(clampCoord(std::floor(x0)));
    m_out.i32(clampCoord(std::floor(y0)));
    m_out.i32(clampCoord(std::ceil(x1)));
    m_out.i32(clampCoord(std::ceil(y1)));
    m_out.u32(1); // GM_COMPATIBLE
    // Page units to hundredths of a millimetre.
    m_out.f32(float(2540.0 / kMetafileDpi));
    m_out.f32(float(2540.0 / kMetafileDpi));
    m_out.i32(origin.x());
    m_out.i32(origin.y());
    m_out.u32(quint32(count));
    // The fixed fields take 76 bytes including type and size, and the text follows them. Its
    // length is rounded up to four just as pad4() does below: 3 units take 6 bytes, padded to 8,
    // so the advances start at 84. The two must agree or the offset points at the wrong bytes.
    const quint32 offString = 76;
    const quint32 offDx = offString + quint32((count * 2 + 3) / 4 * 4);
    m_out.u32(offString);
    m_out.u32(0); // no clipping, no opaque box
    m_out.i32(0);
    m_out.i32(0);
    m_out.i32(-1);
    m_out.i32(-1);
    m_out.u32(offDx);
    for (qsizetype i = from; i < from + count; ++i)
        m_out.u16(text.at(i).unicode());
    m_out.pad4();
    for (qsizetype i = from; i < from + count; ++i)
        m_out.i32(dx[i]);
    end(at);
}

// Clips do not nest: a new one first restores the state saved for the previous one. The polygon is
// written directly because polygon() could also put pen and brush records inside the path.
void TEmfCanvas::setClipPolygon(const QPolygon &points)
{
    if (m_finished)
        return;
    if (m_saved)
        restoreState();
    // The state is saved with the objects selected now; they stay until the restore.
    simple(EMR_SAVEDC, {});
    m_saved = true;
    for (size_t i = 0; i < m_sel.size(); ++i) {
        // Pinned before copying, so both copies carry the mark. If drawing then changes tools,
        // release() keeps the old object alive for the restore to select again.
        m_sel[i].pinned = true;
        m_savedSel[i] = m_sel[i];
    }
    m_savedTextColor = m_textColor;
    simple(EMR_BEGINPATH, {});
    if (points.size() >= 3) {
        const qsizetype at = begin(EMR_POLYGON);
        boundsOf(points);
        m_out.u32(quint32(points.size()));
        for (const QPoint &p : points) {
            m_out.i32(p.x());
            m_out.i32(p.y());
        }
        end(at);
    }
    simple(EMR_ENDPATH, {});
    simple(EMR_SELECTCLIPPATH, {5}); // RGN_COPY
}

void TEmfCanvas::clearClip()
{
    if (!m_finished && m_saved)
        restoreState();
}

void TEmfCanvas::restoreState()
{
    // The restore comes before the deletions below, because only then are the newer objects no
    // longer selected.
    simple(EMR_RESTOREDC, {-1});
    m_saved = false;
    // The objects selected at the save are selected again; those made since are free.
    for (size_t i = 0; i < m_sel.size(); ++i) {
        // A pinned object keeps its handle, so a different handle means an object chosen since the
        // save. With pen 1 saved and pen 2 made under the clip, 2 is deleted and 1 is current
        // again.
        if (m_sel[i].handle != m_savedSel[i].handle)
            release(m_sel[i]);
        m_sel[i] = m_savedSel[i];
        m_sel[i].pinned = false;
        // A pinned object that was left behind was not deleted then.
        m_savedSel[i] = Object{};
    }
    // The restore also brings back the text colour; without this the cache could wrongly skip a
    // later colour record.
    m_textColor = m_savedTextColor;
}

// Stretches the image over the w by h box. Fully opaque images use a plain copy record, others an
// alpha blend. argb must hold 32-bit premultiplied pixels.
void TEmfCanvas::dibRecord(int x, int y, int w, int h, const QImage &argb, int constantAlpha)
{
    const int sw = argb.width(), sh = argb.height();
    const bool opaque = constantAlpha >= 255 && isOpaque(argb);
    const qsizetype at = begin(opaque ? EMR_STRETCHDIBITS : EMR_ALPHABLEND);
    rectl(QRect(x, y, w, h));
    // The size of each record's fixed part, and so the offset of the bitmap header. An opaque 10 x
    // 2 image has its header at 80, its pixels at 120 and a record of 200 bytes.
    const quint32 fixed = opaque ? 80 : 108;
    const quint32 bitsSize = quint32(dibBitsSize(sw, sh, 32));
    if (opaque) {
        m_out.i32(x);
        m_out.i32(y);
        m_out.i32(0);
        m_out.i32(0);
        m_out.i32(sw);
        m_out.i32(sh);
        m_out.u32(fixed);
        m_out.u32(40);
        m_out.u32(fixed + 40);
        m_out.u32(bitsSize);
        m_out.u32(0);          // DIB_RGB_COLORS
        m_out.u32(0x00CC0020); // SRCCOPY
        m_out.i32(w);
        m_out.i32(h);
    } else {
        m_out.i32(x);
        m_out.i32(y);
        m_out.i32(w);
        m_out.i32(h);
        // AC_SRC_OVER, the overall opacity, AC_SRC_ALPHA: the pixels are premultiplied.
        m_out.u32(quint32(std::clamp(constantAlpha, 0, 255)) << 16 | 0x01000000u);
        m_out.i32(0);
        m_out.i32(0);
        for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
            m_out.f32(f);
        m_out.u32(0); // background
        m_out.u32(0); // DIB_RGB_COLORS
        m_out.u32(fixed);
        m_out.u32(40);
        m_out.u32(fixed + 40);
        m_out.u32(bitsSize);
        m_out.i32(sw);
        m_out.i32(sh);
    }
    bitmapInfoHeader(m_out, sw, sh, 32);
    appendBits(m_out, argb, 32);
    end(at);
}

void TEmfCanvas::drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft)
{
    if (m_finished)
        return;
    QRect box;
    QImage img;
    if (!renderPicture(picture, topLeft, topRight, bottomLeft, box, img))
        return;
    dibRecord(box.x(), box.y(), box.width(), box.height(), img, 255);
}

void TEmfCanvas::drawImage(int x, int y, const QImage &image, int constantAlpha)
{
    if (m_finished || image.isNull() || constantAlpha <= 0)
        return;
    // toArgb() may share pixels with the caller's image; scanLine() below detaches the copy before
    // writing, so the caller's image stays unchanged.
    QImage argb = toArgb(image);
    // The overall opacity goes into the pixels: some readers take the pixels' alpha
    // but not the record's constant one, and would draw a shadow solid.
    if (constantAlpha < 255) {
        const int k = std::clamp(constantAlpha, 0, 255);
        for (int yy = 0; yy < argb.height(); ++yy) {
            QRgb *row = reinterpret_cast<QRgb *>(argb.scanLine(yy));
            for (int xx = 0; xx < argb.width(); ++xx) {
                const QRgb p = row[xx];
                // Computes v * k / 255 rounded to nearest in integers: v = 200 and k = 128 give
                // 51455 / 510 = 100. Alpha is scaled with the colours, which keeps the pixels
                // premultiplied.
                auto f = [k](int v) { return (2 * v * k + 255) / 510; };
                row[xx] = qRgba(f(qRed(p)), f(qGreen(p)), f(qBlue(p)), f(qAlpha(p)));
            }
        }
    }
    // 255 here, since the opacity is already in the pixels and must not be applied twice.
    dibRecord(x, y, argb.width(), argb.height(), argb, 255);
}

// A repeated call returns the same bytes without adding anything.
QByteArray TEmfCanvas::finish()
{
    if (m_finished)
        return m_out.data;
    // Must come before the selections below: it removes the pins, and a pinned object would not be
    // deleted.
    if (m_saved)
        restoreState();
    // Stock objects in, then every object made is deleted.
    select(PenSlot, QByteArray(), kStockBlackPen);
    select(BrushSlot, QByteArray(), 0x80000000);
    select(FontSlot, QByteArray(), kStockSystemFont);
    const qsizetype at = begin(EMR_EOF);
    m_out.u32(0);  // no palette
    m_out.u32(16); // where it would be
    m_out.u32(20); // this record's size
    end(at);
    m_finished = true;
    // Patched after the end record is closed, so that the byte and record totals include it. The
    // handle count includes the reserved entry 0.
    m_out.putU32(48, quint32(m_out.data.size()));
    m_out.putU32(52, m_records);
    m_out.putU16(56, quint16(std::min<size_t>(m_handles.size(), 0xFFFF)));
    return m_out.data;
}

} // namespace zolt
