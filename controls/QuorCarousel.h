#pragma once

// A turning ring of items (picture, short name, description): the selected item large
// in the middle, its neighbours smaller at both sides. Items belong to groups named by
// a strip of tabs along the top; only the current group's items are on the ring.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <array>

class QAction;
class QTimer;
class TQuorCarousel;

class TQuorCarouselItem
{
public:
    TQuorCarouselItem(const QString &Ashortname, const QString &Adescription, const QPixmap *Aimage, int AGroup);
    TQuorCarouselItem(const QString &Ashortname, const QString &Adescription, int Aimageindex, int AGroup);

    QRect currentR;    // where it was last placed (its hit area)
    int currentZ = 0;  // depth it was last drawn at; greater is nearer
    const QPixmap *image = nullptr; // not owned
    int imageindex = -1;            // into the carousel's ItemImages
    QString shortname;
    QString description;
    int group = 0;
    QAction *action = nullptr; // not owned
};

// The items of all groups, in list order; owns them.
class TQuorCarouselItems
{
public:
    explicit TQuorCarouselItems(TQuorCarousel *carousel) : FCarousel(carousel) {}
    ~TQuorCarouselItems() { Clear(); }
    TQuorCarouselItems(const TQuorCarouselItems &) = delete;
    TQuorCarouselItems &operator=(const TQuorCarouselItems &) = delete;

    void Clear();
    TQuorCarouselItem *Add(const QString &Ashortname, const QString &Adescription, const QPixmap *Aimage,
                           int AGroup);
    TQuorCarouselItem *Add(const QString &Ashortname, const QString &Adescription, int Aimageindex, int AGroup);
    // Short name from the action's caption without its first "&" and a trailing "...";
    // the action's icon index (property "ImageIndex") when Aimageindex is negative.
    TQuorCarouselItem *Add(QAction *Aaction, const QString &Adescription, int Aimageindex, int AGroup);
    TQuorCarouselItem *GetItem(int index) const { return FList.at(index); }
    int Count() const { return int(FList.size()); }

private:
    TQuorCarousel *FCarousel;
    QList<TQuorCarouselItem *> FList;
};

// The short name an item made from an action shows.
QString CarouselShortName(const QString &caption);

class TQuorCarousel : public QWidget
{
    Q_OBJECT
public:
    explicit TQuorCarousel(QWidget *parent = nullptr);
    ~TQuorCarousel() override;

    QColor BackgroundGradientColor1() const { return FBackgroundGradientColor1; }
    QColor BackgroundGradientColor2() const { return FBackgroundGradientColor2; }
    void SetBackgroundGradientColor1(const QColor &c);
    void SetBackgroundGradientColor2(const QColor &c);
    TQuorCarouselItems *Items() { return &FItems; }
    QStringList &Groups() { return FGroups; }
    // Pictures for the items' imageindex, all of one size; not owned.
    void SetItemImages(const QList<QPixmap> *images);
    const QList<QPixmap> *ItemImages() const { return FItemImages; }
    void SetGroupActiveBitmap(const QPixmap *p) { FGroupActiveBitmap = p; }
    void SetGroupHoverBitmap(const QPixmap *p) { FGroupHoverBitmap = p; }
    void SetGroupInactiveBitmap(const QPixmap *p) { FGroupInactiveBitmap = p; }
    bool FadeToTop() const { return FFadeToTop; }
    void SetFadeToTop(bool on) { FFadeToTop = on; }

    float CurrentPosition() const { return FCurrentPosition; }
    void SetCurrentPosition(float p);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int g);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int i);
    int GroupHoverIndex() const { return FGroupHoverIndex; }
    float Fade() const { return FFade; }

    void StartTimer();
    bool IsMoving() const;
    // One animation step, as the 70 ms clock runs it.
    void TimerTick();
    // Without animation a turn or group change comes to rest at once (tests, and
    // users who want no motion).
    void SetAnimated(bool on) { FAnimated = on; }
    bool Animated() const { return FAnimated; }
    bool TimerActive() const;

    // Rank of an item within its group: the items of that group before it.
    int RankOf(int index) const;
    // The item under a point below the tab strip: the nearest, first on ties; -1 none.
    int ItemAt(const QPoint &pos) const;
    // The tab bounds of a group (x1, x2), as drawn.
    QPair<int, int> TabBounds(int group) const;
    // Places the items for the current size and state (paint does this first).
    void PlaceItems();

signals:
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Slot {
        float left = 0, top = 0, width = 0, height = 0;
        int depth = 0;
    };
    static constexpr int kSlotMin = -50, kSlotMax = 99;
    Slot slot(int i) const;
    Slot groupPoint(int group) const;
    void computeSlots();
    void paintTo(QPainter &p);
    QSizeF imageSize(const TQuorCarouselItem *item) const;

    QColor FBackgroundGradientColor1{255, 255, 255};
    QColor FBackgroundGradientColor2{128, 128, 128};
    TQuorCarouselItems FItems{this};
    QStringList FGroups;
    float FCurrentPosition = -1;
    float FFade = 1;
    int FFadeoutgroup = -1;
    int FFadeoutindex = -1;
    int FGroupIndex = 0;
    int FGroupHoverIndex = 0;
    int FItemIndex = 0;
    const QList<QPixmap> *FItemImages = nullptr;
    QTimer *FTimer = nullptr;
    bool FFadeToTop = false;
    bool FAnimated = true;
    const QPixmap *FGroupActiveBitmap = nullptr, *FGroupHoverBitmap = nullptr, *FGroupInactiveBitmap = nullptr;
    std::array<Slot, kSlotMax - kSlotMin + 1> positions{};
    int FLargeSize = 0, FSmallSize = 0;
};
