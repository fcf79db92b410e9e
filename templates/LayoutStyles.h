#pragma once

// The style objects of layout templates: item fonts, box frames, their conditional
// variants and the line style of chart connectors, with the CSS each reads and writes.
// Drawing them and loading frame pictures belong to output generation.

#include "model/InstanceCounts.h"
#include "templates/LayoutText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TCSSdeclaration;
class TCSSstylesheet;

enum TFontScript : quint8 { normalscript, subscript, superscript };
enum TCaseConversion : quint8 { ccNormal, ccUpperCase, ccSmallCaps };
enum TPageBreakBefore : quint8 { pbbUnknown, pbbAuto, pbbAlways, pbbLeft, pbbRight, pbbAvoid };
enum TSizeMode : quint8 { smNoConstraint, smConstrained, smConstant };
enum TConnectorLinkStyle : quint8 {
    clDirect,
    clPerpendicularVFirst,
    clPerpendicularHFirst,
    clHorizontalCenter,
    clHintedY,
    clFanline
};
// What a connector joins: a partner to the family, the family or a parent to a child.
enum TConnectorLinkType : quint8 {
    ltUnknown,
    ltHusbandFamily,
    ltWifeFamily,
    ltFamilyChild,
    ltFatherChild,
    ltMotherChild
};
// The anchor of a connector on its box.
enum TConnectorHotspot : quint8 {
    chBottomLeft,
    chBottomCenter,
    chBottomRight,
    chMidLeft,
    chCenter,
    chMidRight,
    chTopLeft,
    chTopCenter,
    chTopRight
};

// Font styles as a set of bits.
enum TFontStyle : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = quint8;

ZOLT_COUNTED_NAME(TRenderListEntry)

// One run of a box's display list: its text, its font and, once measured, its place
// inside the box (millimetres). Output generation owns the entries (its render list);
// a copy copies every field.
class TRenderListEntry
{
public:
    QString s; // a picture run's text begins with "@"
    QString f_name = QStringLiteral("Arial");
    int f_size = 9;
    TFontStyles f_style = 0;
    TColor f_color = 0;
    float xmm = 0, ymm = 0, wmm = 0, hmm = 0;
    float angledeg = 0;
    float baselinemm = 0;       // from the run's top to its baseline
    float baselineoffsetmm = 0; // negative for superscript, positive for subscript
    int idx = -1;               // the block item that made the run
    float wmm_space = 0;        // one blank in the run's font
    int u_start = 0, u_end = 0; // underlined call name, 1-based and inclusive; 0 for none
    bool gluetoprevious = false, gluetonext = false;
    bool newline = false;

    // At least two characters, the first "@".
    bool IsPicture() const { return s.size() >= 2 && s.front() == u'@'; }
    // Removes the two "_" around the call name and remembers where it stands.
    void CalcUnderLinePositions();

private:
    zolt::TInstanceCounter<zolt::counted_name::TRenderListEntry> counter_;
};

ZOLT_COUNTED_NAME(TRenderFont)
ZOLT_COUNTED_NAME(TRenderFrame)
ZOLT_COUNTED_NAME(TConditionalRenderFont)
ZOLT_COUNTED_NAME(TConditionalRenderFonts)
ZOLT_COUNTED_NAME(TConditionalRenderFrame)
ZOLT_COUNTED_NAME(TConditionalRenderFrames)

class TRenderFont
{
public:
    TRenderFont() { LoadDefaultFont(); }
    // "Arial", 9 points, black, no style, normal case and script, not selected.
    void LoadDefaultFont();
    void Assign(const TRenderFont &source) { *this = source; }
    // Sets the run's font; upper-cases its text for ccUpperCase; sub- and superscript
    // get 65 % of the size.
    void AssignToRenderListEntry(TRenderListEntry *rle) const;
    // Applies one declaration of the font properties; false for any other property.
    // A size that cannot be read changes nothing.
    bool ApplyCSS(const TCSSdeclaration &decl);

    bool Has(TFontStyle s) const { return style & s; }
    void Set(TFontStyle s, bool on) { style = on ? TFontStyles(style | s) : TFontStyles(style & ~s); }

    QString name;
    int size = 9;
    TColor color = 0;
    TFontStyles style = 0;
    TCaseConversion caseconversion = ccNormal;
    TFontScript script = normalscript;
    bool selected = false;

private:
    zolt::TInstanceCounter<zolt::counted_name::TRenderFont> counter_;
};

// Differ in name, size, colour, style, case or script; true when b is nullptr.
bool FontsDiffer(const TRenderFont &a, const TRenderFont *b);
// The name with "-Bold", "-BoldItalic" or "-Italic" when styles are listed apart.
QString FontListName(const TRenderFont &font, bool seperatestyles);
// The font's declarations, or those that differ from inherited, one a line.
void WriteFontCSS(QIODevice &stream, const TRenderFont &font, const TRenderFont *inherited);

// A loaded frame picture and the renderer's cached drawings of it; output generation
// derives the real ones.
class TFramePicture
{
public:
    virtual ~TFramePicture() = default;
};
class TFrameRenderCache
{
public:
    virtual ~TFrameRenderCache() = default;
};
// Loads the picture of a source text; nullptr when there is none (missing file).
// Damaged picture data throws std::runtime_error.
using TFramePictureLoader = std::function<std::unique_ptr<TFramePicture>(const QString &source)>;
// Output generation installs the loader at start; without one frames have no picture.
void SetFramePictureLoader(TFramePictureLoader loader);

class TRenderFrame
{
public:
    TRenderFrame();
    ~TRenderFrame();
    TRenderFrame(const TRenderFrame &) = delete;
    TRenderFrame &operator=(const TRenderFrame &) = delete;

    // Releases the picture and resets the drawing fields; the size modes and sizes,
    // the shadow's geometry and colour, KeepAspectRatio and selected stay.
    void Clear();
    void Assign(const TRenderFrame &source);

    const QString &PicFile() const { return apicfile; }
    TFramePicture *PicMeta() const { return Apicmeta.get(); }
    // Keeps the source and loads its picture through the installed loader.
    void SetPicFile(const QString &newfile);

    void SetPadding(int top, int right, int bottom, int left);
    void SetTopPadding(int v) { FPaddingTop = v; }
    void SetBottomPadding(int v) { FPaddingBottom = v; }
    void SetLeftPadding(int v) { FPaddingLeft = v; }
    void SetRightPadding(int v) { FPaddingRight = v; }
    int PaddingTop() const { return FPaddingTop; }
    int PaddingBottom() const { return FPaddingBottom; }
    int PaddingLeft() const { return FPaddingLeft; }
    int PaddingRight() const { return FPaddingRight; }
    int MarginTop() const { return FMarginTop; }
    int MarginBottom() const { return FMarginBottom; }
    int MarginLeft() const { return FMarginLeft; }
    int MarginRight() const { return FMarginRight; }

    // Draws anything: fill, border or picture.
    bool active() const { return fill || line || picture; }
    void SetBorderStyle(const QString &AStyle);
    // Applies one declaration. With flag lists, "-zolt-define" appends a flag name and
    // its condition. A declaration whose number cannot be read is skipped.
    void ApplyCSS(const TCSSdeclaration &decl, QStringList *conditions = nullptr,
                  QStringList *flagnames = nullptr);
    // The frame's declarations, one a line. A conditional variant passes the basic
    // frame it is read over: what it switches off is then written too.
    void SaveStyleToXMLStream(QIODevice &AStream, const TRenderFrame *basic = nullptr) const;

    std::unique_ptr<TFramePicture> Apicmeta;
    QString apicfile;
    int FPaddingTop = 1, FPaddingBottom = 1, FPaddingLeft = 1, FPaddingRight = 1;
    int FMarginTop = 0, FMarginBottom = 0, FMarginLeft = 0, FMarginRight = 0;
    TSizeMode WidthMode = smNoConstraint, HeightMode = smNoConstraint;
    int WidthSetup = 40, HeightSetup = 40;
    double Indent = 0;
    TPageBreakBefore pagebreakbefore = pbbAuto;
    bool line = false;
    TColor linecolor = 0;
    float linewidth = 2;
    bool fill = false;
    TColor fillcolor = 0xFFFFFF;
    bool gradient = false;
    TColor gradientcolor = 0xFF0000; // blue
    int gradientangle = 0;
    bool shadow = false;
    float shadowxmm = 0, shadowymm = 0, shadowgaussmm = 0;
    TColor shadowcolor = 0;
    float shadowalpha = 0;
    bool picture = false;
    bool colorize = false;
    bool KeepAspectRatio = false;
    // The renderer's count and its cache of drawings at recent sizes.
    int fastcount = 0;
    std::unique_ptr<TFrameRenderCache> rendercache;
    bool selected = false;

private:
    zolt::TInstanceCounter<zolt::counted_name::TRenderFrame> counter_;
};

class TConditionalRenderfont
{
public:
    void Assign(const TConditionalRenderfont &source);
    QString condition;
    std::unique_ptr<TRenderFont> renderfont;

private:
    zolt::TInstanceCounter<zolt::counted_name::TConditionalRenderFont> counter_;
};

class TConditionalRenderFrame
{
public:
    void Assign(const TConditionalRenderFrame &source);
    QString condition;
    std::unique_ptr<TRenderFrame> renderframe;

private:
    zolt::TInstanceCounter<zolt::counted_name::TConditionalRenderFrame> counter_;
};

// Ordered lists that own their entries; the first entry whose condition holds wins.
template <typename Entry, typename Style, const char *CountName> class TConditionalList
{
public:
    TConditionalList() = default;
    TConditionalList(const TConditionalList &) = delete;
    TConditionalList &operator=(const TConditionalList &) = delete;

    int Count() const { return int(items.size()); }
    Entry *GetItem(int i) const { return items[size_t(i)].get(); }
    void SetItem(int i, std::unique_ptr<Entry> entry) { items[size_t(i)] = std::move(entry); }
    void Delete(int i) { items.erase(items.begin() + i); }
    void Clear() { items.clear(); }
    Entry *Add(const QString &condition, std::unique_ptr<Style> style)
    {
        auto e = std::make_unique<Entry>();
        e->condition = condition;
        setStyle(*e, std::move(style));
        items.push_back(std::move(e));
        return items.back().get();
    }
    void Assign(const TConditionalList &source)
    {
        if (&source == this) return;
        Clear();
        for (const auto &s : source.items) {
            auto e = std::make_unique<Entry>();
            e->Assign(*s);
            items.push_back(std::move(e));
        }
    }

private:
    static void setStyle(TConditionalRenderfont &e, std::unique_ptr<TRenderFont> f) { e.renderfont = std::move(f); }
    static void setStyle(TConditionalRenderFrame &e, std::unique_ptr<TRenderFrame> f) { e.renderframe = std::move(f); }
    std::vector<std::unique_ptr<Entry>> items;
    zolt::TInstanceCounter<CountName> counter_;
};

using TConditionalRenderFonts = TConditionalList<TConditionalRenderfont, TRenderFont,
                                                 zolt::counted_name::TConditionalRenderFonts>;
using TConditionalRenderFrames = TConditionalList<TConditionalRenderFrame, TRenderFrame,
                                                  zolt::counted_name::TConditionalRenderFrames>;

// The line style of chart connectors.
class TRenderConnector
{
public:
    void Assign(const TRenderConnector &source);
    // Defaults for the graph type named section, then the rules of the sheet that
    // match "body .lines", in sheet order.
    void LoadFromXMLnode(const QString &section, const TCSSstylesheet &stylesheet);
    void SaveStyleToXMLstream(QIODevice &AStream) const;

    TColor linecolorMarried = 0, linecolorUnmarried = 0, linecolorDivorced = 0,
           linecolorMarriageUnknown = 0, linecolorMarriageUnsecured = 0, linecolorChild = 0,
           linecolorAdopted = 0, linecolorChildUnsecured = 0;
    TConnectorLinkStyle linkstyle = clDirect;
    float linewidth = 0; // tenths of a millimetre
    float lineradius = 0; // millimetres
    bool selected = false;
};
