#include "model/EventCodes.h"

#include <QByteArray>
#include <gtest/gtest.h>

TEST(EventCodes, TagsAndRanksFollowTheCodes)
{
    EXPECT_STREQ(EventTag(evMARR), "MARR");
    EXPECT_STREQ(EventTag(evWITN), "---2");
    EXPECT_STREQ(EventTag(evSLGS), "SLGS");
    // Birth before baptism before death before burial on one day.
    EXPECT_LT(EventSameDayRank[evBIRT], EventSameDayRank[evCHR]);
    EXPECT_LT(EventSameDayRank[evCHR], EventSameDayRank[evDEAT]);
    EXPECT_LT(EventSameDayRank[evDEAT], EventSameDayRank[evBURI]);
}
