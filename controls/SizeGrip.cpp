/*
 * Holds a square resize grip in its parent's bottom-right corner by filtering the parent's events,
 * and paints it to suit the parent's background. The constructor and each later resize or layout
 * request of the parent lead to DoAlign, which moves the grip and raises it above its siblings.
 */
#include "controls/SizeGrip.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TSizeGrip::TSizeGrip(QWidget *parent) : QSizeGrip(parent)
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setFixedSize(extent, extent);
    if (parent) parent->installEventFilter(this);
    DoAlign();
}

void TSizeGrip::DoAlign()
{
    if (QWidget *p = parentWidget()) {
        move(p->width() - width(), p->height() - height());
        raise();
    }
}

bool TSizeGrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        DoAlign();
    return QSizeGrip::eventFilter(watched, event);
}

void TSizeGrip::paintEvent(QPaintEvent *event)
{
    const QWidget *p = parentWidget();
    const QColor back = p ? p->palette().color(p->backgroundRole()) : QColor();
    if (!p || back == p->palette().color(QPalette::Button)) {
        QSizeGrip::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const int n = std::min(width(), height());
    const int q = n / 4, s = q / 2, h = n / 16;
    const int right = width() - 1, bottom = height() - 1;
    const QColor shadow(back.red() / 2, back.green() / 2, back.blue() / 2);
    // A line at position i runs from (right - i, bottom) to (right, bottom - i).
    const auto line = [&](int i, const QColor &c) {
        painter.setPen(c);
        painter.drawLine(right - i, bottom, right, bottom - i);
    };
    // For a 16 pixel grip q is 4, s is 2 and h is 1: the first ridge is white at 5 with shadow at
    // 4 and 3, the next ones lie 4 and 8 further in. Below 16 pixels h is 0 and the white lines
    // drop out.
    for (int k = 1; k <= 3; ++k) {
        for (int j = 1; j <= h; ++j) line(q * k + 2 - j, Qt::white);
        for (int j = 1; j <= s; ++j) line(q * k + 2 - h - j, shadow);
    }
}
