#pragma once

#include "controls/QuorRibbon.h"

#include <QList>
#include <functional>

// What the ribbon knows of one group to fit its page to the window.
struct TGroupResizeInfo {
    TQuorRibbonGroup *group = nullptr;
    TQuorRibbonPage *page = nullptr;
    int smallwidth = -1;
    int mediumwidth = -1;
    int largewidth = -1;
    int collapseorder = 0; // lower values collapse first
    QWidget *resizablecontrol = nullptr;
    int resizingminwidth = 0;
    int resizingmaxwidth = 0;
};

// The measured widths of the ribbon's groups. A page is fitted by shrinking
// its groups to medium and then to small size, lowest collapse order first;
// the spare room goes to one resizable control of the page.
class TRibbonResizeInfo
{
public:
    using TVariantSetter = std::function<void(TQuorRibbonGroup *, TRibbonGroupVariant)>;
    // setter shows a group in a variant (the main window's rules for its buttons).
    explicit TRibbonResizeInfo(TVariantSetter setter = {});

    bool initializing = false;
    QList<TGroupResizeInfo> Items;

    TGroupResizeInfo *FindGroup(TQuorRibbonGroup *group);
    void SetGroupWidth(TQuorRibbonGroup *group, TRibbonGroupVariant variant, int width);
    void SetCollapseOrder(TQuorRibbonGroup *group, int order);
    void SetGroupWidths(TQuorRibbonGroup *group);
    void SetGroupWidths(TQuorRibbonPage *page);
    void SetGroupWidths(TQuorRibbon *ribbon);
    // maxWidth 0 means 4096.
    void AddResizableControl(TQuorRibbonGroup *group, QWidget *control, int maxWidth, int minWidth);
    void RemoveGroup(TQuorRibbonGroup *group);
    void AdjustPage(TQuorRibbonPage *page, int newWidth);

private:
    TGroupResizeInfo &Item(TQuorRibbonGroup *group, bool countedOrder);
    void SetVariant(TQuorRibbonGroup *group, TRibbonGroupVariant variant);
    TVariantSetter FSetter;
};
