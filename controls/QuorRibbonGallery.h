#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;

enum TQuorRibbonGalleryStyle { drgInRibbon, drgMenu };

// One picture button of a gallery.
struct TGalleryItem {
    QAction *action = nullptr;
    QString caption;
    QString hint;
    int tag = 0;
};

// A gallery of large picture buttons in rows, with three small buttons at its
// right edge (row up, row down, the whole gallery as a drop-down).
class TQuorRibbonGallery : public QWidget
{
    Q_OBJECT
public:
    explicit TQuorRibbonGallery(QWidget *parent = nullptr);
    ~TQuorRibbonGallery() override;

    static constexpr int kNothing = -4;
    static constexpr int kUpButton = -1;
    static constexpr int kDownButton = -2;
    static constexpr int kMoreButton = -3;

    QList<TGalleryItem> Items() const { return FItems; }
    void SetItems(const QList<TGalleryItem> &items);
    void AddItem(QAction *action, const QString &caption = {});
    int ItemIndex() const { return FItemIndex; }
    // Kept and shown only with ItemIndexPersistent.
    void SetItemIndex(int index);
    bool ItemIndexPersistent() const { return FItemIndexPersistent; }
    void SetItemIndexPersistent(bool on) { FItemIndexPersistent = on; }
    // Pictures by the action's "ImageIndex" property; without them the action's icon.
    void SetImages(const QList<QIcon> &images);
    void SetImageIndexChecked(int index) { FImageIndexChecked = index; update(); }
    void SetImageIndexUnchecked(int index) { FImageIndexUnchecked = index; update(); }
    void SetImagesCentered(bool on) { FImagesCentered = on; update(); }
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool on);
    bool ShowScrollButtons() const { return FShowScrollButtons; }
    void SetShowScrollButtons(bool on);
    TQuorRibbonGalleryStyle Style() const { return FStyle; }
    void SetStyle(TQuorRibbonGalleryStyle style);
    int ItemWidth() const { return FItemWidth; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemWidth(int w);
    void SetItemHeight(int h);
    int PopupWidth() const { return FPopupWidth; }
    void SetPopupWidth(int w) { FPopupWidth = w; }
    int ItemsPerRow() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    int IndexOf(const QString &caption) const;
    int FirstVisibleItem() const { return FFirstVisibleItem; }
    int LastVisibleItem() const { return FLastVisibleItem; }
    int HotItem() const { return FHotItem; }
    int PopupMenuItemIndex() const { return FPopupMenuItemIndex; }
    void SetContextMenu(QMenu *menu) { FContextMenu = menu; }

    // The item (or button) at a point; kNothing when none.
    int ItemAt(const QPoint &p) const;
    // Where an item is drawn; empty when it is not drawn.
    QRect ItemRect(int index) const;
    // The open drop-down, or nil.
    QWidget *Floating() const { return FFloating; }
    TQuorRibbonGallery *FloatingGallery() const { return FFloatingGallery; }
    TQuorRibbonGallery *ParentGallery() const { return FParentGallery; }
    void OpenDropDown();

signals:
    // On the parent gallery when an item was chosen in its drop-down.
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    int ButtonWidth() const { return FShowScrollButtons ? 15 : 0; }
    // Calls f(index, rect, drawn) for the items from the first visible one on
    // until they leave the control; stops when f returns false.
    template <typename F> void Walk(F f) const;
    bool AllVisible() const;
    int LastDrawnItem() const;
    void SetHot(int hot);

    QList<TGalleryItem> FItems;
    QList<QIcon> FImages;
    int FHotItem = kNothing;
    int FPressedItem = kNothing;
    int FFirstVisibleItem = 0;
    int FLastVisibleItem = -1;
    int FItemIndex = -1;
    bool FItemIndexPersistent = true;
    int FImageIndexChecked = -1;
    int FImageIndexUnchecked = -1;
    bool FImagesCentered = false;
    bool FShowCaptions = false;
    bool FShowScrollButtons = true;
    TQuorRibbonGalleryStyle FStyle = drgInRibbon;
    int FItemWidth = 56;
    int FItemHeight = 56;
    int FPopupWidth = 0;
    QRect FHintRect;
    TQuorRibbonGallery *FParentGallery = nullptr;
    QPointer<QWidget> FFloating;
    QPointer<TQuorRibbonGallery> FFloatingGallery;
    bool FPopupMenuActive = false;
    int FPopupMenuItemIndex = -1;
    QMenu *FContextMenu = nullptr;
};
