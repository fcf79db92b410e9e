#include "output/EmfCanvas.h"

#include "model/CodePages.h"
#include "output/MetafileBits.h"
#include "output/Picture.h"

#include <QPainter>

#include <unicode/ucnv.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>

namespace zolt
{

using namespace metafile;

namespace
{

enum : quint16 {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETTEXTCOLOR = 0x0209,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ARC = 0x0817,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHDIB = 0x0F43,
};

constexpr int kPlaceableSize = 22;
constexpr int kMaxTextChunk = 8000;
constexpr quint32 kSrcCopy = 0x00CC0020;
constexpr quint32 kSrcAnd = 0x008800C6;

// The code pages a WMF text can be written in, with the font character set that
// names each; 1252 first, then the others in the order they are tried.
struct WmfCodePage {
    quint8 charset;
    const char *icuName;        // for those the program has no table of its own
    std::optional<TCodePage> own;
};
const WmfCodePage kWmfCodePages[] = {
    {0, nullptr, TCodePage::Windows1252},     // ANSI_CHARSET
    {238, nullptr, TCodePage::Windows1250},   // EASTEUROPE_CHARSET
    {204, nullptr, TCodePage::Windows1251},   // RUSSIAN_CHARSET
    {161, nullptr, TCodePage::Windows1253},   // GREEK_CHARSET
    {162, "windows-1254", std::nullopt},      // TURKISH_CHARSET
    {186, "windows-1257", std::nullopt},      // BALTIC_CHARSET
    {163, "windows-1258", std::nullopt},      // VIETNAMESE_CHARSET
    {177, "windows-1255", std::nullopt},      // HEBREW_CHARSET
    {178, "windows-1256", std::nullopt},      // ARABIC_CHARSET
    {222, "windows-874", std::nullopt},       // THAI_CHARSET
    {128, "windows-31j", std::nullopt},       // SHIFTJIS_CHARSET (932)
    {134, "windows-936", std::nullopt},       // GB2312_CHARSET
    {129, "windows-949", std::nullopt},       // HANGUL_CHARSET
    {136, "windows-950", std::nullopt},       // CHINESEBIG5_CHARSET
};
constexpr int kWmfCodePageCount = int(std::size(kWmfCodePages));

} // namespace

// Encodes characters in the WMF code pages: ICU converters for those without a
// table of their own, opened once per canvas; a character counts as held only
// when it comes back the same.
class TWmfCanvas::CodePages
{
public:
    CodePages() = default;
    ~CodePages()
    {
        for (UConverter *c : m_conv)
            if (c)
                ucnv_close(c);
    }

    // The bytes of c in code page cp; empty when cp holds neither c nor a form of it
    // (fallbackForms) that reads as the same letter.
    QByteArray encode(int cp, char32_t c)
    {
        QByteArray b = encodeOne(cp, c);
        for (const QString &form : fallbackForms(c)) {
            if (!b.isEmpty())
                break;
            b = encodeComposed(cp, form);
        }
        return b;
    }

private:
    // Other ways of writing c, in the order they are tried: its canonical
    // decomposition (a code page that writes a letter and its marks apart, as 1258 does
    // for Vietnamese), the Arabic letter or digit a Persian one stands for, its
    // compatibility decomposition, and a decimal digit as a plain one.
    static QList<QString> fallbackForms(char32_t c)
    {
        const QString one = QString::fromUcs4(&c, 1);
        QList<QString> forms;
        auto add = [&](const QString &f) {
            if (!f.isEmpty() && f != one && !forms.contains(f))
                forms.append(f);
        };
        add(one.normalized(QString::NormalizationForm_D));
        if (const char32_t arabic = arabicForm(c))
            add(QString::fromUcs4(&arabic, 1));
        add(one.normalized(QString::NormalizationForm_KD));
        if (const int d = QChar::digitValue(c); d >= 0 && d <= 9)
            add(QString(QLatin1Char(char('0' + d))));
        return forms;
    }

    // The Arabic letter or digit that a Persian (or Urdu) one is written as where the
    // Persian form is missing.
    static char32_t arabicForm(char32_t c)
    {
        if (c >= 0x06F0 && c <= 0x06F9) // extended Arabic-Indic digits
            return c - 0x06F0 + 0x0660;
        switch (c) {
        case 0x06CC: return 0x064A; // Farsi yeh
        case 0x06A9: return 0x0643; // keheh
        case 0x06C0: return 0x0629; // heh with yeh above
        case 0x06D5: return 0x0647; // ae
        case 0x06C1: return 0x0647; // heh goal
        default: return 0;
        }
    }

    // form in code page cp: each letter with the most of its marks that the code page
    // has composed with it, the other marks after it on their own. Empty when some
    // part has no bytes there.
    QByteArray encodeComposed(int cp, const QString &form)
    {
        const QList<uint> points = form.toUcs4();
        QByteArray out;
        for (qsizetype i = 0; i < points.size();) {
            qsizetype end = i + 1;
            while (end < points.size() && QChar::combiningClass(points[end]) != 0)
                ++end;
            const QList<uint> marks = points.mid(i + 1, end - i - 1);
            // Subsets of the marks, the largest first; a letter has a few at most.
            const int n = int(std::min<qsizetype>(marks.size(), 4));
            QByteArray best;
            int bestCount = -1;
            for (int mask = (1 << n) - 1; mask >= 0; --mask) {
                const int count = __builtin_popcount(unsigned(mask));
                if (count <= bestCount)
                    continue;
                QList<uint> with{points[i]};
                for (int k = 0; k < n; ++k)
                    if (mask & (1 << k))
                        with.append(marks[k]);
                const QList<uint> composed =
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(with.constData()), with.size())
                        .normalized(QString::NormalizationForm_C)
                        .toUcs4();
                if (composed.size() != 1)
                    continue;
                QByteArray b = encodeOne(cp, composed[0]);
                for (int k = 0; k < marks.size() && !b.isEmpty(); ++k)
                    if (k >= n || !(mask & (1 << k))) {
                        const QByteArray m = encodeOne(cp, marks[k]);
                        b = m.isEmpty() ? QByteArray() : b + m;
                    }
                if (!b.isEmpty()) {
                    best = b;
                    bestCount = count;
                }
            }
            if (best.isEmpty())
                return {};
            out += best;
            i = end;
        }
        return out;
    }

    QByteArray encodeOne(int cp, char32_t c)
    {
        const WmfCodePage &page = kWmfCodePages[cp];
        if (page.own) {
            const int b = c <= 0xFFFF ? CodePageByte(*page.own, char16_t(c)) : -1;
            return b >= 0x20 ? QByteArray(1, char(b)) : QByteArray();
        }
        UConverter *conv = converter(cp);
        if (!conv)
            return {};
        UChar in[2];
        int32_t n = 1;
        if (c > 0xFFFF) {
            in[0] = QChar::highSurrogate(c);
            in[1] = QChar::lowSurrogate(c);
            n = 2;
        } else {
            in[0] = UChar(c);
        }
        char out[8];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(conv);
        const int32_t len = ucnv_fromUChars(conv, out, sizeof out, in, n, &err);
        if (U_FAILURE(err) || len <= 0 || len > 2 || quint8(out[0]) < 0x20)
            return {};
        UChar back[4];
        err = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv);
        const int32_t blen = ucnv_toUChars(conv, back, 4, out, len, &err);
        if (U_FAILURE(err) || blen != n || back[0] != in[0] || (n == 2 && back[1] != in[1]))
            return {};
        return QByteArray(out, len);
    }

    UConverter *converter(int cp)
    {
        if (!m_tried[cp]) {
            m_tried[cp] = true;
            UErrorCode err = U_ZERO_ERROR;
            UConverter *c = ucnv_open(kWmfCodePages[cp].icuName, &err);
            if (c && U_SUCCESS(err)) {
                // Characters a code page lacks must fail, not come out as a look-alike.
                err = U_ZERO_ERROR;
                ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
                err = U_ZERO_ERROR;
                ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
                ucnv_setFallback(c, false);
                m_conv[cp] = c;
            } else if (c) {
                ucnv_close(c);
            }
        }
        return m_conv[cp];
    }
    std::array<UConverter *, kWmfCodePageCount> m_conv{};
    std::array<bool, kWmfCodePageCount> m_tried{};
};

namespace
{

// Composes a premultiplied raster onto white.
QImage onWhite(const QImage &argb, int constantAlpha)
{
    QImage out(argb.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
    p.drawImage(0, 0, argb);
    return out;
}

} // namespace

TWmfCanvas::TWmfCanvas(double widthMM, double heightMM)
{
    m_pagePx = metafile::pagePixels(widthMM, heightMM);
    // Units of several pixels, a divisor of 96 so that the units per inch stay whole.
    for (int u : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 96}) {
        m_unit = u;
        if ((m_pagePx.width() + u - 1) / u <= 32767 && (m_pagePx.height() + u - 1) / u <= 32767)
            break;
    }
    const int w = std::min(32767, (m_pagePx.width() + m_unit - 1) / m_unit);
    const int h = std::min(32767, (m_pagePx.height() + m_unit - 1) / m_unit);
    m_out.data.reserve(1 << 16);
    m_out.u32(0x9AC6CDD7);
    m_out.u16(0);
    m_out.i16(0);
    m_out.i16(0);
    m_out.i16(qint16(w));
    m_out.i16(qint16(h));
    m_out.u16(quint16(kMetafileDpi / m_unit));
    m_out.u32(0);
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(quint8(m_out.data[i]) | quint8(m_out.data[i + 1]) << 8);
    m_out.u16(sum);
    // The header proper; sizes and the object count are filled in by finish().
    m_out.u16(1); // in memory
    m_out.u16(9);
    m_out.u16(0x0300);
    m_out.u32(0);
    m_out.u16(0);
    m_out.u32(0);
    m_out.u16(0);

    simple(META_SETMAPMODE, {8}); // anisotropic: the window maps onto the frame
    simple(META_SETWINDOWORG, {0, 0});
    simple(META_SETWINDOWEXT, {h, w});
    simple(META_SETBKMODE, {1});
    simple(META_SETPOLYFILLMODE, {2});
    simple(META_SETTEXTALIGN, {24});
    simple(META_SETTEXTCOLOR, {0, 0});
    m_textColor = clBlack;
}

TWmfCanvas::~TWmfCanvas() = default;

const QByteArray &TWmfCanvas::encoded(int cp, char32_t c)
{
    if (!m_codePages)
        m_codePages = std::make_unique<CodePages>();
    const quint64 key = (quint64(c) << 8) | quint64(cp);
    auto it = m_encoded.constFind(key);
    if (it == m_encoded.constEnd())
        it = m_encoded.insert(key, m_codePages->encode(cp, c));
    return *it;
}

qsizetype TWmfCanvas::begin(quint16 function)
{
    const qsizetype at = m_out.data.size();
    m_out.u32(0);
    m_out.u16(function);
    return at;
}

void TWmfCanvas::end(qsizetype at)
{
    if (m_out.data.size() % 2)
        m_out.data.append('\0');
    const quint32 words = quint32((m_out.data.size() - at) / 2);
    m_out.putU32(at, words);
    m_maxRecordWords = std::max(m_maxRecordWords, words);
}

qint16 TWmfCanvas::c(int v) const
{
    const double u = std::nearbyint(double(v) / m_unit);
    return qint16(std::clamp(u, -32768.0, 32767.0));
}

void TWmfCanvas::simple(quint16 function, std::initializer_list<int> words)
{
    const qsizetype at = begin(function);
    for (int w : words)
        m_out.u16(quint16(w));
    end(at);
}

int TWmfCanvas::newIndex()
{
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (!m_objects[i]) {
            m_objects[i] = true;
            return int(i);
        }
    m_objects.push_back(true);
    m_maxObjects = std::max(m_maxObjects, int(m_objects.size()));
    return int(m_objects.size() - 1);
}

void TWmfCanvas::release(Object &o)
{
    if (o.index >= 0 && !o.pinned) {
        simple(META_DELETEOBJECT, {o.index});
        m_objects[size_t(o.index)] = false;
    }
    o = Object{};
}

void TWmfCanvas::select(Slot slot, const QByteArray &key, const std::function<void()> &create)
{
    Object &cur = m_sel[size_t(slot)];
    if (cur.index >= 0 && cur.key == key)
        return;
    Object next;
    next.index = newIndex();
    next.key = key;
    create();
    simple(META_SELECTOBJECT, {next.index});
    release(cur);
    cur = next;
}

void TWmfCanvas::usePen(bool stroke)
{
    const bool none = !stroke || m_pen.style == TPenStyle::Clear || m_pen.color == clNone;
    const quint32 color = none ? 0 : (m_pen.color & 0xFFFFFF);
    const int width = none ? 0 : std::clamp(int(std::lround(double(m_pen.width) / m_unit)), 1, 32767);
    const quint16 style = none ? 5 : quint16(0x0200 | 0x2000); // PS_NULL; solid, flat ends, mitred
    const QByteArray key = QByteArray::number(style) + ' ' + QByteArray::number(width) + ' ' + QByteArray::number(color);
    select(PenSlot, key, [&] {
        const qsizetype at = begin(META_CREATEPENINDIRECT);
        m_out.u16(style);
        m_out.i16(qint16(width));
        m_out.i16(0);
        m_out.u32(color);
        end(at);
    });
}

void TWmfCanvas::useBrush(bool fill)
{
    const bool none = !fill || m_brush.style == TBrushStyle::Clear || m_brush.color == clNone;
    const quint32 color = none ? 0 : (m_brush.color & 0xFFFFFF);
    const QByteArray key = none ? QByteArray("null") : QByteArray::number(color);
    select(BrushSlot, key, [&] {
        const qsizetype at = begin(META_CREATEBRUSHINDIRECT);
        m_out.u16(none ? 1 : 0); // BS_NULL, BS_SOLID
        m_out.u32(color);
        m_out.u16(0);
        end(at);
    });
}

void TWmfCanvas::useFont(quint8 charset)
{
    const double px = fontPixelSize() / m_unit;
    const qint16 height = qint16(-std::clamp(std::nearbyint(std::isfinite(px) ? px : 0.0), 0.0, 32767.0));
    const qint16 esc = qint16(m_font.orientation % 3600);
    const QByteArray face = EncodeCodePage(TCodePage::Windows1252, MetafileFaceName(m_font.name)).left(31);
    const QByteArray key = QByteArray::number(height) + ' ' + QByteArray::number(esc) + ' ' +
                           QByteArray::number(m_font.style) + ' ' + QByteArray::number(charset) + ' ' + face;
    select(FontSlot, key, [&] {
        const qsizetype at = begin(META_CREATEFONTINDIRECT);
        m_out.i16(height);
        m_out.i16(0);
        m_out.i16(esc);
        m_out.i16(esc);
        m_out.i16((m_font.style & fsBold) ? 700 : 400);
        m_out.u8((m_font.style & fsItalic) ? 1 : 0);
        m_out.u8((m_font.style & fsUnderline) ? 1 : 0);
        m_out.u8((m_font.style & fsStrikeOut) ? 1 : 0);
        m_out.u8(charset);
        m_out.u8(0);
        m_out.u8(0);
        m_out.u8(0);
        m_out.u8(0);
        QByteArray name = face;
        name.resize(32, '\0');
        m_out.data.append(name);
        end(at);
    });
}

void TWmfCanvas::useTextColor()
{
    const TColor col = m_font.color == clNone ? clBlack : (m_font.color & 0xFFFFFF);
    if (col == m_textColor)
        return;
    simple(META_SETTEXTCOLOR, {int(col & 0xFFFF), int(col >> 16)});
    m_textColor = col;
}

void TWmfCanvas::line(int x1, int y1, int x2, int y2)
{
    if (m_finished || (x1 == x2 && y1 == y2) || m_pen.style == TPenStyle::Clear || m_pen.color == clNone)
        return;
    usePen(true);
    simple(META_MOVETO, {c(y1), c(x1)});
    simple(META_LINETO, {c(y2), c(x2)});
}

void TWmfCanvas::polyline(const QPolygon &points)
{
    if (m_finished || points.size() < 2 || m_pen.style == TPenStyle::Clear || m_pen.color == clNone)
        return;
    usePen(true);
    // A record holds at most 32767 points.
    for (qsizetype from = 0; from + 1 < points.size(); from += 32766) {
        const qsizetype n = std::min<qsizetype>(32767, points.size() - from);
        const qsizetype at = begin(META_POLYLINE);
        m_out.i16(qint16(n));
        for (qsizetype i = from; i < from + n; ++i) {
            m_out.i16(c(points[i].x()));
            m_out.i16(c(points[i].y()));
        }
        end(at);
    }
}

void TWmfCanvas::polygon(const QPolygon &points)
{
    if (m_finished || points.size() < 2 || points.size() > 32767)
        return;
    usePen(true);
    useBrush(true);
    const qsizetype at = begin(META_POLYGON);
    m_out.i16(qint16(points.size()));
    for (const QPoint &p : points) {
        m_out.i16(c(p.x()));
        m_out.i16(c(p.y()));
    }
    end(at);
}

void TWmfCanvas::rectangle(const QRect &r)
{
    const QRect n = r.normalized();
    if (m_finished || n.width() < 1 || n.height() < 1)
        return;
    usePen(true);
    useBrush(true);
    simple(META_RECTANGLE, {c(n.top() + n.height()), c(n.left() + n.width()), c(n.top()), c(n.left())});
}

void TWmfCanvas::fillRect(const QRect &r, TColor color)
{
    const QRect n = r.normalized();
    if (m_finished || color == clNone || n.width() < 1 || n.height() < 1)
        return;
    const TCanvasPen pen = m_pen;
    const TCanvasBrush brush = m_brush;
    m_pen.style = TPenStyle::Clear;
    m_brush = {color, TBrushStyle::Solid};
    const int x2 = n.left() + n.width(), y2 = n.top() + n.height();
    polygon(QPolygon({QPoint(n.left(), n.top()), QPoint(x2, n.top()), QPoint(x2, y2), QPoint(n.left(), y2)}));
    m_pen = pen;
    m_brush = brush;
}

void TWmfCanvas::ellipse(const QRect &r)
{
    const QRect n = r.normalized();
    if (m_finished || n.width() < 1 || n.height() < 1)
        return;
    usePen(true);
    useBrush(true);
    simple(META_ELLIPSE, {c(n.top() + n.height()), c(n.left() + n.width()), c(n.top()), c(n.left())});
}

void TWmfCanvas::arc(const QRect &r, QPoint start, QPoint end)
{
    const QRect n = r.normalized();
    if (m_finished || n.width() < 1 || n.height() < 1 || m_pen.style == TPenStyle::Clear || m_pen.color == clNone)
        return;
    usePen(true);
    simple(META_ARC, {c(end.y()), c(end.x()), c(start.y()), c(start.x()), c(n.top() + n.height()),
                      c(n.left() + n.width()), c(n.top()), c(n.left())});
}

void TWmfCanvas::textOut(int x, int y, const QString &text, const QList<int> *advances)
{
    if (m_finished || text.isEmpty())
        return;
    const double px = fontPixelSize();
    if (!(px > 0) || px > 100000)
        return;
    const QString t = MetafileText(text);
    QList<int> dx = advances && advances->size() >= t.size() ? *advances : charAdvances(t);
    if (dx.size() < t.size())
        dx.resize(t.size(), 0);
    // Runs of characters that one code page holds, each written in its own font
    // character set. A run keeps its code page while the next character is in it,
    // and a new run takes the code page that holds the most characters from there.
    // The advances only place the runs and the pieces of a long text: with advances
    // in the records, libwmf puts every letter at the start of the text, so readers
    // space the letters by their own fonts.
    struct Unit {
        char32_t c;
        int along; // pixel offset after the character
    };
    QList<Unit> units;
    units.reserve(t.size());
    int along = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t ch = t.at(i).unicode();
        along += dx[i];
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(t.at(i).unicode(), t.at(i + 1).unicode());
            ++i;
            along += dx[i];
        }
        units.append({ch, along});
    }
    auto held = [&](int cp, qsizetype from) {
        qsizetype k = from;
        while (k < units.size() && !encoded(cp, units[k].c).isEmpty())
            ++k;
        return k - from;
    };
    useTextColor();
    const double a = m_font.orientation / 10.0 * M_PI / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    auto write = [&](quint8 charset, const QByteArray &bytes, int start) {
        if (bytes.isEmpty())
            return;
        useFont(charset);
        const qsizetype at = begin(META_EXTTEXTOUT);
        m_out.i16(c(clampCoord(y - start * sa)));
        m_out.i16(c(clampCoord(x + start * ca)));
        m_out.i16(qint16(bytes.size()));
        m_out.u16(0);
        m_out.data.append(bytes);
        if (bytes.size() % 2)
            m_out.data.append('\0');
        end(at);
    };
    int cp = -1;
    QByteArray bytes;
    int start = 0;
    for (qsizetype k = 0; k < units.size(); ++k) {
        const int before = k ? units[k - 1].along : 0;
        QByteArray b = cp >= 0 ? encoded(cp, units[k].c) : QByteArray();
        if (b.isEmpty()) {
            int best = -1;
            qsizetype most = 0;
            for (int p = 0; p < kWmfCodePageCount; ++p)
                if (const qsizetype n = held(p, k); n > most) {
                    most = n;
                    best = p;
                }
            if (best < 0) {
                // No code page holds it: a question mark in the run's code page.
                ++m_replaced;
                b = "?";
                if (cp < 0) {
                    cp = 0;
                    start = before;
                }
            } else {
                write(kWmfCodePages[cp < 0 ? 0 : cp].charset, bytes, start);
                bytes.clear();
                cp = best;
                start = before;
                b = encoded(cp, units[k].c);
            }
        }
        if (bytes.size() + b.size() > kMaxTextChunk) {
            write(kWmfCodePages[cp].charset, bytes, start);
            bytes.clear();
            start = before;
        }
        bytes += b;
    }
    if (cp >= 0)
        write(kWmfCodePages[cp].charset, bytes, start);
}

void TWmfCanvas::setClipPolygon(const QPolygon &points)
{
    if (m_finished)
        return;
    if (m_saved)
        restoreState();
    simple(META_SAVEDC, {});
    m_saved = true;
    for (size_t i = 0; i < m_sel.size(); ++i) {
        m_sel[i].pinned = true;
        m_savedSel[i] = m_sel[i];
    }
    m_savedTextColor = m_textColor;
    // No clip paths here: the polygon's bounding rectangle.
    const QRect b = points.boundingRect();
    simple(META_INTERSECTCLIPRECT, {c(b.bottom() + 1), c(b.right() + 1), c(b.top()), c(b.left())});
}

void TWmfCanvas::clearClip()
{
    if (!m_finished && m_saved)
        restoreState();
}

void TWmfCanvas::restoreState()
{
    simple(META_RESTOREDC, {0xFFFF}); // -1
    m_saved = false;
    for (size_t i = 0; i < m_sel.size(); ++i) {
        if (m_sel[i].index != m_savedSel[i].index)
            release(m_sel[i]);
        m_sel[i] = m_savedSel[i];
        m_sel[i].pinned = false;
        m_savedSel[i] = Object{};
    }
    m_textColor = m_savedTextColor;
}

void TWmfCanvas::dib(int x, int y, int w, int h, const QImage &rgb, quint32 rop)
{
    const int sw = rgb.width(), sh = rgb.height();
    const qsizetype at = begin(META_STRETCHDIB);
    m_out.u32(rop);
    m_out.u16(0); // DIB_RGB_COLORS
    m_out.i16(qint16(sh));
    m_out.i16(qint16(sw));
    m_out.i16(0);
    m_out.i16(0);
    m_out.i16(qint16(std::clamp(int(std::lround(double(h) / m_unit)), 1, 32767)));
    m_out.i16(qint16(std::clamp(int(std::lround(double(w) / m_unit)), 1, 32767)));
    m_out.i16(c(y));
    m_out.i16(c(x));
    bitmapInfoHeader(m_out, sw, sh, 24);
    appendBits(m_out, rgb, 24);
    end(at);
}

void TWmfCanvas::drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft)
{
    if (m_finished)
        return;
    QRect box;
    QImage img;
    if (!renderPicture(picture, topLeft, topRight, bottomLeft, box, img) || img.width() > 32767 || img.height() > 32767)
        return;
    dib(box.x(), box.y(), box.width(), box.height(), onWhite(img, 255), kSrcCopy);
}

void TWmfCanvas::drawImage(int x, int y, const QImage &image, int constantAlpha)
{
    if (m_finished || image.isNull() || constantAlpha <= 0 || image.width() > 32767 || image.height() > 32767)
        return;
    const QImage argb = toArgb(image);
    // Without alpha: an opaque image is copied; a shadow or mask, composed onto white,
    // darkens what lies beneath (AND) instead of hiding it.
    const bool opaque = constantAlpha >= 255 && isOpaque(argb);
    dib(x, y, argb.width(), argb.height(), onWhite(argb, constantAlpha), opaque ? kSrcCopy : kSrcAnd);
}

QByteArray TWmfCanvas::finish()
{
    if (m_finished)
        return m_out.data;
    if (m_saved)
        restoreState();
    // Objects cannot be unselected in a WMF; deleting the last ones is harmless at the end.
    for (Object &o : m_sel) {
        o.pinned = false;
        release(o);
    }
    const qsizetype at = begin(META_EOF);
    end(at);
    m_finished = true;
    const quint32 words = quint32((m_out.data.size() - kPlaceableSize) / 2);
    m_out.putU32(kPlaceableSize + 6, words);
    m_out.putU16(kPlaceableSize + 10, quint16(std::min(m_maxObjects, 0xFFFF)));
    m_out.putU32(kPlaceableSize + 12, m_maxRecordWords);
    return m_out.data;
}

} // namespace zolt
