/*
 * Checks the numbers a record can carry and the text form of its UIDs. A UID is 16 bytes, written
 * as 32 hex digits and two checksum bytes; reading goes back from text to bytes and leaves the
 * checksum aside. On a record, some kinds of number hold a single value that a new one replaces,
 * user numbers pile up, and UIDs are kept once per value and made on demand.
 */
#include "TreeFixture.h"

using zolt::test::TreeTest;

namespace
{
// Fills the leading bytes and leaves the rest zero; the list must not be longer than the UID's 16
// bytes, as nothing here checks it.
TGedUID uidOf(std::initializer_list<int> leading)
{
    TGedUID uid{};
    int i = 0;
    for (int b : leading)
        uid[i++] = quint8(b);
    return uid;
}
} // namespace

TEST(UIDText, HexFormHasDigitsAndChecksum)
{
    EXPECT_EQ(UIDToHex(TGedUID{}), QByteArray(36, '0'));
    // One checksum byte is the running sum A of the bytes, the other, B, the sum of the values A
    // takes. Here A stays 1 after the first byte and is added 16 times, so B is 16, or hex 10.
    EXPECT_EQ(UIDToHex(uidOf({1})), QByteArray("01") + QByteArray(30, '0') + "0110");
    // Over 16 bytes of 255, A ends at 240, hex F0. B is 255 + 254 + ... + 240 = 3960, and 3960 -
    // 15 * 256 = 120, hex 78.
    const TGedUID all = uidOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // A wraps each time: 255, 254, ... 240; B sums those mod 256.
    EXPECT_EQ(UIDToHex(all).right(4), QByteArray("F078"));
}

TEST(UIDText, ReadingTakesTheFirst32HexDigits)
{
    const TGedUID uid = uidOf({0x12, 0xAB, 0x00, 0xFE, 0x7C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const QByteArray hex = UIDToHex(uid);
    // Characters that are not hex digits are skipped, the checksum isn't verified, and missing
    // bytes come out zero. In the short case 12 and AB fill two bytes and the odd last 0 adds
    // nothing.
    const struct {
        const char *what;
        QByteArray text;
        TGedUID expected;
    } cases[] = {
        {"own form", hex, uid},
        {"lower case", hex.toLower(), uid},
        {"dashes and braces", "{" + hex.left(8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 20) + "}",
         uid},
        {"wrong checksum", hex.left(32) + "FFFF", uid},
        {"short", "12AB0", uidOf({0x12, 0xAB})},
        {"empty", "", TGedUID{}},
        {"no digits", "xyz!", TGedUID{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HexToUID(c.text), c.expected) << c.what;
}

TEST(UIDText, HexDigitValues)
{
    // A character that is no hex digit gives 0, the same as '0', so the result alone can't tell
    // them apart. The last one is negative where char is signed.
    const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9}, {'A', 10}, {'f', 15},
                                          {'F', 15}, {'g', 0}, {' ', 0},  {'\xC4', 0}};
    for (const auto &[c, v] : cases)
        EXPECT_EQ(HexDigitToValue(c), v) << c;
}

TEST_F(TreeTest, RecordWithoutNumbersAnswersEmpty)
{
    TNote note;
    EXPECT_TRUE(note.AutomatedRecordID().isEmpty());
    EXPECT_EQ(note.GetUserReferenceCount(), 0);
    EXPECT_EQ(note.UIDCount(), 0);
    EXPECT_EQ(note.GetUID(0), TGedUID{});
    EXPECT_TRUE(note.GetUIDHex(0).isEmpty());
    EXPECT_TRUE(note.UserReferenceNumber(0).isEmpty());
    EXPECT_EQ(note.GetReferenceNumberObj(rnAFN), nullptr);
    EXPECT_EQ(note.ReferenceNumbers(), nullptr);
}

TEST_F(TreeTest, SingleClassesAreReplacedUserNumbersAppended)
{
    auto *person = new TIndividual;
    person->SetAutomatedRecordID(QStringLiteral("1"));
    person->SetAutomatedRecordID(QStringLiteral("2"));
    person->SetAncestralFileNumber(QStringLiteral("AF"));
    EXPECT_EQ(person->ReferenceNumberClassCount(rnRIN), 1);
    EXPECT_EQ(person->AutomatedRecordID(), QStringLiteral("2"));
    EXPECT_EQ(person->AncestralFileNumber(), QStringLiteral("AF"));
    EXPECT_TRUE(person->RecordFileNumber().isEmpty());

    person->SetReferenceNumber(rnREFN, QStringLiteral("7"));
    person->SetReferenceNumber(rnREFN, QStringLiteral("7"));
    person->SetLastUserReferenceNumberType(QStringLiteral("box"));
    // UIDs don't go in through this call: the text is dropped and the UID count stays 0.
    person->SetReferenceNumber(rnUID, QStringLiteral("ignored"));
    EXPECT_EQ(person->GetUserReferenceCount(), 2);
    EXPECT_EQ(person->UserReferenceType(0), QString());
    EXPECT_EQ(person->UserReferenceType(1), QStringLiteral("box"));
    EXPECT_EQ(person->UserReferenceNumber(1), QStringLiteral("7"));
    EXPECT_TRUE(person->UserReferenceNumber(2).isEmpty());
    EXPECT_EQ(person->UIDCount(), 0);

    // The type goes only to a user number that is last.
    person->SetRecordFileNumber(QStringLiteral("R"));
    person->SetLastUserReferenceNumberType(QStringLiteral("lost"));
    EXPECT_EQ(person->UserReferenceType(1), QStringLiteral("box"));
}

TEST_F(TreeTest, DuplicateUserNumbersLeaveOnlyTheFirst)
{
    auto *person = new TIndividual;
    person->AddUserReferenceNumber(QStringLiteral("12"), QStringLiteral("A"));
    person->SetAutomatedRecordID(QStringLiteral("9"));
    // Goes although its type is in lower case; the record ID between the user numbers must survive
    // the removal.
    person->AddUserReferenceNumber(QStringLiteral("12"), QStringLiteral("a"));
    person->AddUserReferenceNumber(QStringLiteral("13"), QStringLiteral("A"));
    person->AddUserReferenceNumber(QStringLiteral("12"), QStringLiteral("A"));
    person->RemoveDuplicateUserReferenceNumbers();
    ASSERT_EQ(person->GetUserReferenceCount(), 2);
    EXPECT_EQ(person->UserReferenceNumber(0), QStringLiteral("12"));
    EXPECT_EQ(person->UserReferenceType(0), QStringLiteral("A"));
    EXPECT_EQ(person->UserReferenceNumber(1), QStringLiteral("13"));
    EXPECT_EQ(person->AutomatedRecordID(), QStringLiteral("9"));
}

TEST_F(TreeTest, UidsAreKeptOnceAndMadeOnDemand)
{
    auto *person = new TIndividual;
    const TGedUID uid = uidOf({1, 2, 3});
    person->AddUID(uid);
    person->AddUID(uid);
    person->AddUIDHex(QByteArray());
    EXPECT_EQ(person->UIDCount(), 1);
    EXPECT_TRUE(person->HasUID(uid));
    EXPECT_EQ(person->NeedUIDHex(), UIDToHex(uid));

    auto *fresh = new TIndividual;
    const QByteArray hex = fresh->NeedUIDHex();
    EXPECT_EQ(hex.size(), 36);
    EXPECT_EQ(fresh->NeedUIDHex(), hex);
    EXPECT_EQ(fresh->UIDCount(), 1);
    // Reading ignores the checksum and writing computes it anew, so equal text proves the made one
    // right.
    EXPECT_EQ(UIDToHex(HexToUID(hex)), hex); // its checksum is right
    EXPECT_FALSE(fresh->HasUID(uid));

    fresh->AddUIDHex(UIDToHex(uid));
    EXPECT_EQ(fresh->UIDCount(), 2);
    EXPECT_EQ(fresh->GetUID(1), uid);
    EXPECT_EQ(fresh->GetUIDHex(1), UIDToHex(uid));
}

TEST(UIDText, NewUidsFollowTheGuidLayout)
{
    // This test has no fixture, so it sets a current tree of its own. The inner block ends the
    // note while that tree is still there.
    TFamTree tree;
    SetCurrentTree(&tree);
    {
        TNote note;
        note.CreateUID();
        const TGedUID uid = note.GetUID(0);
        // RFC 4122 version 4 sits in the high nibble of data3, stored least
        // significant byte first, and the variant in the first byte of data4.
        EXPECT_EQ(uid[7] >> 4, 4);
        EXPECT_EQ(uid[8] & 0xC0, 0x80);
    }
    SetCurrentTree(nullptr);
}
