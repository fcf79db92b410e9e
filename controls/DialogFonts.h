#pragma once

#include <QFont>
#include <QString>

// The fonts every dialog takes: DialogFont for text, DialogHeadingFont for
// headings. The height is in 96-dpi pixels, negative as a character height.
extern QString DialogFontName;
extern int DialogFontHeight;

// Takes the system's general font ("Tahoma" and -11 when none is known).
void InitDialogFonts();
QFont DialogFont();
// 12 points bold; not bold for "Segoe UI".
QFont DialogHeadingFont();
