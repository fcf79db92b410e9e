#include "model/NameWords.h"
#include "model/StringHashTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

TEST(PhoneticTest, SplitKeepsWordsBetweenSeparators)
{
    QStringList list{QStringLiteral("kept")};
    SplitNameWords(QStringLiteral("von Müller-Lüdenscheidt (geb. Schulze)"), list, 0);
    EXPECT_EQ(list, QStringList({"kept", "von", "Müller", "Lüdenscheidt", "geb.", "Schulze"}));

    QStringList none;
    SplitNameWords(QStringLiteral(" \"(),-_  "), none, 0);
    SplitNameWords(QString(), none, 2);
    EXPECT_TRUE(none.isEmpty());

    // Tabs and dots are no separators.
    QStringList other;
    SplitNameWords(QStringLiteral("a\tb_c.d"), other, 0);
    EXPECT_EQ(other, QStringList({"a\tb", "c.d"}));
}

TEST(PhoneticTest, SplitWithModeAppendsKeys)
{
    QStringList list;
    SplitNameWords(QStringLiteral("Hans-Peter Schmidt"), list, 1);
    EXPECT_EQ(list, QStringList({"AMS", "PETER", "CMITT"}));
    list.clear();
    SplitNameWords(QStringLiteral("Schmidt, Schmitt"), list, 3);
    EXPECT_EQ(list, QStringList({"SMIT", "SMIT"}));
}

struct KeyCase {
    const char *word;
    int mode;
    const char *key;
};

TEST(PhoneticTest, NormaliseWord)
{
    const KeyCase cases[] = {
        {"Schmidt", 1, "CMITT"},
        {"Schmitt", 1, "CMIT"},
        {"Hans", 1, "AMS"},
        {"Maier", 1, "MAIR"},
        {"Müller", 1, "MYLER"},
        {"Meyer", 2, "MIYA"},
        {"Weber", 2, "VIPA"},
        {"Schmidt", 3, "SMIT"},
        {"Schmitt", 3, "SMIT"},
        {"Hanna", 3, "AMA"},
        {"Hanna", 2, "ANA"},
        {"", 3, ""},
        // Mode 0 is the basic rules, like mode 1.
        {"Schmidt", 0, "CMITT"},
        // Lower case goes through the Latin-1 upper case; ß has none and maps to S.
        {"straße", 1, "STRASE"},
        {"Jäger", 1, "IEKER"},
        // A doubled letter stands for itself: single N becomes M, NN stays N.
        {"Anna", 1, "ANA"},
        {"Ana", 1, "AMA"},
        // "$" only binds at the end of the word.
        {"Ernst", 2, "IRMST"},
        {"Becker", 2, "PIKA"},
        {"Thea", 2, "TA"},
        // Letters outside the 8-bit code page match no rule and stay.
        {"Łukasz", 1, "ŁUKAC"},
        {"Zoë", 1, "SOË"},
    };
    for (const KeyCase &c : cases)
        EXPECT_EQ(NormaliseWordPhonetic(QString::fromUtf8(c.word), c.mode),
                  QString::fromUtf8(c.key))
            << c.word << " mode " << c.mode;
}

TEST(PhoneticTest, TablesHoldTheRules)
{
    EXPECT_EQ(PhoneticTable1().Count(), 24);
    EXPECT_EQ(PhoneticTable2().Count(), 8);
    EXPECT_EQ(PhoneticTable1().Get(QByteArray("H")), 1);
    EXPECT_EQ(PhoneticTable1().Get(QByteArray("\xDF")), 'S');
    EXPECT_EQ(PhoneticTable2().Get(QByteArray("ER$")), 'A');
}

TEST(PhoneticTest, RemoveMatchingWords)
{
    QStringList search{QStringLiteral("Mül"), QStringLiteral("Otto"), QStringLiteral("Hans")};
    RemoveMatchingWords({QStringLiteral("Müller"), QStringLiteral("Hans-Peter")}, search);
    EXPECT_EQ(search, QStringList({"Otto"}));

    // Case-insensitive, with the wildcards of the filter boxes.
    QStringList wild{QStringLiteral("hans."), QStringLiteral("MÜLLER"), QStringLiteral("Ma?er")};
    RemoveMatchingWords(
        {QStringLiteral("Hansen"), QStringLiteral("müller"), QStringLiteral("Mayr")}, wild);
    EXPECT_EQ(wild, QStringList({"Ma?er"}));

    QStringList untouched{QStringLiteral("x")};
    RemoveMatchingWords({}, untouched);
    EXPECT_EQ(untouched, QStringList({"x"}));
}

// A search made ready once leaves, text after text, the search words that splitting
// the texts and RemoveMatchingWords would leave.
TEST(PhoneticTest, NameWordSearchLeavesWhatRemoveMatchingWordsLeaves)
{
    struct Case {
        const char16_t *search;
        std::vector<const char16_t *> texts;
    };
    const Case cases[] = {
        {u"Mül Otto Hans", {u"Müller", u"Hans-Peter"}},
        {u"hans. MÜLLER Ma?er", {u"Hansen (müller)", u"Mayr"}},
        {u"Schmidt", {u"", u"Schmid", u"von_Schmidtke"}},
        {u"", {u"Anna"}},
        {u" - ", {u"Anna"}},
        {u"*", {u""}},
        {u"Anna \"Ann\"", {u"Ann,Anna"}},
        {u"Joh. Ma*", {u"Johann", u"Mayer"}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        SplitNameWords(QString::fromUtf16(c.search), expected, 0);
        TNameWordSearch search(QString::fromUtf16(c.search));
        for (const char16_t *text : c.texts) {
            QStringList words;
            SplitNameWords(QString::fromUtf16(text), words, 0);
            RemoveMatchingWords(words, expected);
            search.Remove(QString::fromUtf16(text));
            EXPECT_EQ(search.AllMatched(), expected.isEmpty())
                << QString::fromUtf16(c.search).toStdString() << " / " << QString::fromUtf16(text).toStdString();
        }
    }
}

// The index lists, in the order given when it was finished, exactly the entries whose
// texts a search made ready once matches whole.
TEST(PhoneticTest, NameWordIndexFindsWhomTheSearchMatches)
{
    const std::vector<std::vector<QString>> entries = {
        {u"Müller"_s, u"Hans-Peter"_s},
        {u"Hansen (müller)"_s, u"Mayr"_s},
        {},
        {u"von_Schmidtke"_s, u"Schmid"_s, u"Schmid"_s},
        {u"Anna"_s, u"Ann,Anna"_s},
        {u" - "_s, u""_s},
        {u"Johann Mayer"_s, u"Schmidt"_s},
        {u"Schmidt"_s},
    };
    // Entries listed in another order: entry order[k] becomes k.
    const std::vector<int> order = {6, 2, 0, 7, 4, 1, 5, 3};
    TNameWordIndex index;
    for (const auto &texts : entries) {
        index.BeginEntry();
        for (size_t t = 0; t < texts.size(); ++t) {
            // UTF-8 and UTF-16 texts alike.
            if (t % 2) index.AddText(QStringView(texts[t]));
            else index.AddText(QByteArrayView(texts[t].toUtf8()));
        }
    }
    index.Finish(order);
    EXPECT_EQ(index.EntryCount(), 8);
    for (const char16_t *text : {u"Schmidt", u"schm", u"Mül hans", u"ma?er", u"Ma*", u"Joh. Schmidt", u"Anna Ann",
                                 u"*", u"", u" - ", u"Nobody", u"Anna Nobody", u"müller müller", u"Hans."}) {
        const QString searchText = QString::fromUtf16(text);
        SCOPED_TRACE(searchText.toStdString());
        const TNameWordSearch search(searchText);
        std::vector<int> expected;
        for (int k = 0; k < int(order.size()); ++k) {
            TNameWordSearch left = search;
            for (const QString &t : entries[size_t(order[size_t(k)])]) left.Remove(t);
            if (left.AllMatched()) expected.push_back(k);
        }
        EXPECT_EQ(index.Find(search), expected);
    }
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(index.Find(TNameWordSearch(u"Schmidt"_s), &cancel).empty());
}

} // namespace
