/*
 * Checks how the global DateDisplaySettings is filled, either from a format text or from the
 * user's locale, and how it follows a change of language. A format is broken into the order of
 * day, month and year, the digits, the separators and a suffix, and from these the pattern shown
 * to the user is built. A stored format takes precedence over the locale. Since the settings, the
 * language and the locale are shared by the whole program, the fixture saves the settings and puts
 * them back around each test.
 */
#include "model/DateDisplaySettings.h"

#include "common/EnglishTexts.h"
#include "model/Language.h"

#include <QLocale>
#include <gtest/gtest.h>

class DateDisplaySettingsTest : public ::testing::Test
{
protected:
    // The copy is taken before the test body runs; TearDown also runs after a failed ASSERT, so a
    // failing test does not leave its format to the next one.
    void SetUp() override { m_dates = DateDisplaySettings; }
    void TearDown() override
    {
        DateDisplaySettings = m_dates;
        // An empty value removes the locale a test has set.
        zolt::setUserLocale(std::nullopt);
    }

private:
    TDateDisplaySettings m_dates;
    // Present only for what its constructor and destructor do; no test refers to it.
    zolt::test::EnglishTexts english;
};

TEST_F(DateDisplaySettingsTest, FormatsGiveOrderPartsAndPattern)
{
    // Day2digits and MonthDigits follow the number of letters: "d" gives false and "dd" true, and
    // MonthDigits is 1 to 4 for "M" to "MMMM". "dMyyyy" gets points as separators, while
    // "ddMMyyyy" with its fixed widths keeps none. In "MM/yyyy" there is no day letter, so the day
    // goes first, the found "/" becomes the first separator and the second falls back to ".".
    struct Case {
        const char *format;
        TDateOrder order;
        int monthDigits;
        bool day2;
        const char *sep1, *sep2, *suffix, *show; // UTF-8
    } cases[] = {
        {"dd.MM.yyyy", DMY, 2, true, ".", ".", "", "DD.MM.YYYY"},
        {"M/d/yyyy", MDY, 1, false, "/", "/", "", "M/D/YYYY"},
        {"yyyy-MM-dd", YMD, 2, true, "-", "-", "", "YYYY-MM-DD"},
        {"dd MMMM yyyy", DMY, 4, true, " ", " ", "", "DD MMMM YYYY"},
        {"d. MMM yyyy", DMY, 3, false, ". ", " ", "", "D. MMM YYYY"},
        {"ddMMyyyy", DMY, 2, true, "", "", "", "DDMMYYYY"}, // readable without separators
        {"dMyyyy", DMY, 1, false, ".", ".", "", "D.M.YYYY"},
        {"yyyy/dd/MM", YDM, 2, true, "/", "/", "", "YYYY/DD/MM"},
        {"MM/yyyy/dd", MYD, 2, true, "/", "/", "", "MM/YYYY/DD"},
        {"dd-yyyy-MM", DYM, 2, true, "-", "-", "", "DD-YYYY-MM"},
        {"dd.MM.yyyy г.", DMY, 2, true, ".", ".", " г.", "DD.MM.YYYY г."},
        {"yy.M.d", YMD, 1, false, ".", ".", "", "YYYY.M.D"},
        // Absent letters count as position 0, which puts them first.
        {"MM/yyyy", DMY, 2, false, "/", ".", "", "D/MM.YYYY"},
    };
    for (const Case &c : cases) {
        SetDateFormat(QString::fromUtf8(c.format));
        // A reference, so the checks read the global as SetDateFormat has just left it.
        const TDateDisplaySettings &s = DateDisplaySettings;
        SCOPED_TRACE(c.format);
        EXPECT_EQ(s.Setting, QString::fromUtf8(c.format));
        EXPECT_EQ(s.order, c.order);
        EXPECT_EQ(s.MonthDigits, c.monthDigits);
        EXPECT_EQ(s.Day2digits, c.day2);
        EXPECT_EQ(s.Seperator1, QString::fromUtf8(c.sep1));
        EXPECT_EQ(s.Seperator2, QString::fromUtf8(c.sep2));
        EXPECT_EQ(s.Suffix, QString::fromUtf8(c.suffix));
        EXPECT_EQ(s.Show, QString::fromUtf8(c.show));
    }
}

TEST_F(DateDisplaySettingsTest, PatternUsesTheLettersOfTheLanguage)
{
    // The language is switched before SetDateFormat, as the pattern takes its letters at that
    // moment: T for day and J for year in German.
    CurrentLanguage = lngGERMAN;
    SetDateFormat(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(DateDisplaySettings.Show, u"TT.MM.JJJJ");
    // The language switch re-derives the stored format in the new letters.
    LoadLanguageFile(lngENGLISH, QString());
    // Setting keeps the neutral letters of the format text; only Show is translated.
    EXPECT_EQ(DateDisplaySettings.Setting, u"dd.MM.yyyy");
    EXPECT_EQ(DateDisplaySettings.Show, u"DD.MM.YYYY");
}

TEST_F(DateDisplaySettingsTest, LocaleGivesOrderAndWindow)
{
    struct Case {
        const char *locale;
        TDateOrder order;
        int monthDigits;
        bool day2;
        const char *sep, *show;
    } cases[] = {
        {"en_US", MDY, 1, false, "/", "M/D/YYYY"},
        {"de_DE", DMY, 2, true, ".", "DD.MM.YYYY"},
        {"ja_JP", YMD, 2, true, "/", "YYYY/MM/DD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        // Both values are set to something other than the expected result, so the checks at the
        // end prove that ReadLocaleDateSettings writes them. The second and third rounds would
        // otherwise pass on what the first one left.
        DateDisplaySettings.YearConvert = false;
        DateDisplaySettings.YearConvertMax = 1999;
        zolt::setUserLocale(QLocale(QLatin1String(c.locale)));
        ReadLocaleDateSettings();
        const TDateDisplaySettings &s = DateDisplaySettings;
        EXPECT_EQ(s.order, c.order);
        EXPECT_EQ(s.MonthDigits, c.monthDigits);
        EXPECT_EQ(s.Day2digits, c.day2);
        EXPECT_EQ(s.Seperator1, QLatin1String(c.sep));
        EXPECT_EQ(s.Seperator2, QLatin1String(c.sep));
        EXPECT_EQ(s.Show, QLatin1String(c.show));
        EXPECT_TRUE(s.YearConvert);
        EXPECT_EQ(s.YearConvertMax, 2029);
    }
}

TEST_F(DateDisplaySettingsTest, TwoDigitYearWindowFromTheSystem)
{
    const QLocale de(QStringLiteral("de_DE"));
    struct Case {
        const char *value;
        int expected;
    } cases[] = {{"2049", 2049}, {" 1999 ", 1999}, {"20x9", 2029}, {"", 2029}};
    for (const Case &c : cases) {
        // The second argument is the upper end of the two-digit year window as text. Surrounding
        // blanks are ignored, and text that is no number, or is empty, falls back to 2029.
        zolt::setUserLocale(de, QLatin1String(c.value));
        ReadLocaleDateSettings();
        EXPECT_EQ(DateDisplaySettings.YearConvertMax, c.expected) << c.value;
    }
}

TEST_F(DateDisplaySettingsTest, RefreshKeepsAStoredFormat)
{
    zolt::setUserLocale(QLocale(QStringLiteral("en_US")));
    // The format gives year first while the locale would give month first, so the order after a
    // refresh shows which of them was used.
    SetDateFormat(QStringLiteral("yyyy-MM-dd"));
    RefreshDateDisplaySettings();
    EXPECT_EQ(DateDisplaySettings.order, YMD);
    // An empty Setting means that no format is stored, and the next refresh takes the locale's
    // order.
    DateDisplaySettings.Setting.clear();
    RefreshDateDisplaySettings();
    EXPECT_EQ(DateDisplaySettings.order, MDY);
}

TEST_F(DateDisplaySettingsTest, CurrencyOfTheLocale)
{
    struct Case {
        const char *locale;
        const char *symbol; // UTF-8
        int decimals;
    } cases[] = {
        {"en_US", "$", 2},
        {"de_DE", "€", 2},
        {"ja_JP", "￥", 0},
        {"C", "$", 2}, // no symbol of its own
    };
    for (const Case &c : cases) {
        zolt::setUserLocale(QLocale(QLatin1String(c.locale)));
        // The number of decimals belongs to the currency: yen has none. The "C" locale has no
        // currency, so "$" with two decimals is the fallback.
        EXPECT_EQ(CurrencySymbol(), QString::fromUtf8(c.symbol)) << c.locale;
        EXPECT_EQ(CurrencyDecimals(), c.decimals) << c.locale;
    }
}
