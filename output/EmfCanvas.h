#pragma once

// Canvases that write what is drawn on them as a metafile for office programs: an
// enhanced metafile (EMF, 32-bit records) and a placeable Windows metafile (WMF,
// 16-bit records). Both state a 96-dpi device, so files do not depend on the screen:
// the canvas's pixels are 96 to the inch, and the page is given in millimetres.
// Pictures and images with alpha become 32-bit DIBs at 96 dpi; the WMF has no alpha
// and gets plain DIBs.

#include "output/Canvas.h"

#include <QByteArray>
#include <QHash>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zolt
{

// Little-endian bytes, appended; records are begun and ended so that their size
// can be filled in once they are complete.
class TLeBytes
{
public:
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v);
    void i16(qint16 v) { u16(quint16(v)); }
    void u32(quint32 v);
    void i32(qint32 v) { u32(quint32(v)); }
    void f32(float v);
    void putU32(qsizetype at, quint32 v);
    void putU16(qsizetype at, quint16 v);
    void pad4();
};

// The reference device both metafiles state: 96 pixels to the inch.
constexpr int kMetafileDpi = 96;

class TEmfCanvas : public TCanvas
{
public:
    // A page of the given size in millimetres; description names the program and the
    // document (written into the header, may be empty).
    TEmfCanvas(double widthMM, double heightMM, const QString &title = QString());
    ~TEmfCanvas() override;

    double dpiX() const override { return kMetafileDpi; }
    double dpiY() const override { return kMetafileDpi; }
    // The page in device pixels.
    QSize pagePixels() const { return m_pagePx; }

    void line(int x1, int y1, int x2, int y2) override;
    void polyline(const QPolygon &points) override;
    void polygon(const QPolygon &points) override;
    void rectangle(const QRect &r) override;
    void fillRect(const QRect &r, TColor color) override;
    void ellipse(const QRect &r) override;
    void arc(const QRect &r, QPoint start, QPoint end) override;
    void textOut(int x, int y, const QString &text, const QList<int> *advances = nullptr) override;
    void setClipPolygon(const QPolygon &points) override;
    void clearClip() override;
    void drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft) override;
    void drawImage(int x, int y, const QImage &image, int constantAlpha = 255) override;

    // Ends the file: deletes what is left of the objects, writes the end record and
    // completes the header. Drawing afterwards is ignored.
    QByteArray finish();

private:
    struct Object {
        quint32 handle = 0; // 0: a stock object
        QByteArray key;     // what was created; empty for a stock object
        bool pinned = false; // selected when the state was saved: deleted only after the restore
    };
    enum Slot { PenSlot, BrushSlot, FontSlot };

    qsizetype begin(quint32 type);
    void end(qsizetype at);
    void simple(quint32 type, std::initializer_list<qint32> values);
    void rectl(const QRect &r);
    void boundsOf(const QPolygon &points);
    quint32 newHandle();
    void release(Object &o);
    void select(Slot slot, const QByteArray &key, quint32 stock);
    void usePen(bool stroke);
    void useBrush(bool fill);
    void useFont();
    void useTextColor();
    void restoreState();
    void textChunk(QPoint origin, const QString &text, const QList<int> &dx, qsizetype from, qsizetype count);
    void dibRecord(int x, int y, int w, int h, const QImage &argb, int constantAlpha);

    TLeBytes m_out;
    QSize m_pagePx;
    QSize m_frame; // hundredths of a millimetre
    quint32 m_records = 0;
    std::vector<bool> m_handles{true}; // index 0 is the metafile itself
    std::array<Object, 3> m_sel{};
    std::array<Object, 3> m_savedSel{};
    bool m_saved = false;
    TColor m_textColor = clBlack, m_savedTextColor = clBlack;
    bool m_finished = false;
};

// The same drawing as a placeable WMF. Coordinates are 16-bit: pages wider than
// 32767 pixels are written in units of several pixels. Text is written in the
// Windows code pages, each run in the font character set of one that holds it;
// characters none holds become "?" and are counted. Clip polygons become their
// bounding rectangle; pictures are composed onto white.
class TWmfCanvas : public TCanvas
{
public:
    TWmfCanvas(double widthMM, double heightMM);
    ~TWmfCanvas() override;

    double dpiX() const override { return kMetafileDpi; }
    double dpiY() const override { return kMetafileDpi; }
    QSize pagePixels() const { return m_pagePx; }
    // Device pixels to one unit of the file (1 unless the page is huge).
    int unitPixels() const { return m_unit; }

    void line(int x1, int y1, int x2, int y2) override;
    void polyline(const QPolygon &points) override;
    void polygon(const QPolygon &points) override;
    void rectangle(const QRect &r) override;
    void fillRect(const QRect &r, TColor color) override;
    void ellipse(const QRect &r) override;
    void arc(const QRect &r, QPoint start, QPoint end) override;
    void textOut(int x, int y, const QString &text, const QList<int> *advances = nullptr) override;
    void setClipPolygon(const QPolygon &points) override;
    void clearClip() override;
    void drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft) override;
    void drawImage(int x, int y, const QImage &image, int constantAlpha = 255) override;

    QByteArray finish();
    // Characters of the texts that no code page held, written as "?".
    int replacedChars() const { return m_replaced; }

private:
    struct Object {
        int index = -1;
        QByteArray key;
        bool pinned = false;
    };
    enum Slot { PenSlot, BrushSlot, FontSlot };
    class CodePages;

    // The bytes of a character in code page cp of the list, empty when it lacks it.
    const QByteArray &encoded(int cp, char32_t c);
    qsizetype begin(quint16 function);
    void end(qsizetype at);
    qint16 c(int v) const; // a device pixel in file units, clamped to 16 bits
    void simple(quint16 function, std::initializer_list<int> words);
    int newIndex();
    void release(Object &o);
    void select(Slot slot, const QByteArray &key, const std::function<void()> &create);
    void usePen(bool stroke);
    void useBrush(bool fill);
    void useFont(quint8 charset);
    void useTextColor();
    void restoreState();
    void dib(int x, int y, int w, int h, const QImage &rgb, quint32 rop);

    std::unique_ptr<CodePages> m_codePages;
    QHash<quint64, QByteArray> m_encoded;
    int m_replaced = 0;

    TLeBytes m_out;
    QSize m_pagePx;
    int m_unit = 1;
    quint32 m_maxRecordWords = 0;
    std::vector<bool> m_objects;
    int m_maxObjects = 0;
    std::array<Object, 3> m_sel{};
    std::array<Object, 3> m_savedSel{};
    bool m_saved = false;
    TColor m_textColor = clBlack, m_savedTextColor = clBlack;
    bool m_finished = false;
};

// Font face names of LOGFONT: at most 31 UTF-16 units, never cut inside a pair.
QString MetafileFaceName(const QString &name);
// Box text as a metafile carries it: lone surrogates become U+FFFD, controls blanks.
QString MetafileText(const QString &text);

} // namespace zolt
