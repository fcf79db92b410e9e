#pragma once

#include <QColor>
#include <QString>

class QPalette;

// Texts on a selected row stay readable: every colour a row draws with keeps a
// contrast of at least 4.5:1 against the selection colour.
inline constexpr double MinimumTextContrast = 4.5;

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor &a, const QColor &b);

// ink itself when it is readable on background; else ink blended towards white
// or black (whichever reads better) just far enough.
QColor ReadableOn(const QColor &ink, const QColor &background, double minimum = MinimumTextContrast);

// Mini-HTML of a row drawn on background: its default colour becomes ink and
// each colour the HTML names itself (font color, style color) is made
// readable on background.
QString HtmlReadableOn(const QString &html, const QColor &ink, const QColor &background);

// Darkens (or lightens) the palette's selection colour until its selected
// text reads at 4.5:1, in every colour group.
void MakeSelectionReadable(QPalette &palette);
