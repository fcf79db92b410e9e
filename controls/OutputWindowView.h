#pragma once

#include "templates/LayoutText.h"

#include <QHash>
#include <QString>
#include <QStringList>

// What an output window and a medium viewer tell the ribbon of their state, and
// the output window as the main window drives it. The main window turns these
// into the ribbon's state (shell/MenuStates.h).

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

// The UI text of an output command ("ChartAncestors", "ReportEvents" ...); 0 for none.
int OutputActionTextId(const QString &action);
