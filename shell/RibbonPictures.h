#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// Pictures the main window paints at run time.

// The font colour button's 16 x 16 image: the button's own picture with a bar
// in the colour across rows 12 to 15. No colour gives a black bar; white is
// drawn as a white that stays visible where white pixels are keyed out.
QImage FontColorButtonImage(const QImage &normal, quint32 color);

// The welcome animation: a family tree growing generation by generation,
// with the caption of the menu command it points to beneath it.
constexpr int WelcomeFrameCount = 8;
QImage WelcomeAnimationFrame(int frame, const QString &caption);

// The portable-mode notice as rich text with its last two words a link.
QString MobileModeHtml(const QString &text);

struct TFrameStylePreset;
// A box gallery picture painted from its preset.
QIcon BoxPresetIcon(const TFrameStylePreset &preset);
