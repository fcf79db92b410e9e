// The zoom slider, the smart edit, the month calendars and the list boxes.
#include "controls/MonthCalendar.h"
#include "controls/QuorListBox.h"
#include "controls/QuorOfficeZoom.h"
#include "controls/QuorSmartEdit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// ------------------------------------------------------------------ zoom slider

struct ZoomFixture {
    TQuorOfficeZoom zoom;
    QList<int> fired;
    ZoomFixture()
    {
        zoom.UseDefaultGlyphs();
        zoom.setFixedSize(147, 18);
        zoom.OnPositionChanged = [this](TQuorOfficeZoom *z) { fired.append(z->Position()); };
    }
    void press(int x)
    {
        QTest::mousePress(&zoom, Qt::LeftButton, {}, QPoint(x, 9));
        QTest::mouseRelease(&zoom, Qt::LeftButton, {}, QPoint(x, 9));
    }
};

TEST(QuorOfficeZoomTest, GeometryAndPressesOnTheTrack)
{
    ZoomFixture f;
    EXPECT_EQ(f.zoom.ButtonSize(), 18);
    EXPECT_EQ(f.zoom.HalfIndicator(), 5);
    EXPECT_EQ(f.zoom.TrackLeft(), 25);
    EXPECT_EQ(f.zoom.TrackCentre(), 73);
    const struct {
        int x, position;
    } presses[] = {{25, 10}, {49, 55}, {70, 100}, {73, 100}, {76, 100}, {121, 500}, {97, 300}, {20, 1}};
    for (const auto &p : presses) {
        SCOPED_TRACE(p.x);
        f.zoom.SetPosition(200);
        f.press(p.x);
        EXPECT_EQ(f.zoom.Position(), p.position);
    }
    // Position to indicator: the halves meet at the centre.
    for (const auto &[position, x] : std::initializer_list<std::pair<int, int>>{{10, 25}, {55, 49}, {100, 73}, {500, 121}}) {
        f.zoom.SetPosition(position);
        EXPECT_EQ(f.zoom.IndicatorX(), x) << position;
    }
}

TEST(QuorOfficeZoomTest, ButtonsStepByTens)
{
    ZoomFixture f;
    const struct {
        int from;
        bool plus;
        int to;
    } steps[] = {{105, false, 90}, {10, false, 10}, {500, true, 500}, {495, true, 500}, {100, true, 110}, {11, false, 0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.from);
        f.zoom.SetPosition(s.from);
        f.fired.clear();
        f.press(s.plus ? 140 : 5);
        EXPECT_EQ(f.zoom.Position(), s.to);
        EXPECT_EQ(f.fired.size(), s.to == s.from ? 0 : 1);
    }
    // Setting the value it has fires nothing.
    f.fired.clear();
    f.zoom.SetPosition(f.zoom.Position());
    EXPECT_TRUE(f.fired.isEmpty());
    // Hovering makes a part hot; the disabled frame is never used.
    f.zoom.show();
    QTest::mouseMove(&f.zoom, QPoint(5, 9));
    EXPECT_EQ(f.zoom.LeftMode(), TQuorOfficeZoom::modeHot);
    QTest::mouseMove(&f.zoom, QPoint(70, 9));
    EXPECT_EQ(f.zoom.IndicatorMode(), TQuorOfficeZoom::modeHot);
    EXPECT_EQ(f.zoom.LeftMode(), TQuorOfficeZoom::modeNormal);
}

// ------------------------------------------------------------------ smart edit

// Typed as a keyboard gives it, letters beyond ASCII included.
void type(QWidget *w, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

TEST(QuorSmartEditTest, FirstSuggestionCompletesWhatIsTyped)
{
    TQuorSmartEdit edit;
    QStringList asked;
    edit.OnBuildItems = [&](TQuorSmartEdit *e, const QString &s) {
        asked << s;
        if (QStringLiteral("M\u00fcller").startsWith(s, Qt::CaseInsensitive)) e->Items = {QStringLiteral("M\u00fcller"), QStringLiteral("M\u00fcnch")};
    };
    edit.show();
    type(&edit, QStringLiteral("M\u00fc"));
    EXPECT_EQ(edit.text(), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("ller"));
    EXPECT_EQ(edit.cursorPosition(), 2);
    // Backspace takes the completion away and does not complete again.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("M\u00fc"));
    EXPECT_FALSE(edit.hasSelectedText());
    // Typing over the selection goes on completing.
    type(&edit, QStringLiteral("l"));
    EXPECT_EQ(edit.text(), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("ler"));
    // A suggestion that does not continue the text, or typing inside it, never replaces it.
    edit.setText(QString());
    edit.OnBuildItems = [](TQuorSmartEdit *e, const QString &) { e->Items = {QStringLiteral("Zander")}; };
    type(&edit, QStringLiteral("Ab"));
    EXPECT_EQ(edit.text(), QStringLiteral("Ab"));
    // The owner is asked once per text.
    asked.clear();
    edit.OnBuildItems = [&](TQuorSmartEdit *, const QString &s) { asked << s; };
    edit.setText(QStringLiteral("Abc"));
    edit.BuildItems();
    edit.BuildItems();
    EXPECT_EQ(asked, QStringList{"Abc"});

    // The right button has a click of its own.
    int clicks = 0;
    edit.OnRightButtonClick = [&] { ++clicks; };
    QPixmap pm(8, 8);
    pm.fill(Qt::black);
    edit.SetRightButton(QIcon(pm), QStringLiteral("more"));
    ASSERT_NE(edit.RightButton(), nullptr);
    edit.RightButton()->trigger();
    EXPECT_EQ(clicks, 1);
}

// ------------------------------------------------------------------ calendars

TEST(MonthCalendarTest, PartsAreSetOrRefusedNeverClamped)
{
    TXCalendar greg;
    int changes = 0;
    greg.OnChange = [&](TMonthCalendar *) { ++changes; };
    EXPECT_TRUE(greg.UseCurrentDate());
    EXPECT_EQ(greg.Get(0), -1);
    EXPECT_EQ(greg.Get(4), -1);
    ASSERT_TRUE(greg.Set(3, 1));
    ASSERT_TRUE(greg.Set(1, 1996));
    ASSERT_TRUE(greg.Set(2, 2));
    ASSERT_TRUE(greg.Set(3, 29));
    EXPECT_FALSE(greg.UseCurrentDate());
    changes = 0;
    const struct {
        int index, value;
        bool accepted;
    } writes[] = {{2, 13, true}, {3, 0, true}, {3, 30, true}, {5, 3, true}, {1, 1997, false}, {1, 10000, false}};
    for (const auto &w : writes) {
        SCOPED_TRACE(w.index * 100000 + w.value);
        EXPECT_EQ(greg.Set(w.index, w.value), w.accepted);
        EXPECT_EQ(greg.CalendarDate(), QDate(1996, 2, 29));
    }
    EXPECT_EQ(changes, 0);
    // The next year goes through the 28th: two changes.
    greg.NextYear();
    EXPECT_EQ(greg.CalendarDate(), QDate(1997, 2, 28));
    EXPECT_EQ(changes, 2);
    greg.SetCalendarDate(QDate(2001, 1, 31));
    greg.NextMonth();
    EXPECT_EQ(greg.CalendarDate(), QDate(2001, 2, 28));
    greg.SetCalendarDate(QDate(2004, 1, 31));
    greg.NextMonth();
    EXPECT_EQ(greg.CalendarDate(), QDate(2004, 2, 29));
    greg.PrevMonth();
    EXPECT_EQ(greg.CalendarDate(), QDate(2004, 1, 29));
    EXPECT_EQ(greg.MonthLength(1900, 2), 28);

    // The Julian calendar has 29 February 1900.
    TJulianCalendar jul;
    EXPECT_EQ(jul.MonthLength(1900, 2), 29);
    jul.Set(3, 1);
    jul.Set(1, 1900);
    jul.Set(2, 2);
    EXPECT_TRUE(jul.Set(3, 29));
    EXPECT_EQ(jul.Day(), 29);
    EXPECT_EQ(jul.Month(), 2);
    EXPECT_EQ(jul.Year(), 1900);
}

TEST(MonthCalendarTest, ReadOnlyStartOfWeekAndToday)
{
    TXCalendar cal;
    cal.SetCalendarDate(QDate(2008, 6, 10));
    cal.SetStartOfWeek(1);
    EXPECT_EQ(cal.firstDayOfWeek(), Qt::Monday);
    cal.SetStartOfWeek(0);
    EXPECT_EQ(cal.firstDayOfWeek(), Qt::Sunday);
    cal.SetReadOnly(true);
    cal.show();
    auto *view = cal.findChild<QAbstractItemView *>();
    ASSERT_NE(view, nullptr);
    // A click on another day does nothing; the program still sets the day.
    for (int y = 10; y < view->viewport()->height(); y += 15)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() / 2, y));
    EXPECT_EQ(cal.CalendarDate(), QDate(2008, 6, 10));
    EXPECT_TRUE(cal.Set(3, 20));
    EXPECT_EQ(cal.CalendarDate(), QDate(2008, 6, 20));
    cal.SetUseCurrentDate(true);
    EXPECT_EQ(cal.CalendarDate(), QDate::currentDate());
}

// ------------------------------------------------------------------ list boxes

// The painted rows that differ from the background: the bounding box.
QRect inked(QWidget *viewport)
{
    const QImage img = viewport->grab().toImage();
    const QRgb base = img.pixel(1, 1);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != base) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(QuorListBoxTest, EmptyTextCentredAndHotKeys)
{
    TQuorListBox list;
    list.resize(240, 200);
    list.SetNoItemsText(QStringLiteral("no notes - click on + to add a note & more text"));
    list.show();
    const QRect box = inked(list.viewport());
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.center().x(), list.viewport()->width() / 2, 8);
    EXPECT_NEAR(box.center().y(), list.viewport()->height() / 2, 8);
    EXPECT_GT(box.height(), list.fontMetrics().height()) << "word-wrapped over two lines";
    list.addItem(QStringLiteral("a row"));
    EXPECT_LT(inked(list.viewport()).top(), 10) << "rows replace the text";

    QStringList fired;
    list.OnHotkeyAdd = [&](TQuorListBox *) { fired << "add"; };
    list.OnHotkeyDelete = [&](TQuorListBox *) { fired << "delete"; };
    list.OnHotkeyEdit = [&](TQuorListBox *) { fired << "edit"; };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *fires;
    } keys[] = {{Qt::Key_Insert, {}, "add"},          {Qt::Key_Plus, Qt::KeypadModifier, "add"},
                {Qt::Key_Insert, Qt::ShiftModifier, ""}, {Qt::Key_Delete, {}, "delete"},
                {Qt::Key_Minus, {}, "delete"},        {Qt::Key_Delete, Qt::ControlModifier, ""},
                {Qt::Key_Return, Qt::ControlModifier, "edit"}, {Qt::Key_Return, {}, ""}};
    for (const auto &k : keys) {
        fired.clear();
        QTest::keyClick(&list, k.key, k.mods);
        EXPECT_EQ(fired.join(u','), QString::fromLatin1(k.fires)) << int(k.key) << " " << int(k.mods);
    }
}

// The window sees the press of a hot key only when the list has no handler for it.
TEST(QuorListBoxTest, HotKeyPressStaysInTheList)
{
    struct TWindow : QWidget {
        QList<int> pressed;
        void keyPressEvent(QKeyEvent *e) override { pressed.append(e->key()); }
    } window;
    auto *list = new TQuorListBox(&window);
    int adds = 0;
    list->OnHotkeyAdd = [&](TQuorListBox *) { ++adds; };
    QTest::keyClick(list, Qt::Key_Insert);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(window.pressed, QList<int>{Qt::Key_Delete});
}

TEST(QuorListBoxTest, CheckListHeadersHaveNoBox)
{
    TQuorCheckListBox list;
    list.SetNoItemsText(QStringLiteral("no items"));
    EXPECT_EQ(list.NoItemsText(), QStringLiteral("no items"));
    list.AddItem(QStringLiteral("Group"), true);
    list.AddItem(QStringLiteral("Row"));
    EXPECT_TRUE(list.Header(0));
    EXPECT_FALSE(list.item(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(list.item(0)->font().bold());
    list.SetChecked(0, true);
    EXPECT_FALSE(list.Checked(0));
    list.SetChecked(1, true);
    EXPECT_TRUE(list.Checked(1));
    list.SetState(1, Qt::PartiallyChecked);
    EXPECT_EQ(list.State(1), Qt::PartiallyChecked);
}

} // namespace
