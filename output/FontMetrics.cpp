/*
 * Finds font files through fontconfig, loads them as faces and measures text with them. A request
 * goes from TFontMetrics::face() through its caches to the font source, and the file found is cut
 * down to a single face and loaded. Characters are then measured through glyph(), which caches
 * what lookup() finds in the face or, through the owning TFontMetrics, in a fallback face.
 * Advances are kept in font units and scaled to the em size at the end. The faces belong to
 * m_faces while the other caches hold plain pointers to them, so all of these are emptied together
 * in forgetFaces().
 */
#include "output/FontMetrics.h"

#include "output/FontTables.h"
#include "output/TextShaping.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fontconfig/fontconfig.h>
#include <hb.h>

namespace zolt
{

namespace
{

// Font files larger than this are not taken (the largest system fonts are a few MB).
constexpr qint64 kMaxFontFile = 64 * 1024 * 1024;

// The size is tested before reading, so an oversized file never gets into memory. Failure gives an
// empty array, which makes TFontFace::load() fail in turn.
QByteArray readFontFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFontFile)
        return {};
    return f.readAll();
}

// Case is folded and other style bits are masked off, so "Arial" and "ARIAL", underlined or not,
// share one face.
QString faceKey(const QString &family, TFontStyles style)
{
    return family.toCaseFolded() + QLatin1Char('|') + QString::number(style & (fsBold | fsItalic));
}

} // namespace

namespace
{

// The static runs FcInit() once, and a failure is remembered: both searches then return nothing
// without trying again.
bool fontconfigReady()
{
    static const bool ready = FcInit();
    return ready;
}

// The caller owns the pattern and has to destroy it.
FcPattern *stylePattern(bool bold, bool italic)
{
    FcPattern *pat = FcPatternCreate();
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    return pat;
}

// Strings and the matrix read here still belong to the pattern, so they are copied or used up
// before the caller destroys it. A match without a file name gives nothing.
std::optional<TFontFile> fontFileOf(FcPattern *match, bool bold, bool italic)
{
    TFontFile out;
    FcChar8 *s = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch)
        out.path = QString::fromUtf8(reinterpret_cast<const char *>(s));
    // This is the family that was matched, which can differ from the one asked for.
    if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch)
        out.family = QString::fromUtf8(reinterpret_cast<const char *>(s));
    int v = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &v) == FcResultMatch)
        out.index = v & 0xFFFF; // the upper bits name variable-font instances
    // These defaults stand when the pattern lacks the value, so a requested style is then
    // simulated.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // Fontconfig's synthetic rules report a face it will embolden or shear as bold
    // and oblique; the file itself is upright and regular then.
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcMatrix *matrix = nullptr;
    const bool sheared = FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                         matrix && matrix->xy != 0;
    // A style is simulated only if it was asked for and the file does not bring it. Oblique counts
    // as italic, because its slant of 110 is above the 100 of FC_SLANT_ITALIC; a semibold of 180
    // is below the 200 of bold and is emboldened.
    out.simulateBold = bold && (weight < FC_WEIGHT_BOLD || embolden);
    out.simulateItalic = italic && (slant < FC_SLANT_ITALIC || sheared);
    if (out.path.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

// Fontconfig answers with the nearest font it has, so an unknown family normally still yields a
// file, of another family. Both substitutions have to run before the match: they apply the
// configured aliases and fill in the values the pattern leaves open.
std::optional<TFontFile> TFontconfigSource::find(const QString &family, bool bold, bool italic)
{
    if (!fontconfigReady())
        return std::nullopt;
    FcPattern *pat = stylePattern(bold, italic);
    const QByteArray fam = family.toUtf8();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(fam.constData()));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match)
        return std::nullopt;
    auto out = fontFileOf(match, bold, italic);
    FcPatternDestroy(match);
    return out;
}

// The font sets and patterns are stored as untyped pointers and owned here. Slots of styles that
// were never asked for are null.
TFontconfigSource::~TFontconfigSource()
{
    for (auto &[pattern, set] : m_sorted) {
        if (set)
            FcFontSetDestroy(static_cast<FcFontSet *>(set));
        if (pattern)
            FcPatternDestroy(static_cast<FcPattern *>(pattern));
    }
}

std::optional<TFontFile> TFontconfigSource::findCovering(char32_t c, bool bold, bool italic)
{
    if (!fontconfigReady())
        return std::nullopt;
    // Every font once, sorted by closeness to a plain sans face of the style; each
    // character then only tests the fonts' character sets.
    auto &[pattern, sorted] = m_sorted[(bold ? 1 : 0) + (italic ? 2 : 0)];
    // The pattern also marks the slot as filled, so the costly sort runs once for each of the four
    // styles even when it yields no set. It is kept because FcFontRenderPrepare() below needs it
    // again.
    if (!pattern) {
        FcPattern *pat = stylePattern(bold, italic);
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        pattern = pat;
        // FcFalse turns trimming off. A trimmed list leaves out fonts that add no new characters,
        // and could so lose a TrueType font behind one of another format that is skipped below.
        sorted = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
    }
    auto *set = static_cast<FcFontSet *>(sorted);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern *font = set->fonts[i];
        FcCharSet *cs = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, FcChar32(c)))
            continue;
        // PDF embeds TrueType outlines only.
        FcChar8 *format = nullptr;
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            qstrcmp(reinterpret_cast<const char *>(format), "TrueType") != 0)
            continue;
        // Merges the request into the font and applies the configured rules, which is how
        // emboldening and shearing become visible to fontFileOf(). The result is a new pattern to
        // be destroyed here.
        FcPattern *match = FcFontRenderPrepare(nullptr, static_cast<FcPattern *>(pattern), font);
        if (!match)
            continue;
        auto out = fontFileOf(match, bold, italic);
        FcPatternDestroy(match);
        if (out)
            return out;
    }
    return std::nullopt;
}

// Returns a file with one face. A plain font is returned as it is and index is ignored; a face of
// a collection is rebuilt with its own directory, because its table offsets count from the start
// of the whole collection. A bad index, an unknown version or a table reaching past the end gives
// an empty array.
QByteArray ExtractSfntFace(const QByteArray &data, int index)
{
    TBigEndianReader r(data);
    quint32 start = 0;
    if (r.tag(0) == "ttcf") {
        const quint32 count = r.u32(8);
        if (index < 0 || quint32(index) >= count || !r.has(12 + 4 * qint64(index), 4))
            return {};
        // The face offsets are 4 bytes each behind a 12-byte header, so face 2 is read at 20.
        start = r.u32(12 + 4 * index);
    }
    const quint32 version = r.u32(start);
    if (!r.has(start, 12) || (version != 0x00010000 && version != 0x74727565 && version != 0x4F54544F))
        return {};
    const quint16 n = r.u16(start + 4);
    if (!r.has(start + 12, qint64(n) * 16))
        return {};
    for (quint16 i = 0; i < n; ++i) {
        const qint64 e = start + 12 + qint64(i) * 16;
        // All tables are tested before any is copied, since the copying below works on raw
        // pointers without bounds of its own.
        if (!r.has(r.u32(e + 8), r.u32(e + 12)))
            return {};
    }
    if (start == 0)
        return data;
    // Copy the face's tables behind a directory of its own, each on a 4-byte boundary.
    QByteArray out;
    out.reserve(data.size());
    out.append(data.constData() + start, 12);
    // The directory is reserved as zeros and filled in as the tables are placed. With 10 tables it
    // takes 160 bytes and the first table lands at 172.
    out.append(QByteArray(qsizetype(n) * 16, '\0'));
    for (quint16 i = 0; i < n; ++i) {
        const qint64 e = start + 12 + qint64(i) * 16;
        const quint32 off = r.u32(e + 8), len = r.u32(e + 12);
        const quint32 newOff = quint32(out.size());
        out.append(data.constData() + off, len);
        while (out.size() % 4)
            out.append('\0');
        // Fetched anew for each table, because appending may have moved the buffer.
        char *d = out.data() + 12 + qsizetype(i) * 16;
        memcpy(d, data.constData() + e, 8); // tag and checksum
        PutU32(d + 8, newOff);
        // The length is the true one, without the padding bytes.
        PutU32(d + 12, len);
    }
    return out;
}

// Has to succeed before the face is used. On failure the members are partly set, and faceByKey()
// drops the object.
bool TFontFace::load(const TFontFile &file, const QString &requested, TFontStyles style)
{
    m_file = file;
    m_requested = requested;
    m_style = style & (fsBold | fsItalic);
    const QByteArray bytes = file.data.isEmpty() ? readFontFile(file.path) : file.data;
    m_sfnt = ExtractSfntFace(bytes, file.index);
    if (m_sfnt.isEmpty())
        return false;
    // The size of 1000 is provisional; the real one is known once the 'head' table has been read
    // through this font.
    m_raw = QRawFont(m_sfnt, 1000, QFont::PreferNoHinting);
    if (!m_raw.isValid())
        return false;
    const QByteArray head = m_raw.fontTable("head");
    TBigEndianReader h(head);
    const int upem = h.has(18, 2) ? h.u16(18) : 0;
    // Values outside 16 to 16384, the range the format allows, are replaced by 1000. This also
    // keeps the later divisions by it away from zero.
    m_unitsPerEm = (upem >= 16 && upem <= 16384) ? upem : 1000;
    // With one pixel to the font unit, the unhinted advances come out directly in font units.
    m_raw.setPixelSize(m_unitsPerEm);
    // Windows' ascent and descent (OS/2), which the PDF metrics and line heights use;
    // the horizontal header when the face has no OS/2 table.
    const QByteArray os2 = m_raw.fontTable("OS/2");
    TBigEndianReader o(os2);
    if (o.has(74, 4) && (o.u16(74) || o.u16(76))) {
        m_ascent = o.u16(74);
        m_descent = o.u16(76);
    } else {
        TBigEndianReader hh(m_raw.fontTable("hhea"));
        m_ascent = hh.has(4, 4) ? qint16(hh.u16(4)) : m_unitsPerEm * 0.8;
        // The descender in 'hhea' is normally negative, while m_descent is a positive distance.
        // -400 becomes 400 here, and a font that states +400 is turned back below. Without the
        // table, 1000 units give 800 and 200.
        m_descent = hh.has(4, 4) ? -qint16(hh.u16(6)) : m_unitsPerEm * 0.2;
        if (m_descent < 0)
            m_descent = -m_descent;
    }
    return true;
}

// Asks this face alone, without fallback, which is what lets lookup() and fallbackFor() call it
// without going round in circles. Glyph 0 is the missing-glyph box and counts as absent.
bool TFontFace::hasGlyph(char32_t c) const
{
    if (c > 0x10FFFF)
        return false;
    QChar chars[2];
    int n = 1;
    if (c > 0xFFFF) {
        chars[0] = QChar::highSurrogate(c);
        chars[1] = QChar::lowSurrogate(c);
        n = 2;
    } else {
        chars[0] = QChar(char16_t(c));
    }
    quint32 idx[2] = {0, 0};
    // Goes in as the room in idx and comes back as the number of glyphs written.
    int count = 2;
    if (!m_raw.glyphIndexesForChars(chars, n, idx, &count) || count < 1)
        return false;
    return idx[0] != 0;
}

// The result may belong to another face, named in its face member, to which the index refers. When
// no fallback has the character, the face's own missing glyph is returned and measured.
TFontFace::Glyph TFontFace::lookup(char32_t c) const
{
    if (!hasGlyph(c) && m_owner) {
        if (const TFontFace *fb = m_owner->fallbackFor(c, m_style); fb && fb != this) {
            // The fallback's own glyph: asking its table could come back here.
            Glyph g = fb->ownGlyph(c);
            // Converts to this face's units so that advances can be summed: 1024 of 2048 units
            // become 500 in a face of 1000.
            g.advance = g.advance * float(m_unitsPerEm) / float(fb->m_unitsPerEm);
            return g;
        }
    }
    return ownGlyph(c);
}

TFontFace::Glyph TFontFace::ownGlyph(char32_t c) const
{
    Glyph g;
    g.face = this;
    QChar chars[2];
    int n = 1;
    if (c > 0xFFFF && c <= 0x10FFFF) {
        chars[0] = QChar::highSurrogate(c);
        chars[1] = QChar::lowSurrogate(c);
        n = 2;
    } else {
        // Values beyond U+10FFFF are no characters and are measured as the replacement character.
        chars[0] = QChar(char16_t(c > 0xFFFF ? 0xFFFD : c));
    }
    quint32 idx[2] = {0, 0};
    int count = 2;
    m_raw.glyphIndexesForChars(chars, n, idx, &count);
    g.index = idx[0];
    QPointF adv;
    m_raw.advancesForGlyphIndexes(&g.index, &adv, 1, QRawFont::UseDesignMetrics);
    g.advance = float(adv.x());
    // A damaged advance counts as 0, so that a single glyph cannot spoil the width of a whole
    // text. The limit is 100 em.
    if (!std::isfinite(g.advance) || g.advance < 0 || g.advance > 100 * m_unitsPerEm)
        g.advance = 0;
    return g;
}

// The HarfBuzz font reads m_sfnt, so it is released here, before the members are destroyed. Nobody
// may be using the face any more.
TFontFace::~TFontFace()
{
    if (m_hb)
        hb_font_destroy(m_hb);
    for (auto &b : m_blocks)
        delete[] b.load(std::memory_order_relaxed);
}

// Looks up 256 neighbouring characters in one go. The array is published with release order only
// when complete, so a reader that loads the pointer with acquire sees finished glyphs. The stored
// pointer is replaced without freeing an earlier one, so the block must still be empty.
void TFontFace::fillBlock(quint32 block) const
{
    auto glyphs = std::make_unique<Glyph[]>(256);
    for (quint32 i = 0; i < 256; ++i) {
        const char32_t c = (block << 8) | i;
        // Lone surrogates are measured as the replacement character.
        glyphs[i] = lookup((c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
    }
    m_blocks[block].store(glyphs.release(), std::memory_order_release);
}

const TFontFace::Glyph &TFontFace::glyph(char32_t c) const
{
    if (c <= 0xFFFF) {
        // U+4E2D is entry 0x2D of block 0x4E.
        const quint32 block = c >> 8;
        const Glyph *b = m_blocks[block].load(std::memory_order_acquire);
        if (!b) {
            fillBlock(block);
            b = m_blocks[block].load(std::memory_order_relaxed);
        }
        return b[c & 0xFF];
    }
    auto it = m_astral.constFind(c);
    if (it == m_astral.constEnd())
        it = m_astral.insert(c, lookup(c));
    return *it;
}

// Created at the first call and owned by the face. It is nullptr, and stays so, when HarfBuzz
// finds no glyphs in the data.
hb_font_t *TFontFace::hbFont() const
{
    std::call_once(m_hbOnce, [this] {
        // The blob reads the face's own bytes, which live as long as the face.
        hb_blob_t *blob = hb_blob_create(m_sfnt.constData(), unsigned(m_sfnt.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_t *face = hb_face_create(blob, 0);
        // Drops only the local reference: the face holds the blob, and the font in turn holds the
        // face.
        hb_blob_destroy(blob);
        if (hb_face_get_glyph_count(face) > 0) {
            m_hb = hb_font_create(face);
            // Makes shaped advances come out in font units, like those of glyph().
            hb_font_set_scale(m_hb, m_unitsPerEm, m_unitsPerEm);
        }
        hb_face_destroy(face);
    });
    return m_hb;
}

// Text that needs shaping is measured as a whole, because its glyphs depend on their neighbours;
// other text is summed character by character. An advance of 1139 in a face of 2048 units is 1139
// * 12 / 2048, about 6.67, at size 12.
double TFontFace::textWidth(QStringView text, double emSize) const
{
    if (NeedsShaping(text)) {
        double sum = 0;
        for (const TShapedGlyph &g : ShapeText(*this, text))
            sum += g.advance;
        return sum * emSize / m_unitsPerEm;
    }
    double sum = 0;
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        // Only a complete pair is combined. A lone surrogate goes to glyph() as it is and gets the
        // width of U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
            ++i;
        }
        sum += glyph(c).advance;
    }
    return sum * emSize / m_unitsPerEm;
}

// Gives up with false, leaving width untouched, as soon as the text needs shaping, holds a
// surrogate or has a character for which peekGlyph() returns nothing. The caller then needs
// textWidth().
bool TFontFace::peekTextWidth(QStringView text, double emSize, double &width) const
{
    if (NeedsShaping(text)) return false;
    double sum = 0;
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isSurrogate(p[i])) return false;
        const Glyph *g = peekGlyph(p[i]);
        if (!g) return false;
        sum += g->advance;
    }
    width = sum * emSize / m_unitsPerEm;
    return true;
}

QByteArray TFontFace::fontTable(const char *tag) const
{
    return m_raw.fontTable(tag);
}

QRawFont TFontFace::rawFontAt(double pixelSize) const
{
    // Sizes are rounded to 1/64 pixel, so nearly equal ones share an entry: 12.3 becomes 787,
    // which is 12.296875. The clamp keeps the product within an int.
    const int key = int(std::lround(std::clamp(pixelSize, 0.0, 100000.0) * 64));
    auto it = m_sized.constFind(key);
    if (it != m_sized.constEnd())
        return *it;
    QRawFont f = m_raw;
    f.setPixelSize(key / 64.0);
    // Bounds the cache by emptying it completely once it holds more than 64 sizes.
    if (m_sized.size() > 64)
        m_sized.clear();
    m_sized.insert(key, f);
    return f;
}

TFontMetrics::TFontMetrics() : m_source(std::make_unique<TFontconfigSource>()) {}

// The faces hold Qt font engines, which must go while Qt still runs: they are dropped
// when the application object ends. The measurer itself is never destroyed, so a
// program that never ends its application leaves them to the process exit.
TFontMetrics &TFontMetrics::instance()
{
    static TFontMetrics *metrics = new TFontMetrics;
    return *metrics;
}

void TFontMetrics::releaseFaces()
{
    TFontMetrics &m = instance();
    // Cleared so that an application object created later registers the routine again.
    m.m_cleanupQueued = false;
    m.forgetFaces();
}

// Pointers handed out by face() are invalid afterwards. The faces go last, after the caches that
// point to them.
void TFontMetrics::forgetFaces()
{
    ForgetShapedTexts();
    m_exact = {};
    m_last = nullptr;
    m_lastFamily.reset();
    m_covering = {};
    m_coveringAsked = {};
    m_faces.clear();
}

// Faces of the old source are dropped first; otherwise the caches would go on answering with them.
void TFontMetrics::setSource(std::unique_ptr<TFontSource> source)
{
    forgetFaces();
    m_source = std::move(source);
}

void TFontMetrics::resetSource()
{
    setSource(std::make_unique<TFontconfigSource>());
}

const TFontFace *TFontMetrics::face(const QString &family, TFontStyles style)
{
    // Besides ignoring other styles, the mask keeps the value usable as an index into m_exact.
    style &= fsBold | fsItalic;
    // Layout asks for the same few families per box: the last one and the spelling as
    // given are found without folding case or building a key.
    if (m_lastFamily.has_value() && style == m_lastStyle && family == *m_lastFamily)
        return m_last;
    auto &exact = m_exact[style];
    if (auto e = exact.constFind(family); e != exact.constEnd()) {
        m_lastFamily = family;
        m_lastStyle = style;
        m_last = e.value();
        return m_last;
    }
    const TFontFace *found = faceByKey(family, style);
    exact.insert(family, found);
    m_lastFamily = family;
    m_lastStyle = style;
    m_last = found;
    return found;
}

// Finds or loads the face for a case-folded key. A failure is stored as a null entry, so the
// source is not asked again for that family and style.
const TFontFace *TFontMetrics::faceByKey(const QString &family, TFontStyles style)
{
    if (!m_cleanupQueued && QCoreApplication::instance()) {
        qAddPostRoutine(&TFontMetrics::releaseFaces);
        m_cleanupQueued = true;
    }
    const QString key = faceKey(family, style);
    auto it = m_faces.constFind(key);
    if (it != m_faces.constEnd())
        return it->get();
    std::shared_ptr<TFontFace> face;
    if (m_source) {
        if (auto file = m_source->find(family, style & fsBold, style & fsItalic)) {
            auto f = std::shared_ptr<TFontFace>(new TFontFace);
            // The owner is what lookup() asks for fallback faces.
            f->m_owner = this;
            if (f->load(*file, family, style))
                face = f;
        }
    }
    m_faces.insert(key, face);
    return face.get();
}

const TFontFace *TFontMetrics::fallbackFace(TFontStyles style)
{
    return face(QString::fromLatin1(kFallbackFamily), style);
}

// Tries the fixed fallback family, then the faces that have already helped in this style, and last
// the source. Returns nullptr when none has the character.
const TFontFace *TFontMetrics::fallbackFor(char32_t c, TFontStyles style)
{
    style &= fsBold | fsItalic;
    if (const TFontFace *fb = fallbackFace(style); fb && fb->hasGlyph(c))
        return fb;
    // Controls and unassigned code points are drawn by no font.
    const auto category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate)
        return nullptr;
    auto &asked = m_coveringAsked[style];
    // Holds failures too, so a character no font covers costs a single search.
    if (auto it = asked.constFind(c); it != asked.constEnd())
        return it.value();
    auto &covering = m_covering[style];
    const TFontFace *found = nullptr;
    for (qsizetype i = 0; i < covering.size() && !found; ++i)
        if (covering[i]->hasGlyph(c)) {
            found = covering[i];
            // The face that helped last moves to the front, as the next missing character is often
            // of the same script.
            covering.move(i, 0);
        }
    if (!found && m_source) {
        // Loaded by family, so that the face is the one its name finds again (PDF keys).
        if (auto file = m_source->findCovering(c, style & fsBold, style & fsItalic); file && !file->family.isEmpty()) {
            const TFontFace *f = face(file->family, style);
            // Loading by family can lead to another file than the one the source reported, so the
            // character is tested again.
            if (f && f->hasGlyph(c)) {
                found = f;
                covering.prepend(f);
            }
        }
    }
    asked.insert(c, found);
    return found;
}

// The width is in the unit of size, and 0 when no face is found.
double MeasureText(const QString &family, TFontStyles style, double size, QStringView text)
{
    const TFontFace *f = TFontMetrics::instance().face(family, style);
    return f ? f->textWidth(text, size) : 0.0;
}

} // namespace zolt
