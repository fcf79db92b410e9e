#pragma once

// A small zoom control for status bars: a minus button, a slider whose centre
// stands for 100 % (the left half 10 to 100 %, the right half 100 to 500 %) and
// a plus button. Glyphs are strips of four frames (normal, disabled, hot,
// pressed); magenta is transparent.

#include <QPixmap>
#include <QWidget>

#include <functional>

class TQuorOfficeZoom : public QWidget
{
    Q_OBJECT
public:
    enum TBtnMode { modeNormal, modeDisabled, modeHot, modePressed };

    explicit TQuorOfficeZoom(QWidget *parent = nullptr);

    int Position() const { return FPosition; }
    // Fires OnPositionChanged when the value differs; no range check.
    void SetPosition(int value);
    void SetBackground(const QPixmap &picture);
    void SetButtonLeftGlyph(const QPixmap &strip);
    void SetButtonRightGlyph(const QPixmap &strip);
    void SetIndicatorGlyph(const QPixmap &strip);
    // Strips drawn by the program: 18 x 18 button frames, 11 x 18 indicator frames,
    // and an empty background.
    void UseDefaultGlyphs();

    std::function<void(TQuorOfficeZoom *sender)> OnPositionChanged;

    // Geometry, public for the tests: button size, half an indicator frame, the
    // left end of the track and its centre.
    int ButtonSize() const;
    int HalfIndicator() const;
    int TrackLeft() const;
    int TrackCentre() const { return width() / 2; }
    int IndicatorX() const;
    int PositionFromX(int x) const;
    TBtnMode LeftMode() const { return FLeftMode; }
    TBtnMode RightMode() const { return FRightMode; }
    TBtnMode IndicatorMode() const { return FIndicatorMode; }

    QSize sizeHint() const override { return {147, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void UpdateModes(const QPoint &pos, bool inside, bool leftHeld);
    void DrawFrame(QPainter &p, const QPixmap &strip, int frames, TBtnMode mode, int x, int y);

    int FPosition = 100;
    QPixmap FBackground;
    QPixmap FIndicatorGlyph;
    QPixmap FButtonLeftGlyph;
    QPixmap FButtonRightGlyph;
    TBtnMode FLeftMode = modeNormal;
    TBtnMode FRightMode = modeNormal;
    TBtnMode FIndicatorMode = modeNormal;
};
