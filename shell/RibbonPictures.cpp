/*
 * Paints small pictures into fresh transparent 32-bit images and turns a notice into a line of
 * rich text. The functions share no state and do not call each other, so each can be changed
 * alone.
 */
#include "shell/RibbonPictures.h"

#include <QPainter>
#include <QStringList>

QImage FontColorButtonImage(const QImage &normal, quint32 color)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (!normal.isNull()) p.drawImage(QRect(0, 0, 16, 16), normal);
    QColor bar;
    // The no-colour value is tested first because its low 24 bits are all set too and would
    // otherwise count as white. Other values hold red in the lowest byte: 0x0000FF gives
    // QColor(255, 0, 0).
    if (color == 0x1FFFFFFF) bar = Qt::black;
    else if ((color & 0xFFFFFF) == 0xFFFFFF) bar = QColor(254, 255, 255);
    else bar = QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    p.fillRect(QRect(0, 12, 16, 4), bar);
    return img;
}

QImage WelcomeAnimationFrame(int frame, const QString &caption)
{
    // The double remainder brings negative numbers into 0 to 7 as well: -1 stays -1 after the
    // first remainder, then becomes 7, while 8 gives 0.
    frame = ((frame % WelcomeFrameCount) + WelcomeFrameCount) % WelcomeFrameCount;
    QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Generation 0 at the bottom; each frame adds a generation, the last ones hold the full tree.
    const int generations = qMin(frame + 1, 4);
    const QColor male(0x72, 0x9F, 0xCF), female(0xEF, 0x29, 0x29), line(0x55, 0x57, 0x53);
    const int rowY[4] = {78, 54, 30, 6};
    const int boxH = 14;
    for (int g = 0; g < generations; ++g) {
        const int count = 1 << g;
        // Each generation splits the 160 pixels evenly, so the widths are 160, 80, 40 and 20.
        // Boxes are 36 wide except in the fourth row, where 20 - 4 leaves 16.
        const double w = 160.0 / count;
        const double boxW = qMin(36.0, w - 4);
        for (int i = 0; i < count; ++i) {
            const double cx = w * i + w / 2;
            const QRectF box(cx - boxW / 2, rowY[g], boxW, boxH);
            if (g + 1 < generations) {
                // lines up to both parents
                const double pw = 160.0 / (count * 2);
                const double fx = pw * (2 * i) + pw / 2, mx = pw * (2 * i + 1) + pw / 2;
                const double mid = rowY[g] - (rowY[g] - rowY[g + 1] - boxH) / 2.0;
                p.setPen(QPen(line, 1));
                p.drawLine(QPointF(cx, rowY[g]), QPointF(cx, mid));
                p.drawLine(QPointF(fx, mid), QPointF(mx, mid));
                p.drawLine(QPointF(fx, mid), QPointF(fx, rowY[g + 1] + boxH));
                p.drawLine(QPointF(mx, mid), QPointF(mx, rowY[g + 1] + boxH));
            }
            const QColor c = g == 0 ? QColor(0x8A, 0xE2, 0x34) : (i % 2 == 0 ? male : female);
            p.setPen(QPen(c.darker(160), 1));
            p.setBrush(c);
            p.drawRoundedRect(box, 3, 3);
        }
    }
    if (!caption.isEmpty()) {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(QColor(0x20, 0x4A, 0x87));
        p.drawText(QRect(0, 96, 160, 24), Qt::AlignCenter, caption);
    }
    return img;
}

QString MobileModeHtml(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A text of one word becomes a link as a whole, and an empty one gives a link without text.
    const int linked = qMin(2, int(words.size()));
    const QString tail = words.mid(words.size() - linked).join(QLatin1Char(' '));
    words = words.mid(0, words.size() - linked);
    QString html = words.join(QLatin1Char(' ')).toHtmlEscaped();
    if (!html.isEmpty()) html += QLatin1Char(' ');
    return html + QStringLiteral("<a href=\"#\">%1</a>").arg(tail.toHtmlEscaped());
}
