/*
 * Draws the small pictures for the gradient and shadow galleries and holds the tables their
 * entries are built from. A key from kPresetKeypad goes through PresetGradientAngle to get the
 * angle that GradientPresetIcon expects. Both icon functions paint on a transparent 36 by 36
 * pixmap and outline the box last, so the fill cannot cover the grey frame.
 */
#include "designer/BoxPresetPictures.h"

#include "output/Canvas.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace
{
constexpr quint32 kBlue = 0xBD814F; // #4F81BD
} // namespace

const int kPresetKeypad[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};

const TBorderWidthDef kBorderWidths[9] = {
    {"BoxBorder1f4pt", "1/4 pt", 0.8819444f},     {"BoxBorder1f2pt", "1/2 pt", 1.7638888f},
    {"BoxBorder3f4pt", "3/4 pt", 2.6458333f},     {"BoxBorder1pt", "1 pt", 3.5277777f},
    {"BoxBorder1p1f2pt", "1 1/2 pt", 5.2916665f}, {"BoxBorder2p1f4pt", "2 1/4 pt", 7.9375f},
    {"BoxBorder3pt", "3 pt", 10.583333f},         {"BoxBorder4p1f2pt", "4 1/2pt", 15.875f},
    {"BoxBorder6pt", "6 pt", 21.166666f}};

int PresetGradientAngle(int key)
{
    switch (key) {
    case 7: return -45;
    case 9: return 45;
    case 4: return -90;
    case 6: return 90;
    case 1: return -135;
    case 2: return 180;
    case 3: return 135;
    default: return 0;
    }
}

QIcon GradientPresetIcon(quint32 to, int angle, bool placeholder)
{
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRectF box(3, 3, 30, 30);
    if (placeholder) {
        p.fillRect(box, zolt::ToQColor(kBlue));
    } else {
        const double a = angle * M_PI / 180.0;
        const QPointF c = box.center();
        // 0 degrees: the first colour at the top edge, turning clockwise.
        const QPointF d(std::sin(a) * 15, -std::cos(a) * 15);
        // The ends lie 15 pixels from the centre, half the box's side, so at 0, 90 or 180 degrees
        // the fade runs from edge to edge. At 45 degrees the corners lie about 21 pixels out and
        // keep the plain end colours.
        QLinearGradient g(c - d, c + d);
        g.setColorAt(0, zolt::ToQColor(kBlue));
        g.setColorAt(1, zolt::ToQColor(to));
        p.fillRect(box, g);
    }
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box);
    return QIcon(pm);
}

QIcon ShadowPresetIcon(int x, int y, bool soft)
{
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(8, 8, 20, 20);
    // Two steps shift the shadow by 5 pixels; with the soft rim of 3 that just fills the margin of
    // 8.
    const QRectF shadow = box.translated(x * 2.5, y * 2.5);
    if (soft) {
        // The four layers overlap: the rim gets one of them, the middle all four, which adds up to
        // about 39 percent black.
        for (int k = 3; k >= 0; --k) p.fillRect(shadow.adjusted(-k, -k, k, k), QColor(0, 0, 0, 30));
    } else {
        p.fillRect(shadow, QColor(0, 0, 0, 128));
    }
    p.fillRect(box, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(box);
    return QIcon(pm);
}

void CloseParentMenus(QObject *o)
{
    // Follows QObject parents, so a submenu is found only when it is a child of the menu above it.
    for (QObject *p = o; p; p = p->parent())
        if (auto *m = qobject_cast<QMenu *>(p)) m->close();
}
