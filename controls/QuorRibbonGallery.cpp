/*
 * Shows a list of captioned, action-backed items as a grid that scrolls by item and can open in
 * full as a popup. Walk is the single source of geometry: painting, hit testing and the search for
 * the last drawn item all run through it and so agree on what is visible. FFirstVisibleItem is the
 * scroll position, and mouse handling turns a point into an item index or a button code through
 * ItemAt. The popup is a second gallery linked by FParentGallery, to which it reports the choice.
 */
#include "controls/QuorRibbonGallery.h"

#include "controls/PlainText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QVBoxLayout>

TQuorRibbonGallery::TQuorRibbonGallery(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and no item would light up
    // under the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

TQuorRibbonGallery::~TQuorRibbonGallery()
{
    if (FFloating) FFloating->deleteLater();
}

void TQuorRibbonGallery::SetItems(const QList<TGalleryItem> &items)
{
    FItems = items;
    update();
}

// A given caption wins over the action's text. The action may be null; such an item is drawn as
// enabled but triggers nothing.
void TQuorRibbonGallery::AddItem(QAction *action, const QString &caption)
{
    TGalleryItem item;
    item.action = action;
    item.caption = caption.isEmpty() && action ? action->text() : caption;
    FItems.append(item);
    update();
}

// Does nothing unless FItemIndexPersistent is set. Without it a click leaves no selection behind,
// so the same item can be chosen again and again. The index is not range-checked.
void TQuorRibbonGallery::SetItemIndex(int index)
{
    if (FItemIndexPersistent && index != FItemIndex) {
        FItemIndex = index;
        update();
    }
}

void TQuorRibbonGallery::SetImages(const QList<QIcon> &images)
{
    FImages = images;
    update();
}

void TQuorRibbonGallery::SetShowCaptions(bool on)
{
    FShowCaptions = on;
    update();
}

void TQuorRibbonGallery::SetShowScrollButtons(bool on)
{
    FShowScrollButtons = on;
    update();
}

void TQuorRibbonGallery::SetStyle(TQuorRibbonGalleryStyle style)
{
    FStyle = style;
    update();
}

void TQuorRibbonGallery::SetItemWidth(int w)
{
    // A width below 1 would lead to a division by zero in ItemsPerRow and a Walk that never moves
    // on.
    FItemWidth = qMax(1, w);
    update();
}

void TQuorRibbonGallery::SetItemHeight(int h)
{
    FItemHeight = qMax(1, h);
    update();
}

// At least one, so that a narrow gallery still has a row to count.
int TQuorRibbonGallery::ItemsPerRow() const
{
    return qMax(1, (width() - 4) / FItemWidth);
}

// With 4 items per row and item 8 first, this gives row 2.
int TQuorRibbonGallery::CurrentRow() const
{
    return FFirstVisibleItem / ItemsPerRow();
}

void TQuorRibbonGallery::SetCurrentRow(int row)
{
    // Clamped to the last item: row 5 of 4 columns asks for item 20, and with 10 items becomes 9.
    // An empty gallery gives 0.
    FFirstVisibleItem = qBound(0, row * ItemsPerRow(), qMax(0, int(FItems.size()) - 1));
    update();
}

// Compares exactly; with duplicate captions the first one wins, and -1 means none.
int TQuorRibbonGallery::IndexOf(const QString &caption) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].caption == caption) return i;
    return -1;
}

// Calls f for each item from FFirstVisibleItem on, row by row, until f returns false or the next
// row would not fit in height. With width 200, 15 px of buttons and items 50 px wide, the limit is
// 183 and x takes 2, 52 and 102 before wrapping. As x moves on only when the next item fits as
// well, drawn is false only if the gallery is too narrow for a single column.
template <typename F> void TQuorRibbonGallery::Walk(F f) const
{
    const int limit = width() - ButtonWidth() - 2;
    int x = 2;
    int y = 2;
    for (int i = FFirstVisibleItem; i < FItems.size(); ++i) {
        if (y + FItemHeight > height()) break;
        const bool drawn = x + FItemWidth < limit;
        if (!f(i, QRect(x, y, FItemWidth, FItemHeight), drawn)) break;
        if (x + 2 * FItemWidth < limit) {
            x += FItemWidth;
        } else {
            x = 2;
            y += FItemHeight;
        }
    }
}

// Gives an empty rectangle for an item that is scrolled out or not drawn.
QRect TQuorRibbonGallery::ItemRect(int index) const
{
    QRect r;
    Walk([&](int i, const QRect &rect, bool drawn) {
        if (i != index) return true;
        if (drawn) r = rect;
        return false;
    });
    return r;
}

// Only a drawn item can be hit, so what cannot be seen cannot be clicked.
int TQuorRibbonGallery::ItemAt(const QPoint &p) const
{
    // The button strip is tested first. Its three zones of 20 px have to match the k * 20
    // rectangles in paintEvent. Callers test for an item with hit >= 0, so the button codes and
    // kNothing must stay negative.
    const int b = ButtonWidth();
    if (b > 0 && p.x() >= width() - b && p.x() <= width()) {
        if (p.y() >= 0 && p.y() < 20) return kUpButton;
        if (p.y() >= 20 && p.y() < 40) return kDownButton;
        if (p.y() >= 40 && p.y() < 60) return kMoreButton;
        return kNothing;
    }
    int hit = kNothing;
    Walk([&](int i, const QRect &r, bool drawn) {
        if (drawn && p.x() >= r.left() && p.x() < r.left() + FItemWidth && p.y() >= r.top() &&
            p.y() <= r.top() + FItemHeight) {
            hit = i;
            return false;
        }
        return true;
    });
    return hit;
}

int TQuorRibbonGallery::LastDrawnItem() const
{
    // With nothing drawn the result is FFirstVisibleItem - 1, so that last + 1 names the first
    // item not yet shown in this case too.
    int last = FFirstVisibleItem - 1;
    Walk([&](int i, const QRect &, bool drawn) {
        if (drawn) last = i;
        return true;
    });
    return last;
}

bool TQuorRibbonGallery::AllVisible() const
{
    // True for an empty gallery as well, since -1 >= -1; the third button is then disabled.
    return FFirstVisibleItem == 0 && LastDrawnItem() >= int(FItems.size()) - 1;
}

void TQuorRibbonGallery::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    if (FStyle == drgMenu) {
        p.fillRect(rect(), Qt::white);
    } else {
        p.fillRect(rect(), pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // Counted anew during painting, because the state of the down button below depends on it.
    FLastVisibleItem = FFirstVisibleItem - 1;
    Walk([&](int i, const QRect &r, bool drawn) {
        if (!drawn) return true;
        const TGalleryItem &item = FItems[i];
        QStyleOptionToolButton opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.state = QStyle::State_AutoRaise;
        const bool enabled = !item.action || item.action->isEnabled();
        if (enabled) opt.state |= QStyle::State_Enabled;
        if (i == FPressedItem) opt.state |= QStyle::State_Sunken | QStyle::State_Raised;
        if (i == FHotItem) opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
        if (i == FItemIndex) opt.state |= QStyle::State_On | QStyle::State_Sunken;
        // Items at rest stay flat; the style draws a panel only for a pressed, hot or selected
        // one.
        if (opt.state & (QStyle::State_Sunken | QStyle::State_MouseOver | QStyle::State_On))
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
        QIcon icon;
        if (item.action) {
            const int index = item.action->property("ImageIndex").toInt();
            // An image from FImages goes before the action's own icon as long as ImageIndex lies
            // within the list. A property that was never set reads as 0.
            icon = !FImages.isEmpty() && index >= 0 && index < FImages.size() ? FImages[index] : item.action->icon();
        }
        // The icon is a square that leaves 4 px on each side and room for the caption: 60 x 50
        // with a 16 px font height gives 50 - 8 - 16 = 26. At 0 or less it is dropped.
        const int side = qMin(FItemWidth, FItemHeight) - 8 - (FShowCaptions ? fontMetrics().height() : 0);
        if (!icon.isNull() && side > 0) {
            const int left = FImagesCentered ? r.left() + (FItemWidth - side) / 2 : r.left() + 4;
            icon.paint(&p, QRect(left, r.top() + 4, side, side), Qt::AlignCenter,
                       enabled ? QIcon::Normal : QIcon::Disabled);
        }
        // An index outside FImages, such as -1, means no overlay. An item without an action counts
        // as unchecked.
        const int overlay = item.action && item.action->isChecked() ? FImageIndexChecked : FImageIndexUnchecked;
        if (overlay >= 0 && overlay < FImages.size())
            FImages[overlay].paint(&p, QRect(r.left() + 4, r.top() + 4, 16, 16));
        if (FShowCaptions) {
            p.setPen(enabled ? Qt::black : Qt::gray);
            const QRect cr(r.left() + 2, r.bottom() - fontMetrics().height(), FItemWidth - 4, fontMetrics().height());
            const QString text = fontMetrics().elidedText(item.caption, Qt::ElideRight, cr.width());
            // A caption that fits is centred; a shortened one starts at the left so that its
            // beginning lines up.
            p.drawText(cr, (text == item.caption ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
        FLastVisibleItem = i;
        return true;
    });
    if (FShowScrollButtons) {
        const int x = width() - 15;
        struct {
            int hot;
            bool enabled;
            Qt::ArrowType arrow;
        } buttons[] = {{kUpButton, FFirstVisibleItem > 0, Qt::UpArrow},
                       {kDownButton, FLastVisibleItem < int(FItems.size()) - 1, Qt::DownArrow},
                       {kMoreButton, !AllVisible(), Qt::DownArrow}};
        for (int k = 0; k < 3; ++k) {
            QStyleOptionToolButton opt;
            opt.initFrom(this);
            opt.rect = QRect(x, k * 20, 15, 20);
            opt.state = buttons[k].enabled ? QStyle::State_Enabled : QStyle::State_None;
            if (FHotItem == buttons[k].hot && buttons[k].enabled) opt.state |= QStyle::State_MouseOver | QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &opt, &p, this);
            // The up and down arrows are drawn even when disabled, the third only when there is
            // something more to show.
            if (k < 2 || buttons[k].enabled) {
                QStyleOption arrow = opt;
                arrow.rect = opt.rect.adjusted(3, 6, -3, -6);
                style()->drawPrimitive(buttons[k].arrow == Qt::UpArrow ? QStyle::PE_IndicatorArrowUp
                                                                        : QStyle::PE_IndicatorArrowDown,
                                       &arrow, &p, this);
            }
        }
    }
}

void TQuorRibbonGallery::SetHot(int hot)
{
    // Moves within one item end here and cause no repaint.
    if (hot == FHotItem) return;
    FHotItem = hot;
    if (hot >= 0) FHintRect = ItemRect(hot);
    update();
}

void TQuorRibbonGallery::mouseMoveEvent(QMouseEvent *event)
{
    // While the context menu is open the highlight stays on the item it was opened for.
    if (!FPopupMenuActive) SetHot(ItemAt(event->position().toPoint()));
}

void TQuorRibbonGallery::leaveEvent(QEvent *)
{
    SetHot(kNothing);
}

void TQuorRibbonGallery::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press can arrive without a move before it, so the hot item is determined afresh.
    SetHot(ItemAt(event->position().toPoint()));
    FPressedItem = FHotItem;
    update();
}

void TQuorRibbonGallery::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    FPressedItem = kNothing;
    // The item under the pointer at release counts, not the one that was pressed.
    const int hot = ItemAt(event->position().toPoint());
    if (hot >= 0 && hot != FItemIndex) {
        // Both galleries have their index before the action is triggered, so a handler that asks
        // for it sees the new choice. The item already selected is skipped by the condition above.
        SetItemIndex(hot);
        if (FParentGallery) FParentGallery->SetItemIndex(hot);
        if (QAction *a = FItems[hot].action) a->trigger();
        update();
        if (FParentGallery) {
            emit FParentGallery->Change();
            FParentGallery->setFocus();
        }
    } else if (hot == kUpButton) {
        // Goes back one row: with width 204 and items of 50 px that is 189 / 50 = 3, so item 8
        // becomes 5. At least one item is moved, and never past 0.
        FFirstVisibleItem = qMax(0, FFirstVisibleItem - qMax(1, (width() - 15) / FItemWidth));
        update();
    } else if (hot == kDownButton) {
        // Worked out here rather than taken from the last paint, which may be older than the
        // latest scroll, as update() only schedules one. The item after the last drawn one then
        // comes first, so this button moves a whole page.
        FLastVisibleItem = LastDrawnItem();
        if (FLastVisibleItem + 1 < FItems.size()) FFirstVisibleItem = FLastVisibleItem + 1;
        update();
    } else if (hot == kMoreButton) {
        if (!AllVisible()) OpenDropDown();
    }
    SetHot(kNothing);
}

void TQuorRibbonGallery::OpenDropDown()
{
    if (FFloating) FFloating->close();
    const int popupWidth = FPopupWidth > 0 ? FPopupWidth : width();
    const int columns = qMax(1, (popupWidth - 4) / FItemWidth);
    // Rounds up: 10 items in 4 columns give (4 + 10 - 1) / 4 = 3 rows.
    const int rows = (columns + int(FItems.size()) - 1) / columns;
    // As a child of this gallery the form cannot outlive it, which keeps FParentGallery valid
    // while the popup exists.
    auto *form = new QFrame(this, Qt::Popup);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setFrameShape(QFrame::Box);
    form->setLineWidth(1);
    auto *gallery = new TQuorRibbonGallery(form);
    gallery->FParentGallery = this;
    gallery->SetStyle(drgMenu);
    gallery->FItemWidth = FItemWidth;
    gallery->FItemHeight = FItemHeight;
    gallery->FShowCaptions = FShowCaptions;
    gallery->FShowScrollButtons = false;
    gallery->FImages = FImages;
    for (const TGalleryItem &i : FItems) {
        TGalleryItem copy;
        copy.action = i.action;
        copy.caption = i.caption;
        gallery->FItems.append(copy);
    }
    // Written directly, since SetItemIndex would refuse it in a gallery that is not persistent.
    // Choosing the item that is already selected thus has no effect in the popup either.
    gallery->FItemIndex = FItemIndex;
    auto *lay = new QVBoxLayout(form);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->addWidget(gallery);
    form->resize(popupWidth + 2, rows * FItemHeight + 8);
    form->move(mapToGlobal(QPoint(-3, -3)));
    FFloating = form;
    FFloatingGallery = gallery;
    form->show();
    gallery->setFocus();
}

void TQuorRibbonGallery::contextMenuEvent(QContextMenuEvent *event)
{
    FPopupMenuActive = true;
    // Saved before exec, which runs its own event loop; a leave event in that time can clear
    // FHotItem.
    FPopupMenuItemIndex = FHotItem;
    if (FContextMenu) FContextMenu->exec(event->globalPos());
    FPopupMenuActive = false;
    event->accept();
}

bool TQuorRibbonGallery::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int hot = ItemAt(help->pos());
        // Given the item's rectangle, Qt takes the tip away as soon as the pointer leaves that
        // item, so the neighbour can show its own.
        if (hot >= 0) QToolTip::showText(mapToGlobal(ItemRect(hot).bottomLeft()), PlainToolTip(FItems[hot].caption), this,
                                         ItemRect(hot));
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
