/*
 * Picks up the system's general font once a GUI application exists and keeps its name and pixel
 * height in two globals, from which the dialog fonts are built anew at each call.
 */
#include "controls/DialogFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

QString DialogFontName = QStringLiteral("Tahoma");
int DialogFontHeight = -11;

void InitDialogFonts()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (system.family().isEmpty()) return;
    DialogFontName = system.family();
    // 10 points give 13.33 pixels, kept as -13, which DialogFont turns back into 9.75 points.
    if (system.pointSizeF() > 0)
        DialogFontHeight = -int(std::lround(system.pointSizeF() * 96.0 / 72.0));
    else if (system.pixelSize() > 0)
        DialogFontHeight = -system.pixelSize();
}

QFont DialogFont()
{
    QFont f(DialogFontName);
    f.setPointSizeF(std::abs(DialogFontHeight) * 72.0 / 96.0);
    return f;
}

QFont DialogHeadingFont()
{
    QFont f(DialogFontName);
    f.setPointSize(12);
    f.setBold(DialogFontName != u"Segoe UI");
    return f;
}
