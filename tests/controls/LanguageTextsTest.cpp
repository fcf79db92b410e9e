/*
 * Pins down the exact strings produced by the helpers that format sizes, wrap lines, fill
 * placeholders and build file dialog filters. Most tests feed literal input and compare the whole
 * result, so a change in rounding, spacing or separators shows up here. Only the filter test
 * depends on shared state: it switches the global interface language and has to put it back.
 */
#include "controls/LanguageTexts.h"

#include "model/Language.h"

#include <gtest/gtest.h>

TEST(LanguageTextsTest, FileSizeText)
{
    // A unit is kept up to and including 2000 of it, so 2000000 is still "2000 kB". Halves round
    // to the even number: 2500 gives 2 and 3500 gives 4. GB is the largest unit here, hence "9000
    // GB".
    const struct {
        qint64 size;
        const char *text;
    } cases[] = {
        {0, "0 Bytes"},          {2000, "2000 Bytes"},     {2001, "2 kB"},
        {2500, "2 kB"},          {3500, "4 kB"},           {2000000, "2000 kB"},
        {2500000, "2 MB"},       {3500000, "4 MB"},        {3000000000LL, "3 GB"},
        {2500000000LL, "2 GB"},  {9000000000000LL, "9000 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileSizeText(c.size), QLatin1String(c.text)) << c.size;
}

TEST(LanguageTextsTest, WrapText60)
{
    const QString noBlanks(70, u'x');
    EXPECT_EQ(WrapText60(noBlanks), noBlanks);
    const QString a(55, u'a'), b(24, u'b');
    // The line break takes the place of the blank at index 55 and is not added to it.
    EXPECT_EQ(WrapText60(a + u' ' + b), a + QStringLiteral("\r\n") + b);
    // No blank within the first 60: the first one after them.
    const QString c(65, u'c');
    EXPECT_EQ(WrapText60(c + u' ' + b), c + QStringLiteral("\r\n") + b);
    EXPECT_EQ(WrapText60(QStringLiteral("short text")), u"short text");
    // Several lines.
    const QString word = QStringLiteral("word ");
    // 199 characters once trimmed; twelve words with their blanks make 59, so a thirteenth would
    // pass the limit.
    const QString wrapped = WrapText60(word.repeated(40).trimmed());
    for (const QString &line : wrapped.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 60);
    EXPECT_EQ(wrapped.count(QStringLiteral("word")), 40);
}

TEST(LanguageTextsTest, SmallTextRoutines)
{
    const struct {
        const char *text, *value, *expected;
    } placeholders[] = {
        {"Show %INDI%", "(...)", "Show (...)"},
        {"%A% and %B%", "x", "x and x"},
        {"50% done", "x", "50x done"},         // a lone "%" alone
        {"%A%", "100%", "100%"},               // a value with "%" ends
        {"%A% %B%", "%X%", "%X% %X%"},
        {"no placeholder", "x", "no placeholder"},
        {"", "x", ""},
    };
    for (const auto &c : placeholders)
        EXPECT_EQ(ReplacePercentPlaceholders(QLatin1String(c.text), QLatin1String(c.value)),
                  QLatin1String(c.expected))
            << c.text;

    QString s = QStringLiteral("a b a");
    ReplaceFirst(s, QStringLiteral("a"), QStringLiteral("c"));
    EXPECT_EQ(s, u"c b a");
    ReplaceFirst(s, QStringLiteral("z"), QStringLiteral("d"));
    // A search text that is not found is not ignored: the replacement is appended after a blank.
    EXPECT_EQ(s, u"c b a d");

    // The single ampersand goes, the doubled one stays doubled.
    EXPECT_EQ(StripAmpersand(QStringLiteral("&Yes && no")), u"Yes && no");
    EXPECT_EQ(StripEllipsis(QStringLiteral("Open...")), u"Open");
    EXPECT_EQ(StripEllipsis(QStringLiteral("OK")), u"OK");
}

TEST(LanguageTextsTest, FileFilters)
{
    // The descriptions depend on the loaded language, so the current one is kept for restoring at
    // the end.
    const TLanguages language = CurrentLanguage;
    LoadLanguageFile(lngENGLISH, {});
    EXPECT_EQ(GEDCOMFileFilter(), u"family tree files (*.ged)|*.ged|all files (*.*)|*.*");
    EXPECT_EQ(GEDCOMSaveFilter(), u"family tree files (*.ged)|*.ged|family tree files (*.ged) (ANSI)|*.ged|"
                                  u"family tree files (*.ged) (ANSEL)|*.ged");
    EXPECT_EQ(ChartExportFilter(true), u"PDF (*.pdf)|*.pdf|Rich Text Files (*.rtf)|*.rtf|TXT (*.txt)|*.txt|");
    // The extra format appears twice: its mask joins the combined first entry, and its own pair
    // comes just before "all files".
    EXPECT_EQ(ImportFileFilter({{QStringLiteral("Other (*.oth)|*.oth"), QStringLiteral("*.oth")}}),
              u"all supported formats|*.ged;*.oth;|family tree files (*.ged)|*.ged|"
              u"family tree backup files (*.ged.backup)|*.ged.backup|Other (*.oth)|*.oth|all files (*.*)|*.*");
    // Description and mask pairs all the way.
    for (const QString &filter : {ChartExportFilter(false), PictureFileFilter()}) {
        QString f = filter;
        if (f.endsWith(u'|')) f.chop(1);
        // With a closing separator removed, n pairs hold 2n - 1 bars, always odd; an even count
        // means a description without its mask.
        EXPECT_EQ(f.count(u'|') % 2, 1) << filter.toStdString();
    }
    LoadLanguageFile(language, {});
}
