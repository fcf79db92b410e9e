/*
 * A slider with a step button at each end and an indicator on the track between them, all drawn
 * from strips of four frames. The middle of the track stands for 100; the left half covers 10 to
 * 100 and the right half 100 to 500, each on its own linear scale, and one pair of methods
 * converts between pixels and positions. Mouse events first settle which part is hot or pressed,
 * then act on the pressed one, and a changed position repaints the control and calls the assigned
 * handler.
 */
#include "controls/QuorOfficeZoom.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// strip() fills with this colour and masked() cuts it out again, so a glyph cannot show it.
const QColor kMagenta(255, 0, 255);

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// A frame with its magenta pixels transparent.
QPixmap masked(const QPixmap &frame)
{
    QPixmap out = frame;
    out.setMask(frame.createMaskFromColor(kMagenta, Qt::MaskInColor));
    return out;
}

// Four frames of w x h: normal, disabled, hot, pressed.
QPixmap strip(int w, int h, const std::function<void(QPainter &, int mode)> &draw)
{
    QPixmap pm(w * 4, h);
    pm.fill(kMagenta);
    QPainter p(&pm);
    for (int mode = 0; mode < 4; ++mode) {
        p.save();
        // Shifts the origin so that draw() works in coordinates of its own frame: with w = 18,
        // frame 2 starts at 36. The save and restore keep shifts and pens from adding up.
        p.translate(mode * w, 0);
        draw(p, mode);
        p.restore();
    }
    return pm;
}

QPixmap buttonStrip(bool plus)
{
    return strip(18, 18, [plus](QPainter &p, int mode) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ring = mode == 1 ? QColor(160, 160, 160) : QColor(70, 70, 70);
        if (mode >= 2) {
            p.setPen(QPen(QColor(90, 120, 170), 1));
            p.setBrush(mode == 3 ? QColor(170, 200, 240) : QColor(215, 230, 250));
            p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        // The bar covers columns 5 to 12 and rows 8 to 9, and the upright one is its mirror, so
        // both sit in the middle of the 18 pixel frame.
        p.drawRect(5, 8, 8, 2);
        if (plus) p.drawRect(8, 5, 2, 8);
    });
}

QPixmap indicatorStrip()
{
    return strip(11, 18, [](QPainter &p, int mode) {
        const QColor face = mode == 3 ? QColor(120, 150, 200) : mode == 2 ? QColor(170, 195, 235) : QColor(235, 235, 235);
        p.setPen(QColor(80, 80, 80));
        p.setBrush(face);
        // Flat at the top with its tip at x = 5, the middle of the 11 pixel frame.
        const QPoint shape[] = {{1, 3}, {9, 3}, {9, 12}, {5, 16}, {1, 12}};
        p.drawPolygon(shape, 5);
    });
}
} // namespace

TQuorOfficeZoom::TQuorOfficeZoom(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuorOfficeZoom"));
    setMouseTracking(true);
    // The same height as the frames built by UseDefaultGlyphs().
    setFixedHeight(18);
}

void TQuorOfficeZoom::UseDefaultGlyphs()
{
    FButtonLeftGlyph = buttonStrip(false);
    FButtonRightGlyph = buttonStrip(true);
    FIndicatorGlyph = indicatorStrip();
    update();
}

// The value is stored as given, without a range check; only the drawing is limited to the track.
// An unchanged value does not call the handler, so a handler that sets the same position again
// causes no loop.
void TQuorOfficeZoom::SetPosition(int value)
{
    if (value == FPosition) return;
    FPosition = value;
    update();
    if (OnPositionChanged) OnPositionChanged(this);
}

void TQuorOfficeZoom::SetBackground(const QPixmap &picture)
{
    FBackground = picture;
    update();
}

void TQuorOfficeZoom::SetButtonLeftGlyph(const QPixmap &s)
{
    FButtonLeftGlyph = s;
    update();
}

void TQuorOfficeZoom::SetButtonRightGlyph(const QPixmap &s)
{
    FButtonRightGlyph = s;
    update();
}

void TQuorOfficeZoom::SetIndicatorGlyph(const QPixmap &s)
{
    FIndicatorGlyph = s;
    update();
}

int TQuorOfficeZoom::ButtonSize() const
{
    // Leaves at least a third of a narrow control between the buttons: 18 at a width of 150, but
    // 10 at a width of 30.
    return std::min(width() / 3, height());
}

int TQuorOfficeZoom::HalfIndicator() const
{
    // The strip holds four frames, so an eighth of it is half a frame: 44 / 8 = 5 for the default
    // one.
    return FIndicatorGlyph.width() / 8;
}

int TQuorOfficeZoom::TrackLeft() const
{
    return ButtonSize() + HalfIndicator() + 2;
}

int TQuorOfficeZoom::IndicatorX() const
{
    const int L = TrackLeft(), c = TrackCentre();
    // With the track starting at 25 and its centre at 75, position 55 lies at 25 + 45 * 50 / 90 =
    // 50, and position 300 at 75 + 50 * 200 / 400 = 100.
    if (FPosition <= 99) return L + roundHalfEven((FPosition - 10) * double(c - L) / 90.0);
    if (FPosition == 100) return c;
    return c + roundHalfEven(double(c - L) * (FPosition - 100) / 400.0);
}

int TQuorOfficeZoom::PositionFromX(int x) const
{
    const int L = TrackLeft(), c = TrackCentre();
    // A control too narrow for a track has only its centre.
    if (c - L <= 0) return 100;
    // Reverses IndicatorX(): on the same track x = 50 gives 25 * 90 / 50 + 10 = 55. Within 3
    // pixels of the centre the result snaps to 100.
    if (x < c - 3) return roundHalfEven((x - L) * 90.0 / (c - L) + 10);
    if (x > c + 3) return roundHalfEven(double(x - c) / (c - L) * 400.0 + 100);
    return 100;
}

// Works the modes out afresh, so at most one part is hot or pressed. All between the buttons
// counts as the indicator, which is why a press on the bare track moves it there.
void TQuorOfficeZoom::UpdateModes(const QPoint &pos, bool inside, bool leftHeld)
{
    const int s = ButtonSize();
    FLeftMode = FRightMode = FIndicatorMode = modeNormal;
    if (inside) {
        if (pos.x() < s) FLeftMode = leftHeld ? modePressed : modeHot;
        else if (pos.x() > width() - s) FRightMode = leftHeld ? modePressed : modeHot;
        else FIndicatorMode = leftHeld ? modePressed : modeHot;
    }
    update();
}

void TQuorOfficeZoom::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const bool held = e->buttons() & Qt::LeftButton;
    // While the indicator is dragged it follows the pointer, also outside the control.
    if (held && FIndicatorMode == modePressed) {
        SetPosition(PositionFromX(pos.x()));
        update();
        return;
    }
    UpdateModes(pos, rect().contains(pos), held);
}

void TQuorOfficeZoom::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    UpdateModes(pos, rect().contains(pos), true);
    if (FLeftMode == modePressed) {
        if (FPosition > 10) SetPosition(int(std::trunc(FPosition / 10.0)) * 10 - 10);
    } else if (FRightMode == modePressed) {
        // Steps to the next multiple of ten: 87 gives 90, and 90 gives 100.
        if (FPosition < 500) SetPosition(int(std::trunc(FPosition / 10.0)) * 10 + 10);
    } else if (FIndicatorMode == modePressed) {
        SetPosition(PositionFromX(pos.x()));
    }
}

void TQuorOfficeZoom::mouseDoubleClickEvent(QMouseEvent *e)
{
    // A double click is two clicks.
    mousePressEvent(e);
}

void TQuorOfficeZoom::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // Counting the button as up ends a drag; the part under the pointer turns hot, or none if the
    // release came outside.
    UpdateModes(pos, rect().contains(pos), false);
}

void TQuorOfficeZoom::leaveEvent(QEvent *e)
{
    // A dragged indicator stays pressed when the pointer leaves, otherwise the drag would break
    // off.
    if (FIndicatorMode != modePressed) {
        FLeftMode = FRightMode = FIndicatorMode = modeNormal;
        update();
    }
    QWidget::leaveEvent(e);
}

void TQuorOfficeZoom::DrawFrame(QPainter &p, const QPixmap &s, int frames, TBtnMode mode, int x, int y)
{
    if (s.isNull()) return;
    // The mode serves as the frame number, so the values of TBtnMode must follow the order of
    // frames in the strip.
    const int w = s.width() / frames;
    p.drawPixmap(x, y, masked(s.copy(int(mode) * w, 0, w, s.height())));
}

void TQuorOfficeZoom::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width(), H = height(), s = ButtonSize();
    if (!FBackground.isNull()) p.drawPixmap(rect(), FBackground);
    DrawFrame(p, FButtonLeftGlyph, 4, FLeftMode, 0, 0);
    DrawFrame(p, FButtonRightGlyph, 4, FRightMode, W - s, 0);
    const int L = TrackLeft();
    p.setPen(Qt::black);
    p.drawLine(L, H / 2 - 1, W - L, H / 2 - 1);
    p.setPen(palette().color(QPalette::Button));
    p.drawLine(L, H / 2, W - L, H / 2);
    // A position beyond 10..500 draws the indicator at the end of the track.
    const int x = std::clamp(IndicatorX(), L, std::max(L, W - L));
    // x is the indicator's centre, so the frame starts half its width further left. Drawn last, it
    // lies over the track lines.
    DrawFrame(p, FIndicatorGlyph, 4, FIndicatorMode, x - HalfIndicator(), 0);
}
