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

} // namespace
