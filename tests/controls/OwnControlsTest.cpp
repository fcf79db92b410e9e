// The zoom slider, the smart edit, the month calendars, the list boxes and the size grip.
#include "controls/MonthCalendar.h"
#include "controls/ProgressForm.h"
#include "controls/QuorListBox.h"
#include "controls/QuorOfficeZoom.h"
#include "controls/QuorSmartEdit.h"
#include "controls/SizeGrip.h"
#include "model/Language.h"
#include "model/QtTranslations.h"

#include <QAbstractItemView>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QProgressBar>
#include <QSet>
#include <QStyle>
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
    EXPECT_EQ(greg.GetDatePart(0), -1);
    EXPECT_EQ(greg.GetDatePart(4), -1);
    ASSERT_TRUE(greg.SetDatePart(3, 1));
    ASSERT_TRUE(greg.SetDatePart(1, 1996));
    ASSERT_TRUE(greg.SetDatePart(2, 2));
    ASSERT_TRUE(greg.SetDatePart(3, 29));
    EXPECT_FALSE(greg.UseCurrentDate());
    changes = 0;
    const struct {
        int index, value;
        bool accepted;
    } writes[] = {{2, 13, true}, {3, 0, true}, {3, 30, true}, {5, 3, true}, {1, 1997, false}, {1, 10000, false}};
    for (const auto &w : writes) {
        SCOPED_TRACE(w.index * 100000 + w.value);
        EXPECT_EQ(greg.SetDatePart(w.index, w.value), w.accepted);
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
    jul.SetDatePart(3, 1);
    jul.SetDatePart(1, 1900);
    jul.SetDatePart(2, 2);
    EXPECT_TRUE(jul.SetDatePart(3, 29));
    EXPECT_EQ(jul.Day(), 29);
    EXPECT_EQ(jul.Month(), 2);
    EXPECT_EQ(jul.Year(), 1900);
}

// The cell a day is drawn in, found through the cell texts.
QPoint dayCell(const TMonthCalendar &cal, int day)
{
    for (int row = 1; row < 7; ++row)
        for (int col = 0; col < 7; ++col)
            if (cal.CellText(col, row) == QString::number(day)) return QPoint(col, row);
    return QPoint(-1, -1);
}

TEST(MonthCalendarTest, MonthPlacedInTheGrid)
{
    TXCalendar cal;
    const struct {
        int year, month, startOfWeek, offset, firstCol, lastRow;
    } months[] = {
        {2008, 6, 0, 1, 0, 5},  // begins on a Sunday
        {2008, 3, 0, -5, 6, 6}, // on a Saturday: six empty cells before it
        {2008, 3, 1, -4, 5, 6}, // weeks from Monday
        {2008, 6, 1, -5, 6, 6},
        {2009, 2, 0, 1, 0, 4},  // 28 days from a Sunday: four rows
    };
    for (const auto &m : months) {
        SCOPED_TRACE(m.year * 100 + m.month);
        cal.SetStartOfWeek(m.startOfWeek);
        cal.SetCalendarDate(QDate(m.year, m.month, 1));
        EXPECT_EQ(cal.MonthOffset(), m.offset);
        EXPECT_EQ(dayCell(cal, 1), QPoint(m.firstCol, 1));
        EXPECT_EQ(cal.Col(), m.firstCol);
        EXPECT_EQ(cal.Row(), 1);
        for (int col = 0; col < m.firstCol; ++col) EXPECT_TRUE(cal.CellText(col, 1).isEmpty());
        EXPECT_EQ(dayCell(cal, cal.ShownMonthLength()).y(), m.lastRow);
        EXPECT_TRUE(cal.CellText(0, 0) == LanguageLocale().dayName(m.startOfWeek == 0 ? 7 : 1, QLocale::ShortFormat));
    }
    EXPECT_TRUE(cal.CellText(7, 1).isEmpty());
    EXPECT_EQ(cal.GetDatePart(0), -1);

    // The Julian February 1900 has a 29th; its 1st is 13 February Gregorian, a Tuesday.
    TJulianCalendar jul;
    jul.SetCalendarDate(QDate(1900, 2, 1));
    EXPECT_EQ(dayCell(jul, 1), QPoint(2, 1));
    EXPECT_EQ(dayCell(jul, 29), QPoint(2, 5));
}

// The weekdays speak the interface's language, not the system's: a German
// interface on an English system and the other way round.
TEST(MonthCalendarTest, WeekdaysInTheInterfaceLanguage)
{
    const QLocale system;
    const struct {
        TLanguages language;
        QLocale::Language systemLanguage;
        const char *monday, *sunday;
    } cases[] = {{lngGERMAN, QLocale::English, "Mo.", "So."},
                 {lngGERMAN, QLocale::C, "Mo.", "So."},
                 {lngENGLISH, QLocale::German, "Mon", "Sun"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.monday);
        QLocale::setDefault(QLocale(c.systemLanguage));
        LoadLanguageFile(c.language, QString());
        TXCalendar cal;
        cal.SetStartOfWeek(1);
        EXPECT_EQ(cal.CellText(0, 0), QLatin1String(c.monday));
        EXPECT_EQ(cal.CellText(6, 0), QLatin1String(c.sunday));
    }
    QLocale::setDefault(system);
    LoadLanguageFile(lngENGLISH, QString());
}

TEST(MonthCalendarTest, ClicksChooseTheDayUnlessReadOnly)
{
    TJulianCalendar cal;
    cal.resize(7 * 30 + 6, 7 * 20 + 6);
    cal.SetCalendarDate(QDate(1900, 2, 10));
    int changes = 0, clicks = 0;
    cal.OnChange = [&](TMonthCalendar *) { ++changes; };
    int dayAtClick = 0;
    QObject::connect(&cal, &TMonthCalendar::Click, [&] {
        ++clicks;
        dayAtClick = cal.Day();
    });
    const QPoint c29 = dayCell(cal, 29);
    QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(c29.x(), c29.y()).center());
    EXPECT_EQ(cal.Day(), 29);
    EXPECT_EQ(clicks, 1);
    // The day is taken before the click is told.
    EXPECT_EQ(dayAtClick, 29);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QPoint(cal.Col(), cal.Row()), c29);
    // Empty cells and the header row choose nothing.
    changes = clicks = 0;
    for (const QPoint cell : {QPoint(0, 0), QPoint(3, 0), QPoint(0, 6), QPoint(6, 6)})
        QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(cell.x(), cell.y()).center());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(cal.Day(), 29);
    // Keys move the selection like the mouse.
    cal.setFocus();
    QTest::keyClick(&cal, Qt::Key_Up);
    EXPECT_EQ(cal.Day(), 22);
    QTest::keyClick(&cal, Qt::Key_Left);
    EXPECT_EQ(cal.Day(), 21);

    // Read-only: clicks and keys do nothing, the program still sets the day.
    cal.SetReadOnly(true);
    changes = clicks = 0;
    const QPoint c3 = dayCell(cal, 3);
    QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(c3.x(), c3.y()).center());
    QTest::keyClick(&cal, Qt::Key_Down);
    EXPECT_EQ(cal.Day(), 21);
    EXPECT_EQ(clicks + changes, 0);
    EXPECT_TRUE(cal.SetDatePart(3, 3));
    EXPECT_EQ(QPoint(cal.Col(), cal.Row()), c3);
    EXPECT_EQ(changes, 1);

    // Today again: no change fired.
    changes = 0;
    cal.SetUseCurrentDate(true);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(cal.CalendarDate(), today);
    EXPECT_EQ(changes, 0);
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

// The plain list keeps its texts in blocks: rows added in parts, an empty one and
// one longer than a block read back as given; a long list is laid out in batches,
// and a row made current meanwhile is scrolled to once the layout is complete.
TEST(QuorListBoxTest, ListViewKeepsItsTextsAndScrollsToARowOfALongList)
{
    TQuorListView view;
    view.resize(240, 200);
    view.show();
    const QString longText(40000, u'x');
    view.addItems(QStringList{QStringLiteral("first"), QString(), longText});
    TQuorListRows more;
    for (int i = 0; i < 60000; ++i) more.append(QStringLiteral("row %1").arg(i));
    view.addItems(std::move(more));
    view.addItems(QStringList{QStringLiteral("last")});
    ASSERT_EQ(view.count(), 60004);
    EXPECT_EQ(view.text(0), QStringLiteral("first"));
    EXPECT_EQ(view.text(1), QString());
    EXPECT_EQ(view.text(2), longText);
    EXPECT_EQ(view.text(3), QStringLiteral("row 0"));
    EXPECT_EQ(view.text(60002), QStringLiteral("row 59999"));
    EXPECT_EQ(view.model()->index(60003, 0).data().toString(), QStringLiteral("last"));
    EXPECT_EQ(view.text(60004), QString());

    view.setCurrentRow(60003);
    const QModelIndex last = view.model()->index(60003, 0);
    // The long row makes the rows wide: only the height is to be in view.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect row = view.visualRect(last);
            return row.isValid() && row.top() >= 0 && row.bottom() < view.viewport()->height();
        },
        5000));
    view.clear();
    EXPECT_EQ(view.count(), 0);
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

// The check list box draws its own boxes: a column as wide as the style's box,
// none on header rows, grey text on disabled rows; the box and Space change it.
TEST(QuorListBoxTest, CheckListDrawsAndTogglesItsBoxes)
{
    TQuorCheckListBox list;
    list.resize(220, 140);
    list.AddItem(QStringLiteral("Group"), true);
    list.AddItem(QStringLiteral("Checked"));
    list.AddItem(QStringLiteral("Unchecked"));
    list.AddItem(QStringLiteral("Disabled"));
    list.SetChecked(1, true);
    list.item(3)->setFlags(list.item(3)->flags() & ~Qt::ItemIsEnabled);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    EXPECT_TRUE(list.CheckArea(0).isEmpty());
    const QRect boxChecked = list.CheckArea(1), boxUnchecked = list.CheckArea(2);
    ASSERT_FALSE(boxChecked.isEmpty());
    EXPECT_EQ(boxChecked.left(), list.visualItemRect(list.item(1)).left());
    EXPECT_EQ(boxChecked.width(), list.style()->pixelMetric(QStyle::PM_IndicatorWidth));

    const QImage img = list.viewport()->grab().toImage();
    const auto colours = [&img](QRect r) {
        QSet<QRgb> set;
        r &= img.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) set.insert(img.pixel(x, y));
        return set;
    };
    // The header's row has no box: its text begins 2 pixels in, on the header colour.
    const QRect headerRow = list.visualItemRect(list.item(0));
    const QRect headerBoxPlace(headerRow.left(), headerRow.top(), boxChecked.width(), headerRow.height());
    EXPECT_EQ(colours(QRect(headerRow.left(), headerRow.top(), 2, headerRow.height())),
              QSet<QRgb>{list.palette().color(QPalette::Button).rgb()});
    EXPECT_TRUE(colours(headerBoxPlace).contains(list.palette().color(QPalette::ButtonText).rgb()));
    EXPECT_GT(colours(boxUnchecked).size(), 1);
    EXPECT_NE(img.copy(boxChecked), img.copy(boxUnchecked));
    // Enabled text is in the text colour, disabled text is not.
    const QRgb text = list.palette().color(QPalette::Active, QPalette::Text).rgb();
    const auto textPart = [&](int row) {
        QRect r = list.visualItemRect(list.item(row));
        r.setLeft(r.left() + boxChecked.width());
        return colours(r);
    };
    EXPECT_TRUE(textPart(2).contains(text));
    EXPECT_FALSE(textPart(3).contains(text));

    // A click on the box changes it; on the text, only the selection moves.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, boxUnchecked.center());
    EXPECT_TRUE(list.Checked(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center() + QPoint(40, 0));
    EXPECT_TRUE(list.Checked(2));
    EXPECT_EQ(list.currentRow(), 2);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.Checked(2));
    // Disabled rows and headers stay as they are.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CheckArea(3).center());
    EXPECT_FALSE(list.Checked(3));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, headerBoxPlace.center());
    EXPECT_FALSE(list.Checked(0));

    // Right to left: the box at the right.
    list.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(list.CheckArea(1).right(), list.visualItemRect(list.item(1)).right());
}

// ------------------------------------------------------------------ size grip

TEST(SizeGripTest, KeepsToTheCornerAndDrawsRidgesOnAColouredParent)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(200, 100, 50));
    window.setPalette(pal);
    auto *grip = new TSizeGrip(&window);
    grip->setFixedSize(32, 32);
    window.resize(300, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(299, 239));
    window.resize(260, 200);
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(259, 199));
    // n = 32: each ridge is two white lines and four lines of the parent's colour halved.
    const QImage img = grip->grab().toImage();
    const QColor shadow(100, 50, 25);
    for (const int k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        for (int i : {8 * k + 1, 8 * k})
            EXPECT_EQ(img.pixelColor(31 - i, 31), QColor(Qt::white));
        for (int i = 8 * k - 4; i <= 8 * k - 1; ++i) {
            EXPECT_EQ(img.pixelColor(31 - i, 31), shadow);
            EXPECT_EQ(img.pixelColor(31, 31 - i), shadow);
        }
    }
    EXPECT_EQ(img.pixelColor(0, 0), QColor(200, 100, 50));
}

} // namespace

// ------------------------------------------------------------------ progress bar

// A value set between the steps of a long job shows with the next update of the
// window, not within the step: the bar is not painted until events are handled.
TEST(ProgressBarTest, ValueSetLaterIsPaintedWithTheNextUpdate)
{
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.resize(200, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::processEvents();
    bar.installEventFilter(&paints);

    for (const int value : {10, 50, 100}) {
        SCOPED_TRACE(value);
        paints.count = 0;
        SetProgressLater(&bar, value);
        EXPECT_EQ(bar.value(), value);
        EXPECT_EQ(paints.count, 0);
        QCoreApplication::processEvents();
        EXPECT_GE(paints.count, 1);
    }
    // An unchanged value asks for no paint.
    paints.count = 0;
    SetProgressLater(&bar, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    // The plain setter of the same change paints on the spot: what the helper avoids.
    bar.setValue(0);
    EXPECT_GE(paints.count, 1);
}
