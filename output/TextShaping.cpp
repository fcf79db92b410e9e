#include "output/TextShaping.h"

#include "output/FontMetrics.h"

#include <hb.h>
#include <unicode/ubidi.h>

#include <QHash>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace zolt
{

namespace
{

bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that join to their neighbours or carry nothing of their own: they
// stay in the font run of the character before them.
bool staysWithPrevious(char32_t c)
{
    if (c == 0x200C || c == 0x200D || c == 0x034F || (c >= 0xFE00 && c <= 0xFE0F) || isBidiControl(c))
        return true;
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

char32_t codePointAt(QStringView s, qsizetype i, int &units)
{
    const char16_t c = s.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1).unicode());
    }
    units = 1;
    return (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

// A left-to-right stretch: one glyph per character with its plain design advance,
// as texts that need no shaping are measured.
void plainGlyphs(const TFontFace &face, QStringView text, qsizetype from, qsizetype to, QList<TShapedGlyph> &out)
{
    for (qsizetype i = from; i < to;) {
        int units = 1;
        const char32_t c = codePointAt(text, i, units);
        TShapedGlyph g;
        g.cluster = i;
        g.clusterEnd = std::min(to, i + units);
        if (!isBidiControl(c)) {
            const TFontFace::Glyph &fg = face.glyph(c);
            g.face = fg.face;
            g.index = fg.index;
            g.advance = fg.advance;
        }
        out.append(g);
        i += units;
    }
}

struct FontRun {
    const TFontFace *face;
    qsizetype from, to;
};

void shapeRun(const TFontFace &face, QStringView text, const FontRun &run, QList<TShapedGlyph> &out)
{
    hb_font_t *font = run.face ? run.face->hbFont() : nullptr;
    if (!font) {
        plainGlyphs(face, text, run.from, run.to, out);
        return;
    }
    std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buf(hb_buffer_create(), &hb_buffer_destroy);
    // The whole text goes in as context, so that letters join across font runs.
    hb_buffer_add_utf16(buf.get(), reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        unsigned(run.from), int(run.to - run.from));
    hb_buffer_set_direction(buf.get(), HB_DIRECTION_RTL);
    hb_buffer_guess_segment_properties(buf.get());
    hb_shape(font, buf.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buf.get(), &count);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buf.get(), nullptr);
    // Cluster starts in logical order give each cluster its end.
    QList<qsizetype> starts;
    starts.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        starts.append(qsizetype(info[i].cluster));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const double scale = double(face.unitsPerEm()) / run.face->unitsPerEm();
    for (unsigned i = 0; i < count; ++i) {
        TShapedGlyph g;
        g.face = run.face;
        g.index = info[i].codepoint;
        g.advance = pos[i].x_advance * scale;
        g.xOffset = pos[i].x_offset * scale;
        g.yOffset = pos[i].y_offset * scale;
        g.cluster = qsizetype(info[i].cluster);
        g.rightToLeft = true;
        const auto next = std::upper_bound(starts.begin(), starts.end(), g.cluster);
        g.clusterEnd = next == starts.end() ? run.to : *next;
        out.append(g);
    }
}

// A right-to-left stretch: split where the face that draws the characters
// changes, each part shaped, the parts from the right.
void shapedGlyphs(const TFontFace &face, QStringView text, qsizetype from, qsizetype to, QList<TShapedGlyph> &out)
{
    QList<FontRun> runs;
    for (qsizetype i = from; i < to;) {
        int units = 1;
        const char32_t c = codePointAt(text, i, units);
        const TFontFace *f = nullptr;
        if (!runs.isEmpty()) {
            const TFontFace *current = runs.last().face;
            const auto cat = QChar::category(c);
            const bool neutral = cat == QChar::Separator_Space || (cat >= QChar::Punctuation_Connector &&
                                                                   cat <= QChar::Punctuation_Other);
            if (staysWithPrevious(c) || (neutral && current && current->hasGlyph(c)))
                f = current;
        }
        if (!f) {
            f = face.glyph(c).face;
            if (!f)
                f = &face;
        }
        if (!runs.isEmpty() && runs.last().face == f)
            runs.last().to = i + units;
        else
            runs.append({f, i, i + units});
        i += units;
    }
    for (qsizetype r = runs.size() - 1; r >= 0; --r)
        shapeRun(face, text, runs[r], out);
}

} // namespace

bool NeedsShaping(QStringView text)
{
    const char16_t *p = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x0590)
            continue;
        if (c <= 0x08FF || isBidiControl(c) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE))
            return true;
        // Right-to-left scripts outside the BMP: U+10800 .. U+10FFF and U+1E800 .. U+1EFFF.
        if (c == 0xD802 || c == 0xD803 || c == 0xD83A || c == 0xD83B)
            return true;
    }
    return false;
}

namespace
{

QList<TShapedGlyph> shapeNow(const TFontFace &face, QStringView text)
{
    QList<TShapedGlyph> out;
    const qsizetype n = text.size();
    if (n == 0)
        return out;
    out.reserve(n);
    if (n > INT32_MAX / 2) {
        plainGlyphs(face, text, 0, n, out);
        return out;
    }
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(int32_t(n), 0, &err), &ubidi_close);
    if (bidi && U_SUCCESS(err))
        ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(n), UBIDI_DEFAULT_LTR,
                      nullptr, &err);
    const int32_t runs = bidi && U_SUCCESS(err) ? ubidi_countRuns(bidi.get(), &err) : 0;
    if (!bidi || U_FAILURE(err) || runs <= 0) {
        plainGlyphs(face, text, 0, n, out);
        return out;
    }
    for (int32_t r = 0; r < runs; ++r) {
        int32_t start = 0, length = 0;
        const UBiDiDirection dir = ubidi_getVisualRun(bidi.get(), r, &start, &length);
        if (dir == UBIDI_RTL)
            shapedGlyphs(face, text, start, start + length, out);
        else
            plainGlyphs(face, text, start, start + length, out);
    }
    return out;
}

// Long texts keep their glyphs: such a text is drawn again for every piece of it that
// is drawn apart (the pages of a chart cut onto paper, the preview's tiles) and measured
// more than once, and each time would cost as much as the whole text. The latest are
// kept, up to a number of text units in all.
constexpr qsizetype kKeepFrom = 256;
constexpr qsizetype kKeepUnits = qsizetype(1) << 21;

struct KeptKey {
    const TFontFace *face;
    QString text;
    bool operator==(const KeptKey &o) const { return face == o.face && text == o.text; }
};
size_t qHash(const KeptKey &k, size_t seed = 0) { return qHashMulti(seed, k.face, k.text); }

struct KeptTexts {
    std::mutex lock;
    QHash<KeptKey, QList<TShapedGlyph>> glyphs;
    std::deque<KeptKey> order; // oldest first
    qsizetype units = 0;
};

KeptTexts &keptTexts()
{
    static KeptTexts kept;
    return kept;
}

} // namespace

QList<TShapedGlyph> ShapeText(const TFontFace &face, QStringView text)
{
    if (text.size() < kKeepFrom || text.size() > kKeepUnits / 4) return shapeNow(face, text);
    KeptTexts &kept = keptTexts();
    KeptKey key{&face, text.toString()};
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        if (auto it = kept.glyphs.constFind(key); it != kept.glyphs.constEnd()) return *it;
    }
    QList<TShapedGlyph> out = shapeNow(face, text);
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.glyphs.contains(key)) return out;
    while (!kept.order.empty() && kept.units + key.text.size() > kKeepUnits) {
        kept.units -= kept.order.front().text.size();
        kept.glyphs.remove(kept.order.front());
        kept.order.pop_front();
    }
    kept.units += key.text.size();
    kept.glyphs.insert(key, out);
    kept.order.push_back(std::move(key));
    return out;
}

void ForgetShapedTexts()
{
    KeptTexts &kept = keptTexts();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.glyphs.clear();
    kept.order.clear();
    kept.units = 0;
}

} // namespace zolt
