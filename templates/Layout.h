#pragma once

// Layout templates: the graph types, the template object with its 16 blocks of items,
// its sort keys and options, and the XHTML/CSS file format it is read from and written
// to. Measuring and drawing blocks belong to output generation.

#include "model/InstanceCounts.h"
#include "templates/LayoutStyles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class TCSSstylesheet;
class TParserTree;
class TRep;
namespace pugi
{
class xml_node;
}

enum TGraphType : quint8 {
    gtNone,
    gtPreview,
    gtAncestors,
    gtDescendants,
    gtAncestorsAndDescendants,
    gtSingleFamily,
    gtFullFamily,
    gtCousins,
    gtAncestorsPage,
    gtAncestorsFan,
    gtAncestorsList,
    gtAhnentafel,
    gtDescendantsOutline,
    gtDescendantsList,
    gtRegister,
    gtIndiList,
    gtFamilyList,
    gtTopOfLineList,
    gtFathersLineList,
    gtMothersLineList,
    gtEvents,
    gtIndiPages,
    gtFamilyGroupSheets,
    gtIndividualGroupList,
    gtFamilyGrouplist,
    gtRelativesList,
    gtAddressList,
    gtBirthdaylist,
    gtOccupationsList,
    gtCauseOfDeathList,
    gtSources,
    gtLocations,
    gtTasks,
    gtTableOfContents,
    gtUserDefinedPage,
    gtBookOfAncestors,
    gtBookOfDescendants,
    gtBookOfPersons
};
constexpr int GraphTypeCount = 38;

struct TGraphTypeInfo {
    const char *name; // used in template, bookmark and layout files
    int textid;       // UI text; 0 for none
};
extern const TGraphTypeInfo GraphTypeTable[GraphTypeCount];
QString GraphTypeName(TGraphType t);
// Exact (case-sensitive) lookup.
std::optional<TGraphType> GraphTypeByName(const QString &name);
// The UI text of a graph type; "" for types without one.
QString GraphTypeText(TGraphType t);
inline bool IsChartGraphType(TGraphType t) { return t >= gtPreview && t <= gtAncestorsFan; }
inline bool IsListGraphType(TGraphType t) { return t >= gtAncestorsList && t <= gtUserDefinedPage; }
inline bool IsBookGraphType(TGraphType t) { return t >= gtBookOfAncestors; }

enum TImplexHandling : quint8 { ihLink, ihCutOff, ihCopy };
enum TCreateAssociatedElements : quint8 { caeNone, caeIndividuals, caeEvents };
enum TDataMode : quint8 { cmIndi, cmFam, cmEvent, cmSource, cmLocation, cmTask, cmSubheader, cmBackground, cmTOC, cmUserDef };
enum TCaptionOrientation : quint8 { coLeft, coTop, coRight };
enum TRenderAlignment : quint8 { raLeft, raRight, raCenter, raFloatLeft, raFloatRight, raTabLeft, raTabRight };

struct TRenderPrefix {
    bool enabled = false;
    QString str;
    QString fontname; // empty: the item's font
    bool operator==(const TRenderPrefix &) const = default;
};

// Texts put before the first, between consecutive and after the last repetition of a loop.
struct TRenderLoopStyle {
    QString prefix, separator, suffix;
    bool operator==(const TRenderLoopStyle &) const = default;
    bool IsEmpty() const { return prefix.isEmpty() && separator.isEmpty() && suffix.isEmpty(); }
};

class TRenderLoopInfo
{
public:
    void Assign(const TRenderLoopInfo &source) { *this = source; }
    int startitem = 0, enditem = 0; // item indexes, inclusive
    int depth = 0;                  // 1 for the outermost [ALL]
    TRenderLoopStyle style;
    QString infostr; // the loop's path up to and including its [ALL]
};

class TRenderLoopStyleList
{
public:
    int Count() const { return int(items.size()); }
    TRenderLoopInfo *GetItem(int i) const { return items[size_t(i)].get(); }
    void SetItem(int i, std::unique_ptr<TRenderLoopInfo> e) { items[size_t(i)] = std::move(e); }
    // A new entry at position ABefore (clamped to the list); depth from the [ALL]s of AInfoStr.
    TRenderLoopInfo *Insert(int ABefore, int AStartItem, int AEndItem, const QString &AInfoStr,
                            const TRenderLoopStyle &AStyle);
    TRenderLoopInfo *Add(int AStartItem, int AEndItem, const QString &AInfoStr,
                         const TRenderLoopStyle &AStyle)
    {
        return Insert(Count(), AStartItem, AEndItem, AInfoStr, AStyle);
    }
    // Appends copies of list's entries.
    void Assign(const TRenderLoopStyleList &list);
    void Clear() { items.clear(); }

private:
    std::vector<std::unique_ptr<TRenderLoopInfo>> items;
};

// Kept parse trees of an ordered set of conditions, re-parsed when a condition's text
// changes, so that boxes evaluate them without parsing again.
class TConditionCache
{
public:
    TConditionCache();
    ~TConditionCache();
    TConditionCache(const TConditionCache &) = delete;
    TConditionCache &operator=(const TConditionCache &) = delete;
    // The value text of condition for rep; an evaluation failure as its "#ERROR " text.
    QString Evaluate(int slot, const QString &condition, TRep *rep) const;

private:
    struct Entry;
    mutable std::vector<Entry> trees;
};

ZOLT_COUNTED_NAME(TRenderContent)
ZOLT_COUNTED_NAME(TRenderContents)
ZOLT_COUNTED_NAME(TRenderSettings)

class TRenderContent
{
public:
    explicit TRenderContent(const QString &AInfoStr = QString(), TRenderAlignment AAlign = raLeft,
                            int lng0 = 0, int lng1 = 0, int lng2 = 0);
    ~TRenderContent();
    TRenderContent(const TRenderContent &) = delete;
    TRenderContent &operator=(const TRenderContent &) = delete;
    static std::unique_ptr<TRenderContent> CreateNewline();

    void Assign(const TRenderContent &source);
    TRenderFont *RenderFont(TRep *rep) const;
    bool Selected(TRep *rep) const;
    int LoopCount() const;
    QString LoopInfoStr(int i) const;
    void ClearConditionals() { conditionalfonts.reset(); }
    void SetAllFontNames(const QString &AFontName);
    void SetAllFontSizes(int ASize);
    void SetAllFontColors(TColor Acolor);
    void SetAllFontStyles(TFontStyles Astyles, TCaseConversion ACaseConversion);
    void SetAllFonts(const QString &AFontName, int ASize, TColor Acolor, TFontStyles Astyles,
                     TCaseConversion ACaseConversion);
    void AddFontNames(QStringList &fontlist, bool seperatestyles) const;
    void AddColors(QStringList &colorlist) const;

    // An item of a span or br element; path selection and rules as for the block.
    static std::unique_ptr<TRenderContent> CreateFromXmlNode(const pugi::xml_node &node,
                                                             const QString &section,
                                                             const TCSSstylesheet &stylesheet);
    void SaveStyleToXMLstream(QIODevice &AStream, const QString &prefix,
                              const TRenderFont *inheritedfont, const QStringList &conditions) const;
    void SaveContentToXMLstream(QIODevice &AStream, const QString &prefix) const;

    std::unique_ptr<TRenderFont> basicfont;
    std::unique_ptr<TConditionalRenderFonts> conditionalfonts;
    QString infostr;
    bool newline = false;
    bool gluetoprevious = false;
    TRenderAlignment alignment = raLeft;
    float tabpos = 12;
    TRenderPrefix prefix;
    TRenderPrefix postfix;
    std::unique_ptr<TRenderFrame> frame;
    QString tmp_cssclass;

private:
    TConditionCache conditioncache;
    zolt::TInstanceCounter<zolt::counted_name::TRenderContent> counter_;
};

class TRenderContents
{
public:
    explicit TRenderContents(TDataMode Adatamode);
    virtual ~TRenderContents();
    TRenderContents(const TRenderContents &) = delete;
    TRenderContents &operator=(const TRenderContents &) = delete;

    // The item list.
    int Count() const { return int(items.size()); }
    TRenderContent *GetItem(int index) const { return items[size_t(index)].get(); }
    TRenderContent *Add(std::unique_ptr<TRenderContent> item);
    TRenderContent *Insert(int index, std::unique_ptr<TRenderContent> item);
    void Delete(int index);

    virtual void Clear();
    void Assign(const TRenderContents &source);
    // Exchanges everything but the data mode with other; both stay where they are.
    void Swap(TRenderContents &other);
    void ClearConditionals() { conditionalframes.reset(); }
    TRenderContent *AddNewline();
    TRenderFrame *Frame(TRep *rep) const;
    void SetAllLeftMargins(int v);
    void SetAllRightMargins(int v);
    void SetAllTopMargins(int v);
    void SetAllBottomMargins(int v);
    void SetAllPageBreakBefore(TPageBreakBefore v);
    void AddFontNames(QStringList &fontlist, bool seperateStyles) const;
    void AddColors(QStringList &colorlist) const;
    void UpdateLoopStyles();
    TRenderLoopStyle GetLoopStyle(int index, int depth) const;

    // Replaces the block by the element's items and the sheet's rules for it. False with
    // a reason for input nested too deeply.
    bool LoadFromXMLnode(const pugi::xml_node &node, const QString &section,
                         const TCSSstylesheet &stylesheet, QString *error = nullptr);
    void SaveStyleToXMLstream(QIODevice &AStream, const QString &prefix);
    void SaveContentToXMLstream(QIODevice &AStream, const QString &prefix) const;
    // Gives each item its class name for saving: its info path's, numbered past the
    // names taken already. Returns how many names were tried.
    qint64 AssignCSSClasses() const;

    TDataMode datamode;
    std::unique_ptr<TRenderFrame> basicframe;
    std::unique_ptr<TConditionalRenderFrames> conditionalframes;
    std::unique_ptr<TRenderLoopStyleList> loopstyles;
    QString caption;
    TCaptionOrientation captionorientation = coLeft;

private:
    friend class TContentReader;
    std::vector<std::unique_ptr<TRenderContent>> items;
    TConditionCache conditioncache;
    zolt::TInstanceCounter<zolt::counted_name::TRenderContents> counter_;
};

enum TSortNullMode : quint8 { sortnullsfirst, sortnullslast, suppressnulls };

class TSortEntry
{
public:
    QString infostr;
    TSortNullMode nullhandling = sortnullslast;
    bool createsubheader = false;
    int subheadernum = 0;
    bool ascending = true;
    QString temp_lastsubheader;
};

class TSortList
{
public:
    int Count() const { return int(items.size()); }
    TSortEntry *GetItem(int i) const { return items[size_t(i)].get(); }
    void SetItem(int i, std::unique_ptr<TSortEntry> e) { items[size_t(i)] = std::move(e); }
    TSortEntry *AddSort(const QString &Ainfostr, TSortNullMode ASortNullMode, bool ACreateSubheader);
    void Delete(int i) { items.erase(items.begin() + i); }
    void Assign(const TSortList &source);
    void Clear() { items.clear(); }
    void ClearTemp();
    void LoadFromXMLnode(const pugi::xml_node &node);
    void SaveToXMLstream(QIODevice &AStream, const QString &ClassName) const;

private:
    std::vector<std::unique_ptr<TSortEntry>> items;
};

class TRenderSettings
{
public:
    TRenderSettings();
    ~TRenderSettings();
    TRenderSettings(const TRenderSettings &) = delete;
    TRenderSettings &operator=(const TRenderSettings &) = delete;

    void Assign(const TRenderSettings &source);
    // "indi", "indi2", "partnership" (also "family"), "header", ...; nullptr for others.
    TRenderContents *GetContentsbyName(const QString &name) const;
    void EnumFontNames(QStringList &fontlist, bool seperatestyles) const;
    void EnumColors(QStringList &colorlist) const;

    // The readers. Each gives false and, when error is set, a reason for input that is
    // missing, too large or malformed; the template then stays as it was.
    bool LoadFromXMLnode(const pugi::xml_node &root, QString *error = nullptr);
    bool LoadFromXMLFile(const QString &AFileName, QString *error = nullptr);
    // A built-in template, by its name without regard to case.
    bool LoadFromXMLResource(const QString &AResourceName, QString *error = nullptr);
    bool LoadFromXML(const QByteArray &AXML, QString *error = nullptr);

    // The document; previews are PNG files or empty. Throws std::runtime_error when the
    // stream refuses a write.
    void SaveToXMLstream(QIODevice &AStream, bool bookmark, const QByteArray &preview48x48 = {},
                         const QByteArray &preview96x96 = {});
    void SaveToXMLstring(QByteArray &AString, bool bookmark);
    void SaveContentsToXMLStream(QIODevice &AStream) const;
    void SaveStylesToXMLStream(QIODevice &AStream);
    void SavePreviewToXMLStream(QIODevice &AStream, const QString &id, const QByteArray &preview) const;

    TGraphType graphtype = gtNone;
    std::unique_ptr<TRenderContents> BackgroundContents, IndiContents, IndiContents2,
        MarriageContents, EventContents, HeaderContents, SubHeaderContents, SubHeaderContents2,
        SubHeaderContents3, SubHeaderContents4, FooterContents, SourceContents, LocationContents,
        TaskContents, TOCcontents, UserDefinedContents;
    std::unique_ptr<TRenderConnector> ConnectorStyle;
    std::unique_ptr<TSortList> SortList, SortList2;
    QString Condition;
    bool AutoOrientation = false;
    bool AutoMinMargins = false;
    int GenerationLimitPerPage = 0;
    int GenerationLimitAncestors = 0;
    int GenerationLimitDescendants = 0;
    bool CreateFamilyFrames = false;
    bool CreateGenerationHeaders = false;
    TCreateAssociatedElements CreateAssociatedElements = caeNone;
    bool IncludeGeneration0Siblings = false;
    TImplexHandling ImplexHandling = ihLink;
    int IndentGenerations = 12;
    double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    double Overlap = 0;
    double PaperWidth = 0, PaperHeight = 0;
    double PrintWidth = 0, PrintHeight = 0;

    // The 16 blocks with their names in file order.
    struct BlockRef {
        const char *name;
        std::unique_ptr<TRenderContents> TRenderSettings::*block;
    };
    static const BlockRef FileBlocks[16];

private:
    bool readDocument(const pugi::xml_node &root, QString *error);
    zolt::TInstanceCounter<zolt::counted_name::TRenderSettings> counter_;
};

// Templates larger than this are refused before parsing.
constexpr qint64 MaxTemplateBytes = 16 * 1024 * 1024;
// Built-in templates: their resource names and the path of each in the resources.
struct TBuiltInLayout {
    const char *name;
    const char *path;
};
const std::vector<TBuiltInLayout> &BuiltInLayouts();
// The built-in template's bytes by name without regard to case; nullopt for unknown names.
std::optional<QByteArray> BuiltInLayoutData(const QString &name);
