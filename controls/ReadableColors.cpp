/*
 * Shifts colours until they reach a wanted contrast ratio against another colour. The ratio is
 * built from the relative luminance of both colours, a weighted sum of their linearised sRGB
 * channels. Text colours, alone or inside HTML, are blended towards white or black, while for a
 * palette's selection the background is changed and the text stays.
 */
#include "controls/ReadableColors.h"

#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace
{

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor blend(const QColor &from, const QColor &to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so argument order does not matter; white and black give 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor &ink, const QColor &background, double minimum)
{
    if (!ink.isValid() || !background.isValid() || ContrastRatio(ink, background) >= minimum) return ink;
    const QColor white(Qt::white), black(Qt::black);
    const QColor target = ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
    // Steps of 5% keep the result close to ink. #808080 on white has about 3.9:1, step 1 gives
    // about 4.3, and step 2 returns #737373 at about 4.7.
    for (int step = 1; step <= 20; ++step) {
        const QColor c = blend(ink, target, step / 20.0);
        if (ContrastRatio(c, background) >= minimum) return c;
    }
    // Reached only when pure white or black misses minimum too; the better of them gives at least
    // about 4.58, so the default of 4.5 is met earlier.
    return target;
}

QString HtmlReadableOn(const QString &html, const QColor &ink, const QColor &background)
{
    // color="#808080", color=gray, style="color:#808080"
    static const QRegularExpression colour(
        QStringLiteral(R"((\bcolor\s*=\s*"?|\bcolor\s*:\s*)(#[0-9a-fA-F]{3,6}|[a-zA-Z]+))"));
    QString out;
    qsizetype at = 0;
    for (auto it = colour.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QColor own = QColor::fromString(m.captured(2));
        // A word that is no colour leaves at where it was, so the next copy carries it over
        // unchanged.
        if (!own.isValid()) continue;
        out += html.mid(at, m.capturedStart(2) - at);
        out += ReadableOn(own, background).name();
        at = m.capturedEnd(2);
    }
    out += html.mid(at);
    return QStringLiteral("<span style=\"color:%1\">").arg(ReadableOn(ink, background).name()) + out +
           QStringLiteral("</span>");
}

void MakeSelectionReadable(QPalette &palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, QPalette::HighlightedText);
        QColor back = palette.color(group, QPalette::Highlight);
        if (ContrastRatio(text, back) >= MinimumTextContrast) continue;
        // The selection keeps its hue; only its lightness moves away from the text.
        const bool darken = luminance(text) > 0.5;
        // Each step changes the brightness by a factor of 1.05; the cap ends the loop even if the
        // ratio is not reached.
        for (int step = 0; step < 40 && ContrastRatio(text, back) < MinimumTextContrast; ++step)
            back = darken ? back.darker(105) : back.lighter(105);
        palette.setColor(group, QPalette::Highlight, back);
    }
}
