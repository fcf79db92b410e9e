#pragma once

// What the ribbon's box design menus and the conditional frame dialog share: the
// keypad order of the gradient and shadow galleries, the border widths and the
// pictures of their entries.

#include <QIcon>

class QObject;

// The galleries' keys in keypad order: 7 8 9 / 4 5 6 / 1 2 3.
extern const int kPresetKeypad[9];

// The angle of a gradient key, clockwise from up: 7 gives -45, 9 gives 45, 2 gives 180;
// 5 and 8 give 0.
int PresetGradientAngle(int key);

struct TBorderWidthDef {
    const char *name;    // the command
    const char *caption; // in points
    float width;         // tenths of a millimetre: points x 25.4 / 72 x 10, single precision
};
extern const TBorderWidthDef kBorderWidths[9];

// A gradient cell: #4F81BD fading to `to` (a colour as 0xBBGGRR) at the angle; the
// placeholder is plain #4F81BD.
QIcon GradientPresetIcon(quint32 to, int angle, bool placeholder);
// A shadow cell: a white box with a black shadow offset by x and y (in 2.5-pixel steps).
QIcon ShadowPresetIcon(int x, int y, bool soft);

// Closes the menu an object sits in and every menu above it.
void CloseParentMenus(QObject *o);
