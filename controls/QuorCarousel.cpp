/*
 * Draws a ring of items under a strip of group tabs and turns it by mouse, wheel or keys. Input
 * ends in SetItemIndex or SetGroupIndex, which set the target and start the timer; TimerTick then
 * moves FCurrentPosition towards the selected item's rank and FFade towards 1. A paint calls
 * PlaceItems, which turns those two numbers into a rectangle and a depth for each item, and
 * paintTo draws from them. ItemAt tests the same rectangles, so the hit areas are those of the
 * last placement. The two setters call each other and rely on their early returns to end.
 */
#include "controls/QuorCarousel.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
// Nearest integer, halves to even.
int N(double x) { return int(std::nearbyint(x)); }

// The fraction part with the sign of x.
double frac(double x) { return x - std::trunc(x); }

constexpr int kStripHeight = 25;
} // namespace

TQuorCarouselItem::TQuorCarouselItem(const QString &Ashortname, const QString &Adescription, const QPixmap *Aimage,
                                     int AGroup)
    : image(Aimage), shortname(Ashortname), description(Adescription), group(AGroup)
{
}

TQuorCarouselItem::TQuorCarouselItem(const QString &Ashortname, const QString &Adescription, int Aimageindex,
                                     int AGroup)
    : imageindex(Aimageindex), shortname(Ashortname), description(Adescription), group(AGroup)
{
}

void TQuorCarouselItems::Clear()
{
    for (qsizetype i = FList.size() - 1; i >= 0; --i) delete FList[i];
    FList.clear();
}

TQuorCarouselItem *TQuorCarouselItems::Add(const QString &Ashortname, const QString &Adescription,
                                           const QPixmap *Aimage, int AGroup)
{
    FList.append(new TQuorCarouselItem(Ashortname, Adescription, Aimage, AGroup));
    return FList.last();
}

TQuorCarouselItem *TQuorCarouselItems::Add(const QString &Ashortname, const QString &Adescription, int Aimageindex,
                                           int AGroup)
{
    FList.append(new TQuorCarouselItem(Ashortname, Adescription, Aimageindex, AGroup));
    return FList.last();
}

QString CarouselShortName(const QString &caption)
{
    QString s = caption;
    const qsizetype amp = s.indexOf(u'&');
    // "&Save as..." ends up as "Save as", and "Cut && Paste" as "Cut & Paste". At most 255
    // characters after the removed sign are kept.
    if (amp >= 0) s = s.left(amp) + s.mid(amp + 1, 255);
    const qsizetype dots = s.indexOf(QStringLiteral("..."));
    if (dots >= 0 && dots == s.size() - 3) s.chop(3);
    return s;
}

TQuorCarouselItem *TQuorCarouselItems::Add(QAction *Aaction, const QString &Adescription, int Aimageindex,
                                           int AGroup)
{
    int index = Aimageindex;
    if (index < 0) {
        const QVariant v = Aaction ? Aaction->property("ImageIndex") : QVariant();
        index = v.isValid() ? v.toInt() : -1;
    }
    TQuorCarouselItem *item =
        Add(Aaction ? CarouselShortName(Aaction->text()) : QString(), Adescription, index, AGroup);
    item->action = Aaction;
    return item;
}

TQuorCarousel::TQuorCarousel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

TQuorCarousel::~TQuorCarousel() = default;

void TQuorCarousel::SetBackgroundGradientColor1(const QColor &c)
{
    FBackgroundGradientColor1 = c;
    update();
}

void TQuorCarousel::SetBackgroundGradientColor2(const QColor &c)
{
    FBackgroundGradientColor2 = c;
    update();
}

void TQuorCarousel::SetItemImages(const QList<QPixmap> *images)
{
    FItemImages = images;
    update();
}

// Counts in list order, so items of different groups may be mixed; an index outside the list gives
// 0. With groups 0, 1, 0, 1 the item at index 3 has rank 1.
int TQuorCarousel::RankOf(int index) const
{
    if (index < 0 || index >= FItems.Count()) return 0;
    const int g = FItems.GetItem(index)->group;
    int rank = 0;
    for (int i = 0; i < index; ++i)
        if (FItems.GetItem(i)->group == g) ++rank;
    return rank;
}

void TQuorCarousel::SetCurrentPosition(float p)
{
    FCurrentPosition = p;
    update();
}

void TQuorCarousel::SetItemIndex(int i)
{
    i = std::clamp(i, -1, FItems.Count() - 1);
    // The group must change first, while FItemIndex still names the old item that the fade-out
    // starts from. For an item further on in another group this selects that group's first item,
    // and the code below then turns the ring from there to i.
    if (i >= 0) SetGroupIndex(FItems.GetItem(i)->group);
    if (i == FItemIndex) {
        // The index a new carousel starts with: the ring still has to be placed there,
        // or it would wait at -1 and count as moving for ever.
        if (i >= 0 && FCurrentPosition == -1) {
            FCurrentPosition = float(RankOf(i));
            update();
        }
        return;
    }
    FItemIndex = i;
    emit Change();
    if (i < 0) return;
    const int rank = RankOf(i);
    if (float(rank) != FCurrentPosition) {
        if (FCurrentPosition == -1) {
            FCurrentPosition = float(rank);
            update();
        } else {
            StartTimer();
        }
    }
}

void TQuorCarousel::SetGroupIndex(int g)
{
    if (g == FGroupIndex) return;
    // Kept before FGroupIndex and FItemIndex change: PlaceItems lays the leaving items out around
    // FFadeoutindex.
    FFadeoutgroup = FGroupIndex;
    FFadeoutindex = FItemIndex;
    FFade = 0;
    // Set before SetItemIndex is called below, whose own call of SetGroupIndex then returns at
    // once instead of recursing.
    FGroupIndex = g;
    emit Change();
    StartTimer();
    if (FItemIndex >= 0 && FItemIndex < FItems.Count() && FItems.GetItem(FItemIndex)->group == g) return;
    int first = -1;
    for (int i = 0; i < FItems.Count(); ++i)
        if (FItems.GetItem(i)->group == g) {
            first = i;
            break;
        }
    SetItemIndex(first);
    // The new group does not turn while it enters: the position goes straight to its first item's
    // rank. A group without items gets 0, which is what RankOf gives for index -1, so the ring can
    // still come to rest.
    FCurrentPosition = first >= 0 ? float(RankOf(first)) : 0;
    update();
}

void TQuorCarousel::StartTimer()
{
    // The loop ends because each step shortens the remaining way by a third and raises FFade,
    // until one tick sets both to their end values.
    if (!FAnimated) {
        // Straight to rest: what the last tick would leave.
        while (IsMoving()) TimerTick();
        if (FTimer) FTimer->stop();
        update();
        return;
    }
    if (!FTimer) {
        FTimer = new QTimer(this);
        FTimer->setInterval(70);
        connect(FTimer, &QTimer::timeout, this, &TQuorCarousel::TimerTick);
    }
    FTimer->start();
}

bool TQuorCarousel::TimerActive() const { return FTimer && FTimer->isActive(); }

bool TQuorCarousel::IsMoving() const
{
    return FFade < 0.99f || std::fabs(FCurrentPosition - float(RankOf(FItemIndex))) > 0.01f;
}

void TQuorCarousel::TimerTick()
{
    const float t = float(RankOf(FItemIndex));
    // A step covers a third of the remaining way: from one rank off it leaves 0.67, 0.44, 0.30 and
    // so on, down to 0.059 after seven steps. That is below 0.07, so the eighth tick snaps to the
    // rank. A fade from 0 needs ten ticks, nine steps of 0.1 and the one that sets it to 1. The
    // slower of the two decides when the timer stops.
    if (std::fabs(FCurrentPosition - t) >= 0.07f || FFade + 0.1f <= 0.99f) {
        if (FFade < 0.999f) FFade += 0.1f;
        FCurrentPosition = (t + 2 * FCurrentPosition) / 3;
    } else {
        FFade = 1;
        FCurrentPosition = t;
        if (FTimer) FTimer->stop();
    }
    update();
    // Goes out on each tick, so a receiver hears Change throughout a turn and not just when the
    // selection changes.
    emit Change();
}

// The slot table

TQuorCarousel::Slot TQuorCarousel::slot(int i) const
{
    if (i < kSlotMin || i > kSlotMax) return {};
    return positions[size_t(i - kSlotMin)];
}

TQuorCarousel::Slot TQuorCarousel::groupPoint(int group) const
{
    // The table holds ten group points; further groups and a single group are spaced
    // the same way here (one group sits in the middle).
    const int W = width();
    const int count = int(FGroups.size());
    Slot s;
    s.width = s.height = 10;
    s.top = 10;
    s.depth = -100;
    if (count <= 1) s.left = float(W) / 2 - 5;
    else s.left = float(W - 150) / float(count - 1) * float(group) + 75;
    return s;
}

void TQuorCarousel::computeSlots()
{
    positions.fill(Slot{});
    const double W = width(), H = height();
    // In a 400 by 300 widget S is min(200, 180) = 180 and M is 54. Slot 0 then starts at x 110, y
    // 45, and slots -1 and 1 at x 45 and 301, which leaves 45 pixels free at both sides.
    const int S = N(std::min(W * 0.5, H * 0.6));
    const int M = N(S * 0.3);
    FLargeSize = S;
    FSmallSize = M;
    auto at = [this](int i) -> Slot & { return positions[size_t(i - kSlotMin)]; };
    Slot &s0 = at(0);
    s0 = {float(N(W / 2 - S / 2.0)), float(N(H * 0.45 - S / 2.0)), float(S), float(S), 0};
    const float sideTop = float(N(H / 2 - M / 3.0));
    at(-1) = {float(N(s0.left - M * 1.2)), sideTop, float(M), float(M), -1};
    at(1) = {float(N(s0.left + S + M * 0.2)), sideTop, float(M), float(M), -1};
    // Slots further out step 15 pixels outwards and 30 up from the one before and lie one deeper,
    // so the ring seems to curve away to the back.
    for (int i = 2; i <= 20; ++i) {
        const Slot &l = at(-(i - 1));
        at(-i) = {l.left - 15, l.top - 30, float(M), float(M), -i};
        const Slot &r = at(i - 1);
        at(i) = {r.left + 15, r.top - 30, float(M), float(M), -i};
    }
    at(-21) = {float(-M * 1.2), sideTop, 10, 10, -1};
    at(21) = {float(W + M * 1.2), sideTop, 10, 10, -1};
    for (int g = 0; g < 10 && g < FGroups.size(); ++g) at(90 + g) = groupPoint(g);
}

QSizeF TQuorCarousel::imageSize(const TQuorCarouselItem *item) const
{
    if (item->image && !item->image->isNull()) return item->image->size();
    if (item->imageindex >= 0 && FItemImages && !FItemImages->isEmpty()) return FItemImages->first().size();
    return {1, 1};
}

void TQuorCarousel::PlaceItems()
{
    computeSlots();
    const float p = FCurrentPosition;
    int r = 0;
    for (int i = 0; i < FItems.Count(); ++i) {
        TQuorCarouselItem *item = FItems.GetItem(i);
        Slot n, f;
        double w = 0;
        if (item->group == FGroupIndex && FFade > 0.999f) {
            n = slot(int(std::floor(r - p)));
            f = slot(int(std::ceil(r - p)));
            // w is the share of n, and f gets the rest. At p = 1.25 the item of rank 2 lies
            // between slots 0 and 1: w = 0.25 takes a quarter of slot 0 and three quarters of slot
            // 1. At a whole p both slots are the same and w is 0.
            w = frac(p);
            ++r;
        } else if (item->group == FGroupIndex) {
            n = slot(N(r - p));
            // An entering item waits at f until FFade passes 0.3, then moves to its slot and
            // reaches it at 1.
            w = std::max(0.0, (FFade - 0.3) / 0.7);
            // Slots 21 and -21 start beyond the right and left edges. A group with a higher number
            // comes in from the right while the old one leaves to the left; going back is the
            // reverse.
            f = FFadeToTop ? groupPoint(item->group) : slot(FFadeoutgroup < FGroupIndex ? 21 : -21);
            ++r;
        } else if (item->group == FFadeoutgroup) {
            n = slot(N(i - FFadeoutindex));
            // The leaving group is quicker: at FFade 0.2 w is 0.5, and from 0.4 on it is 0 and the
            // item stands at f.
            w = std::max(0.0, 1 - FFade / 0.4);
            f = FFadeToTop ? groupPoint(item->group) : slot(FFadeoutgroup < FGroupIndex ? -21 : 21);
        } else {
            n = slot(0);
            f = groupPoint(item->group);
            w = 0;
        }
        auto mix = [w](float a, float b) { return w * a + (1 - w) * b; };
        const int left = N(mix(n.left, f.left)), top = N(mix(n.top, f.top));
        const int rw = N(mix(n.width, f.width)), rh = N(mix(n.height, f.height));
        QRect rect(left, top, rw, rh);
        const QSizeF is = imageSize(item);
        const double ratio = is.height() > 0 ? is.width() / is.height() : 1;
        // A picture taller than wide is narrowed instead of stretched: at ratio 0.75 a place 180
        // wide loses 22 pixels at each side.
        if (ratio < 0.999) {
            const int d = N(rect.width() * (1 - ratio) / 2);
            rect.adjust(d, 0, -d, 0);
        }
        item->currentR = rect;
        // The nearer depth of the two wins, so an item on its way to the middle is in front from
        // the start of its last step.
        item->currentZ = std::max(n.depth, f.depth);
    }
}

// Painting

void TQuorCarousel::paintEvent(QPaintEvent *)
{
    try {
        QPixmap buffer(size() * devicePixelRatioF());
        buffer.setDevicePixelRatio(devicePixelRatioF());
        if (buffer.isNull()) return;
        {
            // This painter has to end, at the closing brace, before the buffer is drawn to the
            // screen.
            QPainter p(&buffer);
            paintTo(p);
        }
        QPainter screen(this);
        screen.drawPixmap(0, 0, buffer);
        if (hasFocus()) {
            QStyleOptionFocusRect o;
            o.initFrom(this);
            o.rect = QRect(1, 1, width() - 2, height() - 2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &screen, this);
        }
    } catch (...) {
        // A paint that fails shows nothing of itself.
    }
}

void TQuorCarousel::paintTo(QPainter &p)
{
    const int W = width(), H = height();
    const QColor c1 = FBackgroundGradientColor1, c2 = FBackgroundGradientColor2;
    for (int y = 0; y < H; ++y) {
        const double t = double(y) / H;
        p.setPen(QColor(N(c1.red() * (1 - t) + c2.red() * t), N(c1.green() * (1 - t) + c2.green() * t),
                        N(c1.blue() * (1 - t) + c2.blue() * t)));
        p.drawLine(0, y, W, y);
    }
    // Must come before FLargeSize and FSmallSize are read, since computeSlots sets them for the
    // present widget size.
    PlaceItems();
    const int S = FLargeSize, M = FSmallSize;
    // Items of groups not on the ring can wait at their tabs, 10 pixels high from y 10; the clip
    // keeps their pictures out of the strip.
    p.setClipRect(0, kStripHeight, W, H - kStripHeight);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QFont base = font();
    const double F = base.pointSizeF() > 0 ? base.pointSizeF() : base.pixelSize();
    auto sized = [&](double size) {
        QFont f = base;
        if (base.pointSizeF() > 0) f.setPointSizeF(std::max(1.0, size));
        else f.setPixelSize(std::max(1, N(size)));
        return f;
    };
    const float pos = FCurrentPosition;
    // Back to front, so nearer pictures cover farther ones; items deeper than -10 are not drawn.
    for (int depth = -10; depth <= 0; ++depth) {
        for (int i = 0; i < FItems.Count(); ++i) {
            const TQuorCarouselItem *item = FItems.GetItem(i);
            if (item->currentZ != depth) continue;
            const QRect r = item->currentR;
            if (item->image && !item->image->isNull()) {
                p.drawPixmap(r, *item->image);
            } else if (item->imageindex >= 0 && FItemImages && item->imageindex < FItemImages->size()) {
                p.drawPixmap(r, FItemImages->at(item->imageindex));
            } else {
                p.fillRect(r, Qt::yellow);
            }
            const int k = r.height();
            double size;
            // The name grows with the picture: F at height M, 1.5 F at height S, and in proportion
            // below M. With S 180, M 54 and F 10, height 27 gives 5, and height 117 gives 12.5,
            // which rounds to 12.
            if (k > M) size = S > M ? F * (double(k - M) / (S - M) * 0.5 + 1) : 1.5 * F;
            else size = M > 0 ? double(k) * F / M : 0;
            size = std::nearbyint(size);
            if (size > 0) {
                const QFont f = sized(size);
                const QFontMetrics fm(f);
                const int tw = fm.horizontalAdvance(item->shortname);
                const QRect label(r.center().x() - tw / 2 + 1, r.bottom() + 1 + 5, tw, fm.height());
                // A picture in front hides the label, also where the picture is
                // transparent: a label cut in pieces would only be noise.
                bool hidden = false;
                for (int j = 0; j < FItems.Count() && !hidden; ++j)
                    hidden = FItems.GetItem(j)->currentZ > depth && FItems.GetItem(j)->currentR.intersects(label);
                if (fm.height() > 3 && !hidden) {
                    p.setFont(f);
                    p.setPen(palette().color(QPalette::WindowText));
                    p.drawText(label.left(), label.top() + fm.ascent(), item->shortname);
                }
            }
            // The description waits until the ring is at rest, so it does not move about with the
            // picture during a turn.
            if (i == FItemIndex && std::fabs(pos - RankOf(i)) < 0.01f && FFade > 0.98f) {
                p.setFont(base);
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(QRect(QPoint(10, r.bottom() + 1 + 30), QPoint(W - 10, H - 10)),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, item->description);
            }
        }
    }
    p.setClipping(false);
    p.setFont(base);
    for (int g = 0; g < FGroups.size(); ++g) {
        const auto [x1, x2] = TabBounds(g);
        p.setPen(Qt::white);
        p.drawLine(x1, kStripHeight, x2, kStripHeight);
        const QPixmap *bitmap = nullptr;
        if (FGroupInactiveBitmap && g != FGroupIndex && g != FGroupHoverIndex) bitmap = FGroupInactiveBitmap;
        else if (FGroupActiveBitmap && g == FGroupIndex) bitmap = FGroupActiveBitmap;
        else if (FGroupHoverBitmap && g == FGroupHoverIndex) bitmap = FGroupHoverBitmap;
        if (bitmap) p.drawPixmap(x1, 0, *bitmap);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(x1, 5, x2 - x1, kStripHeight - 5), Qt::AlignHCenter | Qt::AlignTop, FGroups.at(g));
    }
}

QPair<int, int> TQuorCarousel::TabBounds(int group) const
{
    const Slot s = groupPoint(group);
    return {N(s.left - 50), N(s.left + 10 + 50)};
}

// Mouse and keys

int TQuorCarousel::ItemAt(const QPoint &pos) const
{
    int found = -1, foundZ = 0;
    for (int i = 0; i < FItems.Count(); ++i) {
        const TQuorCarouselItem *item = FItems.GetItem(i);
        if (!item->currentR.contains(pos)) continue;
        if (found < 0 || item->currentZ > foundZ) {
            found = i;
            foundZ = item->currentZ;
        }
    }
    return found;
}

void TQuorCarousel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    int hover = -1;
    bool hand = false;
    if (pos.y() > kStripHeight - 1) {
        const int i = ItemAt(pos);
        hand = i >= 0 && i != FItemIndex;
    } else {
        for (int g = 0; g < FGroups.size(); ++g) {
            const auto [x1, x2] = TabBounds(g);
            if (x1 < pos.x() && pos.x() < x2) hover = g;
        }
        hand = hover >= 0;
    }
    if (hover != FGroupHoverIndex) {
        FGroupHoverIndex = hover;
        update();
    }
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TQuorCarousel::leaveEvent(QEvent *)
{
    if (FGroupHoverIndex != -1) {
        FGroupHoverIndex = -1;
        update();
    }
}

void TQuorCarousel::mouseReleaseEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    if (pos.y() > kStripHeight - 1) {
        // The state may have changed since the last paint; placing the items again makes the hit
        // test match it.
        PlaceItems();
        const int i = ItemAt(pos);
        if (i >= 0) SetItemIndex(i);
        return;
    }
    for (int g = 0; g < FGroups.size(); ++g) {
        if (g == FGroupIndex) continue;
        const auto [x1, x2] = TabBounds(g);
        if (x1 < pos.x() && pos.x() < x2) SetGroupIndex(g);
    }
}

void TQuorCarousel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The arrows walk the whole list, so a step can cross into another group, which
        // SetItemIndex then makes current.
        if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (FItemIndex < FItems.Count() - 1) SetItemIndex(FItemIndex + 1);
        break;
    case Qt::Key_PageUp:
        // The page keys count from the selected item's group, so without a selection they do
        // nothing.
        if (FItemIndex >= 0 && FItemIndex < FItems.Count() && FItems.GetItem(FItemIndex)->group > 0)
            SetGroupIndex(FItems.GetItem(FItemIndex)->group - 1);
        break;
    case Qt::Key_PageDown:
        if (FItemIndex >= 0 && FItemIndex < FItems.Count() &&
            FItems.GetItem(FItemIndex)->group < FGroups.size() - 1)
            SetGroupIndex(FItems.GetItem(FItemIndex)->group + 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TQuorCarousel::wheelEvent(QWheelEvent *event)
{
    // One item for each event, whatever the size of the turn. A purely sideways turn moves nothing
    // but is still accepted, so a parent does not scroll.
    const int dy = event->angleDelta().y();
    if (dy < 0 && FItemIndex < FItems.Count() - 1) SetItemIndex(FItemIndex + 1);
    else if (dy > 0 && FItemIndex > 0) SetItemIndex(FItemIndex - 1);
    event->accept();
}

void TQuorCarousel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TQuorCarousel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
