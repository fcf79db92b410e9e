#pragma once

#include <atomic>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

struct hb_font_t;

// The one text measurer of all outputs. Widths are the fonts' design advances
// from their cmap and hmtx, scaled linearly with the size: no hinting or kerning,
// so a text is exactly as wide on screen at any zoom, on paper, in PDF, SVG and
// HTML. Texts in right-to-left and joining scripts are measured by their shaped
// glyphs (TextShaping.h).
namespace zolt
{

enum TFontStyleFlag : quint8 {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
using TFontStyles = quint8;

// What a font lookup hands back: the font file (or its bytes) of a family in a
// style, and the styles the face lacks and that drawing has to simulate.
struct TFontFile {
    QString family;      // the family that was found
    QString path;        // the file, empty when data holds the bytes
    int index = 0;       // face in a collection file
    QByteArray data;     // the font bytes when they come from elsewhere than a file
    bool simulateBold = false;
    bool simulateItalic = false;
};

// Finds fonts by family and style. The program uses fontconfig; tests hand in
// font bytes of their own.
class TFontSource
{
public:
    virtual ~TFontSource() = default;
    virtual std::optional<TFontFile> find(const QString &family, bool bold, bool italic) = 0;
    // A font of any family that has a glyph for c, for characters the fallback lacks.
    virtual std::optional<TFontFile> findCovering(char32_t c, bool bold, bool italic) { return std::nullopt; }
};

// Asks fontconfig. Its aliases turn Arial, Times New Roman and Courier New into
// the metric-compatible Liberation families.
class TFontconfigSource : public TFontSource
{
public:
    std::optional<TFontFile> find(const QString &family, bool bold, bool italic) override;
    ~TFontconfigSource() override;
    std::optional<TFontFile> findCovering(char32_t c, bool bold, bool italic) override;

private:
    // Per bold/italic combination: the pattern and the fonts sorted for it (fontconfig types).
    std::array<std::pair<void *, void *>, 4> m_sorted{};
};

// A standalone sfnt of face index of a collection; an sfnt is returned as it is.
// Empty when the bytes are no font or a table lies outside them.
QByteArray ExtractSfntFace(const QByteArray &data, int index);

class TFontMetrics;

// One face in one style. Metrics are in design units (unitsPerEm to the em).
class TFontFace
{
public:
    struct Glyph {
        float advance = 0;            // design units of the face that draws it
        quint32 index = 0;            // glyph index in that face
        const TFontFace *face = nullptr;
    };

    const QString &family() const { return m_file.family; }
    const QString &requestedFamily() const { return m_requested; }
    TFontStyles style() const { return m_style; }
    bool simulatedBold() const { return m_file.simulateBold; }
    bool simulatedItalic() const { return m_file.simulateItalic; }
    const TFontFile &file() const { return m_file; }
    int unitsPerEm() const { return m_unitsPerEm; }
    double ascent() const { return m_ascent; }   // design units, positive
    double descent() const { return m_descent; } // design units, positive

    bool hasGlyph(char32_t c) const;
    // The glyph that draws c: this face's, else a fallback face's, else this
    // face's missing-glyph box. Advances are scaled to this face's em.
    const Glyph &glyph(char32_t c) const;
    // The glyph of a character of the BMP whose block is filled already, or nullptr;
    // fills nothing, so that any thread may ask.
    const Glyph *peekGlyph(char32_t c) const
    {
        if (c > 0xFFFF) return nullptr;
        const Glyph *b = m_blocks[c >> 8].load(std::memory_order_acquire);
        return b ? b + (c & 0xFF) : nullptr;
    }
    // Width of a text at an em size (any unit: the result is in that unit).
    double textWidth(QStringView text, double emSize) const;
    // The same from the blocks filled already, so that any thread may ask; false when
    // the text needs a block not yet filled, a character beyond the BMP or shaping.
    bool peekTextWidth(QStringView text, double emSize, double &width) const;
    // Ascent + descent at an em size.
    double textHeight(double emSize) const { return (m_ascent + m_descent) * emSize / m_unitsPerEm; }

    // A raw table (empty when missing) and the whole sfnt, ready for embedding.
    QByteArray fontTable(const char *tag) const;
    const QByteArray &sfntData() const { return m_sfnt; }
    // The face at a pixel size, for drawing glyph runs.
    QRawFont rawFontAt(double pixelSize) const;
    // The face for HarfBuzz, at a scale of its units per em; nullptr when HarfBuzz
    // cannot read it.
    hb_font_t *hbFont() const;
    const QRawFont &designFont() const { return m_raw; }

private:
    friend class TFontMetrics;
    TFontFace() = default;
public:
    ~TFontFace();
    TFontFace(const TFontFace &) = delete;
    TFontFace &operator=(const TFontFace &) = delete;
private:
    bool load(const TFontFile &file, const QString &requested, TFontStyles style);
    void fillBlock(quint32 block) const;
    Glyph lookup(char32_t c) const;
    Glyph ownGlyph(char32_t c) const;

    TFontFile m_file;
    QString m_requested;
    TFontStyles m_style = 0;
    QByteArray m_sfnt;
    QRawFont m_raw; // at pixel size = units per em
    int m_unitsPerEm = 1000;
    double m_ascent = 0, m_descent = 0;
    TFontMetrics *m_owner = nullptr;
    // The BMP by 256 characters. A block is published once, whole, so that writers of
    // page contents on other threads can read the blocks filled before them.
    mutable std::array<std::atomic<Glyph *>, 256> m_blocks{};
    mutable QHash<char32_t, Glyph> m_astral;
    mutable QHash<int, QRawFont> m_sized;
    mutable std::once_flag m_hbOnce;
    mutable hb_font_t *m_hb = nullptr;
};

// Faces by family and style, loaded once. Layout and drawing run on one thread;
// the measurer has no locks.
class TFontMetrics
{
public:
    static TFontMetrics &instance();
    // Replaces the lookup (tests); forgets every face loaded so far.
    void setSource(std::unique_ptr<TFontSource> source);
    void resetSource();
    // The face for a family and style, or nullptr when nothing at all is found.
    // Underline and strike-out do not pick a face.
    const TFontFace *face(const QString &family, TFontStyles style);
    // The face that draws characters the others lack.
    const TFontFace *fallbackFace(TFontStyles style);
    // The face that draws c when a face lacks it: the fallback face, else any font
    // that has it (scripts the fallback does not cover, such as CJK); nullptr when none.
    const TFontFace *fallbackFor(char32_t c, TFontStyles style);

    static constexpr const char *kFallbackFamily = "DejaVu Sans";

private:
    TFontMetrics();
    static void releaseFaces();
    void forgetFaces();
    const TFontFace *faceByKey(const QString &family, TFontStyles style);
    std::unique_ptr<TFontSource> m_source;
    QHash<QString, std::shared_ptr<TFontFace>> m_faces;
    // Faces by the family as asked for, per bold/italic combination, and the last one.
    std::array<QHash<QString, const TFontFace *>, 4> m_exact;
    std::optional<QString> m_lastFamily;
    TFontStyles m_lastStyle = 0;
    const TFontFace *m_last = nullptr;
    bool m_cleanupQueued = false;
    // Fonts found for characters the fallback lacks, most recent first: tried before
    // asking fontconfig again, since a text in one script keeps needing the same font.
    std::array<QList<const TFontFace *>, 4> m_covering;
    std::array<QHash<char32_t, const TFontFace *>, 4> m_coveringAsked;
};

// Convenience: the width of a text in a font in the unit of size.
double MeasureText(const QString &family, TFontStyles style, double size, QStringView text);

} // namespace zolt
