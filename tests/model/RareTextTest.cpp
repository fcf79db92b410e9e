// The one-pointer text of rarely given event fields must read and compare like the
// string it stands for.
#include "model/GEDCOMclassesEvent.h"

#include <gtest/gtest.h>

TEST(RareTextTest, BehavesLikeItsString)
{
    TRareText<QString> text;
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(text, QString());
    text = QString(); // an empty text makes no value
    EXPECT_TRUE(text.isEmpty());

    text += QStringView(u"old");
    text += u" age";
    EXPECT_EQ(text, QStringLiteral("old age"));
    EXPECT_EQ(QStringView(text), u"old age");

    TRareText<QString> copy = text;
    copy = QStringLiteral("fever");
    EXPECT_EQ(text.value(), QStringLiteral("old age"));
    EXPECT_FALSE(copy == text);
    copy = text;
    EXPECT_TRUE(copy == text);
    copy = QString();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(text.size(), 7);

    TRareText<QByteArray> bytes;
    bytes = "SLAKE";
    EXPECT_EQ(bytes, "SLAKE");
    EXPECT_EQ(QString::fromLatin1(bytes), u"SLAKE");
}
