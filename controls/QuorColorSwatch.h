#pragma once

#include <QList>
#include <QWidget>

enum TColorPalette { cpDesign, cpStandard, cpUser };

// A grid of small colour squares; a click chooses a colour. Colours are
// 32-bit values with red in the low byte; 0x1FFFFFFF is no colour.
class TQuorColorSwatches : public QWidget
{
    Q_OBJECT
public:
    explicit TQuorColorSwatches(QWidget *parent = nullptr);

    static constexpr quint32 NoColor = 0x1FFFFFFF;

    QList<quint32> &Swatches() { return FSwatches; }
    int SwatchesPerRow() const { return FSwatchesPerRow; }
    void SetSwatchesPerRow(int n);
    bool FirstRowSeperate() const { return FFirstRowSeperate; }
    void SetFirstRowSeperate(bool on);
    quint32 Color() const { return FColor; }
    void SetColor(quint32 color);
    int HotItem() const { return FHotItem; }
    TColorPalette ColorPalette() const { return FColorPalette; }
    void SetColorPalette(TColorPalette palette);

    // The swatch under a point, -1 for none.
    int SwatchAt(const QPoint &p) const;
    QRect SwatchRect(int index) const;

signals:
    void Hover(TQuorColorSwatches *sender, quint32 color);
    void SelectColor(TQuorColorSwatches *sender, quint32 color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void Track(const QPoint &p);
    void Choose(QMouseEvent *event);

    QList<quint32> FSwatches;
    int FSwatchesPerRow = 10;
    bool FFirstRowSeperate = false;
    int FHotItem = -1;
    quint32 FColor = NoColor;
    TColorPalette FColorPalette = cpUser;
};

// A colour value as a QColor.
QColor SwatchColor(quint32 color);
