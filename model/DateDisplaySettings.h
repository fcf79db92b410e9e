#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QLocale;

// Order of day, month and year in shown and typed dates.
enum TDateOrder : quint8 { DMY, DYM, MDY, MYD, YMD, YDM };

// How dates are shown and typed: derived from a short date format such as
// "dd.MM.yyyy" or "M/d/yyyy".
struct TDateDisplaySettings {
    TDateOrder order = DMY;
    int MonthDigits = 2; // 1 "M", 2 "MM", 3 "MMM" (abbreviated name), 4 "MMMM" (full name)
    bool Day2digits = true;
    QString Seperator1;        // between the first and the second part
    QString Seperator2;        // between the second and the third part
    QString Suffix;            // behind the third part
    bool YearConvert = true;   // two-digit years typed by the user are widened
    int YearConvertMax = 2029; // the latest year a two-digit year may become
    QString Setting;           // the short date format the fields come from
    QString Show;              // the pattern shown to users, in the current language's letters
};

extern TDateDisplaySettings DateDisplaySettings;

// Derives every field but YearConvert and YearConvertMax from a short date format.
void SetDateFormat(const QString &format);
// The two-digit-year window and the short date format of the user's locale.
void ReadLocaleDateSettings();
// After a language change: the stored format again when there is one, else the locale's.
void RefreshDateDisplaySettings();

// The locale's currency symbol, "$" when it has none.
QString CurrencySymbol();
// The number of decimals of the locale's currency.
int CurrencyDecimals();

namespace zolt
{

// The user's regional settings: QLocale::system() unless pinned. Linux has no
// system-wide two-digit-year window, so the window is whatever was pinned (a
// text, read as an integer when it is one) and otherwise absent.
QLocale userLocale();
std::optional<QString> userTwoDigitYearMax();
// Pins the regional settings (tests); std::nullopt returns to the system's.
void setUserLocale(const std::optional<QLocale> &locale,
                   const std::optional<QString> &twoDigitYearMax = std::nullopt);

} // namespace zolt
