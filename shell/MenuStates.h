#pragma once

#include "templates/LayoutText.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The ribbon's state as data: what the main window knows of the program
// goes in, the state of every action, page and gallery comes out. The main
// window applies the result; nothing is patched piecemeal.

// One action state of an output window.
struct TOutputActionState {
    bool enabled = false;
    bool checked = false;
};

// What the ribbon reads of the current output window.
struct TOutputMenuState {
    TOutputActionState handTool, print, saveToWord, saveToPDF, savePrintout, portrait, landscape,
        showBorders, minimiseBorders, generationHeaders, sortHeaders;
    bool isBook = false;
    bool isTree = false;
    bool hasOutput = true; // false for an empty book
    int graphType = 0;
    bool autoOrientation = false;
    QStringList contents; // content kinds the output has ("indi", "family", ...)
    QStringList selected; // content kinds with a selected frame
    bool ownFamilySelector = false;
    bool ownSubheaderSelector = false;
    bool hasKekule = false;
    bool navigation = false;         // the hand tool is on
    QHash<QString, QString> captions; // block name to the block's caption in the template
    // The template of the output in view: its family frames option, name and whether
    // it was changed since it was loaded or saved.
    TOutputActionState famFrames;
    QString layoutName;
    bool layoutModified = false;
    // The selection's format.
    QString fontName; // empty when the selected fonts differ
    int fontSize = 0; // 0 when they differ
    quint32 fontColor = 0x1FFFFFFF;
    TOutputActionState bold, italic, underline, superscript, subscript, caseNormal, uppercase, smallCaps,
        alignLeft, alignCenter, alignRight;
    enum TFillMode { csmNone, csmTransparent, csmSolid, csmGradient, csmColorizeImage, csmImage };
    TFillMode fillMode = csmNone;
    quint32 fillColor = 0x1FFFFFFF;
    quint32 gradientColor = 0x1FFFFFFF;
    double gradientAngle = 0;
    QString picture;
    quint32 borderColor = 0x1FFFFFFF;
    double lineWidth = 0;
    quint32 shadowColor = 0x1FFFFFFF;
    double shadowX = 0, shadowY = 0, shadowGauss = 0, shadowAlpha = 0;
};

struct TFrameStylePreset;
class TIndividual;
class QWidget;

// The output window as the main window sees it.
class TOutputWindowView
{
public:
    virtual ~TOutputWindowView() = default;
    virtual TOutputMenuState MenuState() const = 0;
    // Gives the selected boxes the look of a box style preset.
    virtual void ApplyBoxPreset(const TFrameStylePreset &preset) { Q_UNUSED(preset); }
    // Prepares one more page; true when nothing is left to do.
    virtual bool IdleStep() = 0;
    virtual void CloseWindow() = 0;
    // The person editor's person changed.
    virtual void SelectIndividual(TIndividual *indi) { Q_UNUSED(indi); }
    // Rebuilds the output from changed records.
    virtual void ApplyChanges() {}
    // The window's widget, to know whether it is the active one.
    virtual QWidget *Widget() { return nullptr; }
};

// What the ribbon reads of the map window.
struct TMapMenuState {
    bool zoomIn = false, zoomOut = false, zoomFit = false;
    bool grid = false;
    int mapType = 0;
};

// What the ribbon reads of the current medium viewer: its slide-show, sound
// and edit actions.
struct TMediumMenuState {
    TOutputActionState slidePrev, slideNext, slidePlay, slideFullscreen, play, pause, stop, edit, metadata, toMap,
        showPersons;
    bool hasMedium = false;
    int kind = 0; // media kind: 0 picture, 1 sound, 2 other, 3 video, 4 link
};

struct TMenuInputs {
    bool treeExists = false;
    QString fileName;
    int persons = 0;
    bool mapVisible = false;
    bool mediumWithMedium = false;
    const TMapMenuState *map = nullptr;       // the map window, when one exists
    const TMediumMenuState *medium = nullptr; // the current medium viewer, or none
    int importantUpdates = 0;
    bool updatesFetched = false;
    const TOutputMenuState *output = nullptr; // the current output window, or none
};

struct TActionState {
    bool enabled = false;
    bool visible = true;
    bool checked = false;
};

// A box style preset of the box gallery.
struct TFrameStylePreset {
    quint32 fill = 0;
    quint32 gradient = clNone;
    int gradientangle = 0;
    QString colorizedpic;
    quint32 border = clNone;
    float borderwidth = 0;
    quint32 shadowcolor = clNone;
    float shadowx = 0, shadowy = 0, shadowgauss = 0, shadowalpha = 0;
};
// The 91 presets, 13 rows of 7.
const QList<TFrameStylePreset> &FrameStylePresets();

struct TMenuStates {
    QHash<QString, TActionState> actions;
    QHash<QString, bool> pages; // contextual pages: Map, Medium, Layout, Format, Tools
    // The Format page's caption and image: those of formatAction (the one
    // selected kind); text 5689 "Multiple Frames" with image 105 for several;
    // "None" with image 105 for none.
    QString formatAction;
    int formatCaptionId = 0;
    // Block name to the block's caption in the current template (the captions of
    // FrameSelectIndi2 and the sub-header commands).
    QHash<QString, QString> blockCaptions;
    int lightGradient = -1, darkGradient = -1;
    int hardShadow = -1, softShadow = -1;
    int boxPreset = -1;
    int mapType = -1; // the map gallery's item, -1 unchanged (no map window)
    // The play group shows for sounds and videos only; its group index is
    // then 1, else 99.
    bool mediumPlayVisible = false;
    int mediumPlayGroupIndex = 99;
    QString updateCaption; // empty: unchanged
    // The layout gallery: the templates the output in view needs ("ZoltChartLayout",
    // "ZoltReportLayout", empty for none) and the entry to select (empty: none).
    QString layoutSection, layoutSelect;

    TActionState state(const QString &name) const { return actions.value(name); }
};

// The text ids the update buttons take: 5793, 5794 or 5795.
int UpdateCaptionId(int importantUpdates);

TMenuStates ComputeMenuStates(const TMenuInputs &in);

// The gallery entry of a gradient angle (-1 none) and of a shadow offset.
int GradientGalleryIndex(int angle);
int ShadowGalleryIndex(double x, double y);
