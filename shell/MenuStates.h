#pragma once

#include "controls/OutputWindowView.h"
#include "templates/LayoutText.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The ribbon's state as data: what the main window knows of the program
// goes in, the state of every action, page and gallery comes out. The main
// window applies the result; nothing is patched piecemeal.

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
