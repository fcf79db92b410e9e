#include "controls/QuorCarousel.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Three groups: A with four items, B with two, C without any.
struct CarouselFixture {
    TQuorCarousel carousel;
    explicit CarouselFixture(bool animated = false)
    {
        carousel.SetAnimated(animated);
        carousel.resize(600, 400);
        carousel.Groups() << QStringLiteral("A") << QStringLiteral("B") << QStringLiteral("C");
        for (int i = 0; i < 4; ++i) carousel.Items()->Add(QStringLiteral("A%1").arg(i), QString(), -1, 0);
        for (int i = 0; i < 2; ++i) carousel.Items()->Add(QStringLiteral("B%1").arg(i), QString(), -1, 1);
    }
    void key(Qt::Key k) { QTest::keyClick(&carousel, k); }
};
} // namespace

TEST(QuorCarousel, ShortNameOfAnAction)
{
    const struct {
        const char *caption, *expected;
    } cases[] = {{"&Ancestors", "Ancestors"},      {"Fan &Chart...", "Fan Chart"}, {"A...b...", "A...b..."},
                 {"Tom && Jerry", "Tom & Jerry"}, {"Plain", "Plain"},            {"...", ""}};
    for (const auto &c : cases) EXPECT_EQ(CarouselShortName(QLatin1String(c.caption)), QLatin1String(c.expected));
    TQuorCarousel carousel;
    QAction a(QStringLiteral("&Descendants..."));
    a.setProperty("ImageIndex", 7);
    TQuorCarouselItem *item = carousel.Items()->Add(&a, QStringLiteral("d"), -1, 0);
    EXPECT_EQ(item->shortname, QStringLiteral("Descendants"));
    EXPECT_EQ(item->imageindex, 7);
    EXPECT_EQ(item->action, &a);
    EXPECT_EQ(carousel.Items()->Add(&a, QString(), 3, 0)->imageindex, 3);
}

// Arrow keys walk the whole list and switch groups at the boundaries; the ends stop;
// page keys switch whole groups.
TEST(QuorCarousel, KeysWalkTheListAcrossGroups)
{
    CarouselFixture f;
    QSignalSpy changes(&f.carousel, &TQuorCarousel::Change);
    f.carousel.SetItemIndex(0);
    // The first placement puts the ring straight at the item.
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 0);
    EXPECT_FALSE(f.carousel.IsMoving());
    f.key(Qt::Key_Left);
    EXPECT_EQ(f.carousel.ItemIndex(), 0);
    for (int i = 0; i < 3; ++i) f.key(Qt::Key_Right);
    EXPECT_EQ(f.carousel.ItemIndex(), 3);
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 3);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.carousel.ItemIndex(), 4);
    EXPECT_EQ(f.carousel.GroupIndex(), 1);
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 0);
    f.key(Qt::Key_Right);
    f.key(Qt::Key_Right);
    EXPECT_EQ(f.carousel.ItemIndex(), 5);
    f.key(Qt::Key_Up);
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.carousel.ItemIndex(), 3);
    EXPECT_EQ(f.carousel.GroupIndex(), 0);
    f.key(Qt::Key_PageDown);
    EXPECT_EQ(f.carousel.GroupIndex(), 1);
    EXPECT_EQ(f.carousel.ItemIndex(), 4);
    f.key(Qt::Key_PageDown); // to the empty group
    EXPECT_EQ(f.carousel.GroupIndex(), 2);
    EXPECT_EQ(f.carousel.ItemIndex(), -1);
    f.key(Qt::Key_PageUp); // no selected item: stays
    EXPECT_EQ(f.carousel.GroupIndex(), 2);
    f.carousel.SetItemIndex(1);
    EXPECT_EQ(f.carousel.GroupIndex(), 0);
    f.key(Qt::Key_PageUp);
    EXPECT_EQ(f.carousel.GroupIndex(), 0);
    EXPECT_GT(changes.count(), 10);
    f.carousel.SetItemIndex(99);
    EXPECT_EQ(f.carousel.ItemIndex(), 5);
}

// Turning closes a third of the distance per tick; group changes run ten ticks.
TEST(QuorCarousel, AnimationSteps)
{
    CarouselFixture f(true);
    f.carousel.SetItemIndex(0);
    EXPECT_FALSE(f.carousel.TimerActive());
    f.carousel.SetItemIndex(3);
    EXPECT_TRUE(f.carousel.TimerActive());
    EXPECT_TRUE(f.carousel.IsMoving());
    f.carousel.TimerTick();
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 1);
    int ticks = 1;
    while (f.carousel.TimerActive()) {
        f.carousel.TimerTick();
        ++ticks;
        ASSERT_LT(ticks, 100);
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 3);
    EXPECT_FALSE(f.carousel.IsMoving());

    // One item: eight ticks.
    f.carousel.SetItemIndex(2);
    for (ticks = 0; f.carousel.TimerActive(); ++ticks) f.carousel.TimerTick();
    EXPECT_EQ(ticks, 8);

    // Another group: the ring of the new group starts at its first item.
    QSignalSpy changes(&f.carousel, &TQuorCarousel::Change);
    f.carousel.SetItemIndex(5);
    EXPECT_EQ(f.carousel.GroupIndex(), 1);
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 0);
    EXPECT_FLOAT_EQ(f.carousel.Fade(), 0);
    EXPECT_EQ(changes.count(), 3); // group, first item of the group, the item asked for
    for (ticks = 0; f.carousel.TimerActive(); ++ticks) f.carousel.TimerTick();
    EXPECT_EQ(ticks, 10);
    EXPECT_FLOAT_EQ(f.carousel.Fade(), 1);
    EXPECT_FLOAT_EQ(f.carousel.CurrentPosition(), 1);
    EXPECT_EQ(changes.count(), 13);

    // Switched off, a turn comes to rest at once.
    f.carousel.SetAnimated(false);
    f.carousel.SetItemIndex(0);
    EXPECT_FALSE(f.carousel.IsMoving());
    EXPECT_FALSE(f.carousel.TimerActive());
}

// A group change slides the old items out to one side and the new ones in from the
// other; with FadeToTop both fly through their tabs instead.
TEST(QuorCarousel, GroupChangeMovesThroughTheSidesOrTheTabs)
{
    for (const bool toTop : {false, true}) {
        SCOPED_TRACE(toTop);
        CarouselFixture f(true);
        f.carousel.SetFadeToTop(toTop);
        f.carousel.SetItemIndex(0);
        f.carousel.SetGroupIndex(1);
        f.carousel.PlaceItems();
        const QRect incoming = f.carousel.Items()->GetItem(4)->currentR;
        const QRect outgoing = f.carousel.Items()->GetItem(0)->currentR;
        EXPECT_EQ(outgoing.size(), QSize(240, 240)); // still where it was
        if (toTop) {
            EXPECT_EQ(incoming.top(), 10);
            EXPECT_EQ(incoming.left(), f.carousel.TabBounds(1).first + 50);
        } else {
            EXPECT_GT(incoming.left(), f.carousel.width()); // comes in from the right
        }
        for (int i = 0; i < 4; ++i) f.carousel.TimerTick(); // fade 0.4: the old group is gone
        f.carousel.PlaceItems();
        const QRect gone = f.carousel.Items()->GetItem(0)->currentR;
        if (toTop) {
            EXPECT_EQ(gone.top(), 10);
        } else {
            EXPECT_LT(gone.right(), 0); // leaves to the left
        }
        while (f.carousel.TimerActive()) f.carousel.TimerTick();
        f.carousel.PlaceItems();
        EXPECT_EQ(f.carousel.Items()->GetItem(4)->currentR.size(), QSize(240, 240));
    }
}

TEST(QuorCarousel, ZeroItemsAndEmptyGroups)
{
    TQuorCarousel c;
    c.SetAnimated(false);
    c.resize(300, 200);
    c.SetItemIndex(4);
    EXPECT_EQ(c.ItemIndex(), -1);
    QTest::keyClick(&c, Qt::Key_Right);
    QTest::keyClick(&c, Qt::Key_PageDown);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(c.ItemIndex(), -1);
    EXPECT_FALSE(c.grab().isNull());
    // One group only: its tab sits in the middle.
    c.Groups() << QStringLiteral("Only");
    const auto [x1, x2] = c.TabBounds(0);
    EXPECT_EQ(x1 + x2, 300);
    EXPECT_FALSE(c.grab().isNull());
}

// The selection is large in the middle; neighbours are small at the sides; the
// geometry follows the size; a portrait picture narrows its square.
TEST(QuorCarousel, PlacementFollowsTheSize)
{
    CarouselFixture f;
    QPixmap portrait(48, 64);
    portrait.fill(Qt::blue);
    f.carousel.Items()->GetItem(2)->image = &portrait;
    f.carousel.SetItemIndex(1);
    const struct {
        int w, h, large, small;
    } sizes[] = {{600, 400, 240, 72}, {300, 500, 150, 45}, {10, 10, 5, 2}};
    for (const auto &s : sizes) {
        f.carousel.resize(s.w, s.h);
        f.carousel.PlaceItems();
        const QRect sel = f.carousel.Items()->GetItem(1)->currentR;
        EXPECT_EQ(sel.size(), QSize(s.large, s.large)) << s.w;
        EXPECT_EQ(sel.left(), int(std::nearbyint(s.w / 2.0 - s.large / 2.0))) << s.w;
        EXPECT_EQ(f.carousel.Items()->GetItem(1)->currentZ, 0);
        const QRect left = f.carousel.Items()->GetItem(0)->currentR;
        EXPECT_EQ(left.height(), s.small) << s.w;
        EXPECT_LT(left.right(), sel.left() + 1) << s.w;
        EXPECT_EQ(f.carousel.Items()->GetItem(0)->currentZ, -1);
        const QRect right = f.carousel.Items()->GetItem(2)->currentR;
        EXPECT_EQ(right.height(), s.small);
        if (s.small > 10) {
            EXPECT_LT(right.width(), s.small) << "portrait narrowed";
        }
        EXPECT_GT(right.left(), sel.right());
        // Items of other groups wait in the tab strip.
        EXPECT_LT(f.carousel.Items()->GetItem(4)->currentR.bottom(), 25);
        EXPECT_FALSE(f.carousel.grab().isNull());
    }
}

// Clicking a side item selects it; clicking the selection or a far item changes
// nothing that was not asked; clicking a tab switches the group.
TEST(QuorCarousel, MouseSelectsItemsAndGroups)
{
    CarouselFixture f;
    f.carousel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.carousel));
    f.carousel.SetItemIndex(1);
    f.carousel.PlaceItems();
    QSignalSpy changes(&f.carousel, &TQuorCarousel::Change);
    QTest::mouseClick(&f.carousel, Qt::LeftButton, {}, f.carousel.Items()->GetItem(1)->currentR.center());
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(&f.carousel, Qt::RightButton, {}, f.carousel.Items()->GetItem(2)->currentR.center());
    EXPECT_EQ(f.carousel.ItemIndex(), 1);
    QTest::mouseClick(&f.carousel, Qt::LeftButton, {}, f.carousel.Items()->GetItem(2)->currentR.center());
    EXPECT_EQ(f.carousel.ItemIndex(), 2);
    EXPECT_TRUE(f.carousel.hasFocus());
    // The tab of group B.
    const auto [x1, x2] = f.carousel.TabBounds(1);
    QTest::mouseMove(&f.carousel, QPoint((x1 + x2) / 2, 10));
    EXPECT_EQ(f.carousel.GroupHoverIndex(), 1);
    QTest::mouseClick(&f.carousel, Qt::LeftButton, {}, QPoint((x1 + x2) / 2, 10));
    EXPECT_EQ(f.carousel.GroupIndex(), 1);
    EXPECT_EQ(f.carousel.ItemIndex(), 4);
    // The wheel turns as the arrow keys do.
    QWheelEvent down(QPointF(300, 200), f.carousel.mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.carousel, &down);
    EXPECT_EQ(f.carousel.ItemIndex(), 5);
}

// A picture in front hides the labels of the items behind it, also where the
// picture is transparent: naming an item behind changes no pixel of the front
// item's picture.
TEST(QuorCarousel, LabelsBehindDoNotShowThroughThePictureInFront)
{
    CarouselFixture f;
    QPixmap clear(64, 64);
    clear.fill(Qt::transparent);
    for (int i = 0; i < 4; ++i) f.carousel.Items()->GetItem(i)->image = &clear;
    f.carousel.SetItemIndex(1);
    f.carousel.PlaceItems();
    const QRect front = f.carousel.Items()->GetItem(1)->currentR;
    int behind = 0;
    for (int i : {0, 2, 3}) {
        TQuorCarouselItem *item = f.carousel.Items()->GetItem(i);
        ASSERT_LT(item->currentZ, 0);
        item->shortname.clear();
        const QImage without = f.carousel.grab(front).toImage();
        item->shortname = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
        const QImage with = f.carousel.grab(front).toImage();
        EXPECT_EQ(with, without) << "the label of item " << i << " shows through";
        // The label does reach under the front picture.
        const QFontMetrics fm(f.carousel.font());
        behind += QRect(item->currentR.center().x() - fm.horizontalAdvance(item->shortname) / 2,
                        item->currentR.bottom() + 6, fm.horizontalAdvance(item->shortname), fm.height())
                      .intersects(front);
    }
    EXPECT_GT(behind, 0);
}
