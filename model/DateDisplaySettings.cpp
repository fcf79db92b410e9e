/*
 * Turns a short date format into the global DateDisplaySettings and answers questions about the
 * user's locale. The format comes from a caller or, through ReadLocaleDateSettings, from the
 * locale; SetDateFormat then derives order, digits, separators and the shown pattern from it. The
 * locale is the system's unless setUserLocale has pinned another. Pinning alone leaves
 * DateDisplaySettings as it was until the settings are read again.
 */
#include "model/DateDisplaySettings.h"

#include "model/Language.h"

#include <QLocale>
#include <charconv>

TDateDisplaySettings DateDisplaySettings;

namespace
{

std::optional<QLocale> &pinnedLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

std::optional<QString> &pinnedYearMax()
{
    static std::optional<QString> value;
    return value;
}

bool isFormatLetter(QChar c)
{
    return c == u'M' || c == u'd' || c == u'y';
}

// Position of the first occurrence counted from 1, 0 when absent.
qsizetype pos(const QString &format, QChar c)
{
    return format.indexOf(c) + 1;
}

std::optional<int> toInt(const QString &text)
{
    // The whole trimmed text must be a number: "2049" is accepted, while "2049x", an empty text or
    // a value too large for int gives std::nullopt.
    const QByteArray t = text.trimmed().toLatin1();
    const char *first = t.constData();
    const char *last = first + t.size();
    int n = 0;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
    return n;
}

// Qt's formats put literal text in single quotes ("''" is a quote); the
// derivation below wants the literal characters themselves.
QString withoutQuotes(const QString &format)
{
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A doubled quote yields one quote character and a single one is dropped, so "d'.'M"
        // becomes "d.M".
        if (format[i] != u'\'')
            out += format[i];
        else if (i + 1 < format.size() && format[i + 1] == u'\'')
            out += format[++i];
    }
    return out;
}

} // namespace

void SetDateFormat(const QString &format)
{
    TDateDisplaySettings &s = DateDisplaySettings;
    // format may be this very field (see RefreshDateDisplaySettings), so Setting must not be
    // altered while the format is being parsed.
    s.Setting = format;

    const qsizetype m = pos(format, u'M'), d = pos(format, u'd'), y = pos(format, u'y');
    // For "dd.MM.yyyy" the positions are d 1, M 4 and y 7, which gives DMY.
    if (m < d && m < y)
        s.order = d < y ? MDY : MYD;
    else if (d < m && d < y)
        s.order = m < y ? DMY : DYM;
    else
        s.order = m < d ? YMD : YDM;

    // The longest run is tested first, because "MMMM" also contains "MMM" and "MM".
    s.MonthDigits = format.contains(u"MMMM")  ? 4
                    : format.contains(u"MMM") ? 3
                    : format.contains(u"MM")  ? 2
                                              : 1;
    s.Day2digits = format.contains(u"dd");

    // Letters, separator, letters, separator, letters, suffix.
    qsizetype i = 0;
    const qsizetype n = format.size();
    auto skipLetters = [&] {
        while (i < n && isFormatLetter(format[i]))
            ++i;
    };
    auto takeOthers = [&] {
        const qsizetype start = i;
        while (i < n && !isFormatLetter(format[i]))
            ++i;
        return format.mid(start, i - start);
    };
    skipLetters();
    // "yyyy. MM. dd." gives ". " for both separators and "." as the suffix. In "ddMMyyyy" the
    // first skip takes all the letters, and everything after it is empty.
    s.Seperator1 = takeOthers();
    skipLetters();
    s.Seperator2 = takeOthers();
    skipLetters();
    s.Suffix = format.mid(i);

    // Without separators only two-digit day and month stay readable.
    const bool fixedWidth = s.MonthDigits == 2 && s.Day2digits;
    // "dMyyyy" thus gets "." twice, while "ddMMyyyy" stays without separators.
    if (s.Seperator1.isEmpty() && !fixedWidth) s.Seperator1 = QStringLiteral(".");
    if (s.Seperator2.isEmpty() && !fixedWidth) s.Seperator2 = QStringLiteral(".");

    const QString day = GetText(8097).repeated(s.Day2digits ? 2 : 1);
    const QString month = GetText(8098).repeated(s.MonthDigits);
    // The year is shown with four letters even when the format has "yy".
    const QString year = GetText(8099).repeated(4);
    QString a, b, c;
    switch (s.order) {
    case DMY:
        a = day, b = month, c = year;
        break;
    case DYM:
        a = day, b = year, c = month;
        break;
    case MDY:
        a = month, b = day, c = year;
        break;
    case MYD:
        a = month, b = year, c = day;
        break;
    case YMD:
        a = year, b = month, c = day;
        break;
    case YDM:
        a = year, b = day, c = month;
        break;
    }
    s.Show = a + s.Seperator1 + b + s.Seperator2 + c + s.Suffix;
}

void ReadLocaleDateSettings()
{
    DateDisplaySettings.YearConvert = true;
    DateDisplaySettings.YearConvertMax = 2029;
    if (const auto text = zolt::userTwoDigitYearMax())
        if (const auto max = toInt(*text)) DateDisplaySettings.YearConvertMax = *max;
    // SetDateFormat takes every character that is not M, d or y as separator text, so quotes would
    // otherwise end up in the separators.
    QString format = withoutQuotes(zolt::userLocale().dateFormat(QLocale::ShortFormat));
    if (format.isEmpty()) format = QStringLiteral("d.M.yyyy");
    SetDateFormat(format);
}

void RefreshDateDisplaySettings()
{
    // Show is built from GetText and must be rebuilt in the new language. SetDateFormat fills
    // Setting, so the locale is asked here only while no format is stored.
    if (!DateDisplaySettings.Setting.isEmpty())
        SetDateFormat(DateDisplaySettings.Setting);
    else
        ReadLocaleDateSettings();
}

QString CurrencySymbol()
{
    const QString symbol = zolt::userLocale().currencySymbol(QLocale::CurrencySymbol);
    return symbol.isEmpty() ? QStringLiteral("$") : symbol;
}

int CurrencyDecimals()
{
    // Qt has no call for the currency's decimals, but formats amounts with them.
    const QLocale locale = zolt::userLocale();
    const QString amount = locale.toCurrencyString(0.0);
    const QString point = locale.decimalPoint();
    // The currency symbol may itself contain the decimal point: in "Rs. 0.00" the first point has
    // no digit behind it, and the second gives 2. An amount without a point, such as "¥0", gives
    // 0.
    for (qsizetype at = amount.indexOf(point); at >= 0; at = amount.indexOf(point, at + 1)) {
        qsizetype i = at + point.size();
        int digits = 0;
        while (i < amount.size() && amount[i].isDigit())
            ++i, ++digits;
        if (digits > 0) return digits;
    }
    return 0;
}

namespace zolt
{

QLocale userLocale()
{
    return pinnedLocale().value_or(QLocale::system());
}

std::optional<QString> userTwoDigitYearMax()
{
    return pinnedYearMax();
}

void setUserLocale(const std::optional<QLocale> &locale,
                   const std::optional<QString> &twoDigitYearMax)
{
    // Both pins are replaced together, so passing only a locale clears a pinned year window.
    pinnedLocale() = locale;
    pinnedYearMax() = twoDigitYearMax;
}

} // namespace zolt
