/*
 * Records how wide each ribbon group is in its large, medium and small variants and picks the
 * variants that let a page fit a given width. Widths must be measured before AdjustPage is called,
 * because unmeasured ones stay at -1 and distort the sum. Changes of variant go through
 * SetVariant, so a setter given to the constructor replaces the group's own switching.
 */
#include "shell/RibbonResize.h"

#include <algorithm>

TRibbonResizeInfo::TRibbonResizeInfo(TVariantSetter setter) : FSetter(std::move(setter)) {}

TGroupResizeInfo *TRibbonResizeInfo::FindGroup(TQuorRibbonGroup *group)
{
    for (TGroupResizeInfo &i : Items)
        if (i.group == group) return &i;
    return nullptr;
}

TGroupResizeInfo &TRibbonResizeInfo::Item(TQuorRibbonGroup *group, bool countedOrder)
{
    // The search comes first, so a group gets one entry only. The returned reference points into
    // Items and is good only until the next append or removal.
    if (TGroupResizeInfo *i = FindGroup(group)) return *i;
    TGroupResizeInfo i;
    i.group = group;
    i.page = group->Page();
    Items.append(i);
    // The size already counts the new entry: the first group gets 98, the second 97, so groups
    // added later shrink earlier unless SetCollapseOrder says otherwise.
    if (countedOrder) Items.last().collapseorder = 99 - int(Items.size());
    return Items.last();
}

void TRibbonResizeInfo::SetVariant(TQuorRibbonGroup *group, TRibbonGroupVariant variant)
{
    if (FSetter) FSetter(group, variant);
    else group->SetVariant(variant);
}

void TRibbonResizeInfo::SetGroupWidth(TQuorRibbonGroup *group, TRibbonGroupVariant variant, int width)
{
    if (variant == rgvCollapsed) return;
    TGroupResizeInfo &i = Item(group, true);
    (variant == rgvSmall ? i.smallwidth : variant == rgvMedium ? i.mediumwidth : i.largewidth) = width;
}

void TRibbonResizeInfo::SetCollapseOrder(TQuorRibbonGroup *group, int order)
{
    Item(group, true).collapseorder = order;
}

void TRibbonResizeInfo::SetGroupWidths(TQuorRibbonGroup *group)
{
    const bool wasHidden = group->isHidden();
    // The group is hidden while it runs through the variants, so the switching is not seen. It is
    // left in the small variant, the last one measured.
    group->hide();
    for (TRibbonGroupVariant v : {rgvLarge, rgvMedium, rgvSmall}) {
        SetVariant(group, v);
        SetGroupWidth(group, v, group->RequiredWidth());
    }
    group->setVisible(!wasHidden);
}

void TRibbonResizeInfo::SetGroupWidths(TQuorRibbonPage *page)
{
    for (TQuorRibbonGroup *g : page->Groups()) SetGroupWidths(g);
}

void TRibbonResizeInfo::SetGroupWidths(TQuorRibbon *ribbon)
{
    for (TQuorRibbonPage *p : ribbon->TabPages()) SetGroupWidths(p);
}

void TRibbonResizeInfo::AddResizableControl(TQuorRibbonGroup *group, QWidget *control, int maxWidth, int minWidth)
{
    TGroupResizeInfo &i = Item(group, false);
    i.resizablecontrol = control;
    i.resizingminwidth = minWidth;
    i.resizingmaxwidth = maxWidth == 0 ? 4096 : maxWidth;
}

void TRibbonResizeInfo::RemoveGroup(TQuorRibbonGroup *group)
{
    for (int k = 0; k < Items.size(); ++k)
        if (Items[k].group == group) {
            Items.removeAt(k);
            return;
        }
}

void TRibbonResizeInfo::AdjustPage(TQuorRibbonPage *page, int newWidth)
{
    QList<TGroupResizeInfo *> items;
    qint64 w = 16;
    TGroupResizeInfo *resizable = nullptr;
    for (TGroupResizeInfo &i : Items) {
        if (i.page != page) continue;
        items.append(&i);
        w += i.largewidth + 2;
        if (i.resizablecontrol) resizable = &i;
    }
    // Keys compared as numbers: lower collapse orders shrink first, also past 9 and 10.
    std::stable_sort(items.begin(), items.end(), [](const TGroupResizeInfo *a, const TGroupResizeInfo *b) {
        return 100 - a->collapseorder < 100 - b->collapseorder;
    });
    const int n = int(items.size());
    if (w <= newWidth) {
        for (TGroupResizeInfo *i : items) SetVariant(i->group, rgvLarge);
    } else {
        int c = n - 1;
        for (int k = n - 1; k >= 0 && w > newWidth; --k) {
            // Shrinking starts at the end of the list, where the lowest orders are. With w 500,
            // newWidth 450 and 30 saved per group, two groups turn medium and c ends at n - 3.
            w += items[k]->mediumwidth - items[k]->largewidth;
            c = k - 1;
        }
        if (w <= newWidth) {
            for (int k = 0; k < n; ++k) SetVariant(items[k]->group, k > c ? rgvMedium : rgvLarge);
        } else {
            int d = n - 1;
            for (int k = n - 1; k >= 0 && w > newWidth; --k) {
                w += items[k]->smallwidth - items[k]->mediumwidth;
                d = k - 1;
            }
            if (w <= newWidth)
                for (int k = 0; k < n; ++k) SetVariant(items[k]->group, k > d ? rgvSmall : rgvMedium);
        }
    }
    if (resizable && resizable->resizablecontrol) {
        // Room left over is added to the minimum width: newWidth 1000, w 900 and a minimum of 100
        // give 200. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp requires.
        const qint64 width = std::clamp<qint64>(newWidth + resizable->resizingminwidth - w,
                                                 resizable->resizingminwidth,
                                                 std::max(resizable->resizingminwidth, resizable->resizingmaxwidth));
        resizable->resizablecontrol->setFixedWidth(int(width));
        resizable->group->Realign();
    }
}
