/*
 * Draws eight dots in a ring and moves the strongest one on by one place every 100 ms while the
 * timer runs. Start and Stop switch timer and visibility together, so the ring shows while it
 * turns.
 */
#include "records/BusyAnimation.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace
{
constexpr int kDots = 8;
}

TBusyAnimation::TBusyAnimation(QWidget *parent) : QWidget(parent), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("BusyAnimation"));
    setFixedSize(sizeHint());
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FFrame = (FFrame + 1) % kDots;
        update();
    });
    hide();
}

void TBusyAnimation::Start()
{
    FFrame = 0;
    FTimer->start();
    show();
}

void TBusyAnimation::Stop()
{
    FTimer->stop();
    hide();
}

bool TBusyAnimation::Running() const { return FTimer->isActive(); }

void TBusyAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double radius = qMin(width(), height()) / 2.0 - 4;
    QColor colour = palette().color(QPalette::Highlight);
    for (int i = 0; i < kDots; ++i) {
        // The newest dot is strongest; the trail fades behind it.
        const int age = (FFrame - i + kDots) % kDots;
        // With FFrame 2, dot 2 has age 0 and alpha 1.0, dot 1 has 0.875 and dot 3, at age 7, has
        // 0.125.
        colour.setAlphaF(1.0 - age / double(kDots));
        p.setBrush(colour);
        // The quarter turn taken off puts dot 0 at the top.
        const double angle = 2 * M_PI * i / kDots - M_PI / 2;
        p.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * radius, 3.0, 3.0);
    }
}
