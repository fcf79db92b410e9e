#include "gedcom/GEDCOMfileXref.h"

#include <gtest/gtest.h>

namespace
{

// The key built in a reused buffer is the key itself, whatever the buffer held
// before (a longer key), and a copy of an earlier key keeps its bytes.
TEST(XrefKey, InAReusedBufferAsOnItsOwn)
{
    const struct {
        const char16_t *value;
        QByteArray key;
    } cases[] = {
        {u"@I123456789@", "I123456789"},
        {u" @F1@ ", "F1"},
        {u"@ S7 @", "S7"},
        {u"@N\u00E9\u20AC@", "N\xC3\xA9\xE2\x82\xAC"},
        {u"@", ""},
        {u"\t@R2@\t", "R2"},
        {u"I9", "I9"},
        {u"", ""},
    };
    QByteArray buffer;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringView(c.value).toUtf8().toStdString());
        EXPECT_EQ(XrefKey(c.value), c.key);
        const QByteArray kept = XrefKey(c.value, buffer); // shares the buffer's bytes
        EXPECT_EQ(kept, c.key);
        EXPECT_EQ(&XrefKey(u"@A-LONGER-KEY-THAN-ANY-ABOVE@", buffer), &buffer);
        EXPECT_EQ(kept, c.key) << "the next key wrote into a copy";
    }
}

// Blanks around a pointer leave it one, and so do blanks inside a short id, as some
// programs write them; a text that only begins or ends as one is none.
TEST(XrefKey, WhatIsAPointer)
{
    for (const char16_t *v : {u"@I1@", u" @F1@ ", u"\t@R2@\t", u"@I2xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx@",
                              u"@I 1@"})
        EXPECT_TRUE(IsGEDCOMPointer(v)) << QStringView(v).toString().toStdString();
    for (const char16_t *v : {u"@I1@word0 more", u"@I1@ x", u"@F2", u"I1@", u"@", u"@@", u"@@I1@",
                              u"@ I1@", u"@I1 @", u"@a text of many words with blanks@",
                              u"@#DJULIAN@", u"\x03@F1@", u"@I1@x@", u""})
        EXPECT_FALSE(IsGEDCOMPointer(v)) << QStringView(v).toString().toStdString();
}

} // namespace
