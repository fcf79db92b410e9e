/*
 * Shows a palette as a grid of colour cells and reports which one the mouse is over and which is
 * chosen. SwatchRect and SwatchAt are the two directions of one layout, so a change to the 17 by
 * 13 pitch or to the gap under the first row must be made in both. Mouse events go through Track,
 * which keeps FHotItem; presses and releases reach it by way of Choose, which reports the colour.
 */
#include "controls/QuorColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace
{
// RGB as written (red first) to the value with red in the low byte.
constexpr quint32 rgbHex(quint32 hex)
{
    // 0x1F497D becomes 0x7D491F; green stays where it is.
    return ((hex >> 16) & 0xFF) | (hex & 0xFF00) | ((hex & 0xFF) << 16);
}

const quint32 kDesign[60] = {
    0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646,
    0xF2F2F2, 0x7F7F7F, 0xDDD9C3, 0xC6D9F0, 0xDBE5F1, 0xF2DCDB, 0xDBF1DD, 0xE5E0EC, 0xDBEEF3, 0xFDEADA,
    0xD8D8D8, 0x595959, 0xC4BD97, 0x8DB3E2, 0xB8CCE4, 0xE5B9B7, 0xD7E3BC, 0xCCC1D9, 0xB7DDE8, 0xFBD5B5,
    0xBFBFBF, 0x3F3F3F, 0x938953, 0x548DD4, 0x95B3D7, 0xD99694, 0xC3D69B, 0xB2A2C7, 0x92CDDC, 0xFAC08F,
    0xA5A5A5, 0x262626, 0x494429, 0x17365D, 0x366092, 0x953734, 0x76923C, 0x5F497A, 0x31859B, 0xE36C09,
    0x7F7F7F, 0x0C0C0C, 0x1D1B10, 0x0F243E, 0x244061, 0x632423, 0x4F6128, 0x3F3151, 0x205867, 0x974806};
const quint32 kStandard[10] = {0xC00000, 0xFF0000, 0xFFC000, 0xFFFF00, 0x92D050,
                               0x00B050, 0x00B0F0, 0x0070C0, 0x002060, 0x7030A0};
const QColor kHotOuter(242, 148, 54), kHotInner(255, 226, 148);
const QColor kSelectedOuter(239, 72, 16), kSelectedInner(255, 226, 148);
} // namespace

QColor SwatchColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TQuorColorSwatches::TQuorColorSwatches(QWidget *parent) : QWidget(parent)
{
    resize(170, 87);
    setMouseTracking(true);
}

void TQuorColorSwatches::SetSwatchesPerRow(int n)
{
    FSwatchesPerRow = qMax(1, n);
    update();
}

void TQuorColorSwatches::SetFirstRowSeperate(bool on)
{
    FFirstRowSeperate = on;
    update();
}

void TQuorColorSwatches::SetColor(quint32 color)
{
    if (FColor == color) return;
    FColor = color;
    update();
}

void TQuorColorSwatches::SetColorPalette(TColorPalette palette)
{
    if (palette == FColorPalette) return;
    FColorPalette = palette;
    FSwatches.clear();
    if (palette == cpDesign)
        for (quint32 c : kDesign) FSwatches.append(rgbHex(c));
    else if (palette == cpStandard)
        for (quint32 c : kStandard) FSwatches.append(rgbHex(c));
    update();
}

QRect TQuorColorSwatches::SwatchRect(int i) const
{
    const int r = i / FSwatchesPerRow;
    const int k = i % FSwatchesPerRow;
    // Cells are 14 pixels high at a pitch of 13, so neighbouring rows share a line. Row 1 starts
    // at 16, or at 19 when the first row stands apart.
    const int t = 13 * r + (r > 0 && FFirstRowSeperate ? 6 : 3);
    return QRect(QPoint(17 * k + 3, t), QPoint(17 * k + 16, t + 13));
}

int TQuorColorSwatches::SwatchAt(const QPoint &p) const
{
    int x = p.x();
    int y = p.y();
    if (x < 0 || y < 0 || x >= 17 * FSwatchesPerRow + 3 || y >= height()) return -1;
    // Takes the gap out again so that one division serves all rows. With ten cells in a row and
    // the gap on, (25, 30) gives y 27, column 24 / 17 = 1, row 24 / 13 = 1 and index 11, whose
    // cell covers x 20 to 33 and y 19 to 32.
    if (y > 16 && FFirstRowSeperate) y -= 3;
    const int col = (x - 1) / 17;
    const int row = (y - 3) / 13;
    if (col >= FSwatchesPerRow) return -1;
    const int i = row * FSwatchesPerRow + col;
    return i < FSwatches.size() ? i : -1;
}

void TQuorColorSwatches::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int rows = (int(FSwatches.size()) + FSwatchesPerRow - 1) / FSwatchesPerRow;
    for (int i = 0; i < FSwatches.size(); ++i) {
        const QRect r = SwatchRect(i);
        const int row = i / FSwatchesPerRow;
        const QColor c = SwatchColor(FSwatches[i]);
        const bool hot = i == FHotItem;
        // Compared by value, so equal cells are all marked: 0x7F7F7F stands twice in kDesign.
        const bool selected = !hot && FSwatches[i] == FColor;
        if (hot || selected) {
            p.fillRect(r, c);
            p.setPen(hot ? kHotOuter : kSelectedOuter);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(hot ? kHotInner : kSelectedInner);
            p.drawRect(r.adjusted(1, 1, -2, -2));
            continue;
        }
        p.fillRect(r, c);
        p.setPen(QColor(192, 192, 192));
        if (FFirstRowSeperate && row == 0) {
            p.drawRect(r.adjusted(0, 0, -1, -1));
            continue;
        }
        // Touching rows get side lines only and read as one strip, which the first and last of
        // them close at top and bottom.
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.topRight(), r.bottomRight());
        if (row == rows - 1) p.drawLine(r.bottomLeft(), r.bottomRight());
        if (row == 0 || (row == 1 && FFirstRowSeperate)) p.drawLine(r.topLeft(), r.topRight());
    }
}

void TQuorColorSwatches::Track(const QPoint &pos)
{
    const int hot = SwatchAt(pos);
    // Moves within one cell stop here, so Hover goes out only when the cell changes.
    if (hot == FHotItem) return;
    FHotItem = hot;
    update();
    emit Hover(this, hot >= 0 ? FSwatches[hot] : NoColor);
}

void TQuorColorSwatches::mouseMoveEvent(QMouseEvent *event)
{
    Track(event->position().toPoint());
}

void TQuorColorSwatches::leaveEvent(QEvent *)
{
    Track(QPoint(-1, -1));
}

void TQuorColorSwatches::Choose(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    // Needed even when the mouse has not moved, as Choose itself clears the hot item at its end.
    Track(event->position().toPoint());
    if (FHotItem < 0) return;
    FColor = FSwatches[FHotItem];
    emit SelectColor(this, FColor);
    // A hot cell is not drawn as selected, so clearing this lets the selected frame appear.
    FHotItem = -1;
    update();
}

void TQuorColorSwatches::mousePressEvent(QMouseEvent *event)
{
    Choose(event);
}

void TQuorColorSwatches::mouseReleaseEvent(QMouseEvent *event)
{
    Choose(event);
}
