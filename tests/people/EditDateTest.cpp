/*
 * Drives the date dialog through its two entry functions, for a single date and for a time range,
 * and checks the text it hands back. The dialog is not left waiting for a user: a global hook
 * receives the shown form, lets the test act on it and returns the form's modal result. After OK
 * the edited text is read from the global EditDateResult. The tests cover the relation list, the
 * first and second date field, and the Gregorian, Julian, Hebrew and French pages, which have to
 * show the same day as the text.
 */
#include "common/EnglishTexts.h"
#include "controls/EditDate.h"
#include "controls/MonthCalendar.h"
#include "model/GEDCOMclassesTree.h"
#include "model/DateDisplaySettings.h"
#include "model/Language.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class EditDateTest : public ::testing::Test
{
protected:
    zolt::test::EnglishTexts english;
    // The hook refers to arguments of run() that are gone once run() has returned, so it must not
    // outlive the test.
    void TearDown() override { EditDateRunHook = nullptr; }

    // Runs the dialog function with a hook that drives the shown form.
    static int run(const QString &text, const std::function<void(TEditDateForm *)> &drive,
                   TEditDateMode mode = mmDate, TDateCalendar cal = calGregorian)
    {
        // Captures by reference, which holds because the dialog calls the hook before run()
        // returns. A second run() in the same test simply replaces it.
        EditDateRunHook = [&](TEditDateForm *f) {
            // Delivers the pending show and focus events first, so that visibility and focus can
            // be checked in drive.
            QApplication::processEvents();
            drive(f);
            // The value that ends up as the result of run(): 1 after OK, 2 after Escape, 0 when
            // the window is just closed.
            return f->mymodal;
        };
        // The calendar counts for the single date only; the time range dialog takes none, so cal
        // is ignored there.
        return mode == mmDate ? EditDateDialog(text, cal) : EditTimeRangeDialog(text);
    }
    static void ok(TEditDateForm *f) { QTest::mouseClick(f->OKButton, Qt::LeftButton); }
};

TEST_F(EditDateTest, RangeOpensOnItsRowAndComesBackWhole)
{
    EXPECT_EQ(run(QStringLiteral("between 1900 and 1910"),
                  [](TEditDateForm *f) {
                      // Row 3 is the relation found in the text. The list has ten rows in this
                      // mode, against four in time range mode.
                      EXPECT_EQ(f->Typ->currentIndex(), 3);
                      EXPECT_EQ(f->Typ->count(), 10);
                      EXPECT_EQ(f->Typ->itemText(3), QStringLiteral("between ... and ..."));
                      EXPECT_EQ(f->Typ->itemText(9), QStringLiteral("from ... to ..."));
                      EXPECT_TRUE(f->Edit2->isVisible());
                      EXPECT_EQ(f->Edit2Label->text(), QStringLiteral("and"));
                      // 1910 is later than 1900, so the first field carries no error mark.
                      EXPECT_FALSE(f->Edit1->property("dateError").toBool());
                      ok(f);
                  }),
              1);
    EXPECT_EQ(EditDateResult, QStringLiteral("between 1900 and 1910"));
}

// The dialog is named as the command that opens it, in either mode and language.
TEST_F(EditDateTest, CaptionNamesTheDialog)
{
    for (const auto &[lang, caption] : {std::pair{lngENGLISH, "Date Editor"}, std::pair{lngGERMAN, "Datums-Editor"}}) {
        LoadLanguageFile(lang, {});
        // The form is neither confirmed nor cancelled here, since just the title matters.
        for (const TEditDateMode mode : {mmDate, mmTimeRange})
            run(QStringLiteral("1900"), [&](TEditDateForm *f) { EXPECT_EQ(f->windowTitle(), QString::fromUtf8(caption)); },
                mode);
    }
    // Back to English, in which the other tests expect their texts.
    LoadLanguageFile(lngENGLISH, {});
}

TEST_F(EditDateTest, TimeRangeModeDropsOtherRelations)
{
    // "about" is no time range relation, so the dialog falls back to row 0, the plain date, and OK
    // returns the year without the word.
    EXPECT_EQ(run(QStringLiteral("about 1850"),
                  [](TEditDateForm *f) {
                      EXPECT_EQ(f->Typ->count(), 4);
                      EXPECT_EQ(f->Typ->currentIndex(), 0);
                      EXPECT_EQ(f->Typ->itemText(1), QStringLiteral("from ..."));
                      ok(f);
                  },
                  mmTimeRange),
              1);
    EXPECT_EQ(EditDateResult, QStringLiteral("1850"));
}

TEST_F(EditDateTest, SecondDateNotLaterColoursBothFieldsButOkStillReturns)
{
    // The second date has to be strictly later: one pair is reversed, the other equal, and both
    // count as wrong. The mark is a warning and does not hold back OK, which returns the text
    // unchanged.
    for (const char *text : {"between 1910 and 1900", "from 1900 to 1900"}) {
        EXPECT_EQ(run(QString::fromLatin1(text),
                      [](TEditDateForm *f) {
                          EXPECT_TRUE(f->Edit1->property("dateError").toBool());
                          EXPECT_TRUE(f->Edit2->property("dateError").toBool());
                          ok(f);
                      }),
                  1);
        EXPECT_EQ(EditDateResult, QString::fromLatin1(text));
    }
}

TEST_F(EditDateTest, ChoosingARangeFocusesTheEmptySecondField)
{
    run(QStringLiteral("1900"), [](TEditDateForm *f) {
        // A widget can get the keyboard focus only in an active window.
        f->activateWindow();
        f->Typ->setFocus();
        // Calls the handler with the row directly, as if "between ... and ..." had been chosen in
        // the list.
        f->TypChange(3);
        EXPECT_TRUE(f->Edit2->isVisible());
        EXPECT_TRUE(f->Edit2->hasFocus() || QApplication::focusWidget() == f->Edit2);
        f->Edit2->setText(QStringLiteral("1920"));
        f->TypChange(1); // before: one date; the leftover second date must not stay
        EXPECT_FALSE(f->Edit2->isVisible());
        ok(f);
    });
    EXPECT_EQ(EditDateResult, QStringLiteral("before 1900"));
}

TEST_F(EditDateTest, PagesFollowTheDate)
{
    // Without a day the calendars show day 1 and the other pages stay as they were.
    run(QStringLiteral("MAR 1850"), [](TEditDateForm *f) {
        EXPECT_EQ(f->GregCalendar->Day(), 1);
        EXPECT_EQ(f->GregCalendar->Month(), 3);
        EXPECT_EQ(f->GregYear->value(), 1850);
        // Without a day there is nothing to convert, so the Hebrew page has no result and the
        // French page stays on its first row.
        EXPECT_EQ(f->HebResult->text(), QString());
        EXPECT_EQ(f->FrYear->currentIndex(), 0);
        f->CancelClick();
    });
    run(QStringLiteral("3 OCT 2024"), [](TEditDateForm *f) {
        // 3 October 2024 is 1 Tishri 5785, and 20 September in the Julian calendar, which is 13
        // days behind in this century.
        EXPECT_EQ(f->HebYear->value(), 5785);
        EXPECT_EQ(f->HebMonth->currentText(), QStringLiteral("Tishri"));
        EXPECT_EQ(f->HebDay->value(), 1);
        EXPECT_EQ(f->HebResult->text(), QStringLiteral("3.10.2024"));
        EXPECT_EQ(f->JulCalendar->Day(), 20);
        EXPECT_EQ(f->JulCalendar->Month(), 9);
        f->CancelClick();
    });
    // An empty date opens on today's month and stays empty with OK.
    EXPECT_EQ(run(QString(),
                  [](TEditDateForm *f) {
                      // Even without a date the calendars need a month to show, while the field
                      // itself has to stay empty so that OK does not invent a date.
                      const QDate today = QDate::currentDate();
                      EXPECT_EQ(f->GregYear->value(), today.year());
                      EXPECT_EQ(f->GregCalendar->Year(), today.year());
                      EXPECT_EQ(f->GregCalendar->Month(), today.month());
                      EXPECT_EQ(f->JulYear->value(), today.year());
                      EXPECT_TRUE(f->Edit1->text().isEmpty());
                      ok(f);
                  }),
              1);
    EXPECT_TRUE(EditDateResult.isEmpty()) << EditDateResult.toStdString();
    // 5783 has 12 months: Nisan is the seventh row.
    run(QStringLiteral("23 MAR 2023"), [](TEditDateForm *f) {
        // The row in the list is not the month number: Nisan is month 8 but stands in row 7 of a
        // common year, as Adar II is left out.
        EXPECT_EQ(f->HebMonth->count(), 12);
        EXPECT_EQ(f->HebMonth->currentText(), QStringLiteral("Nisan"));
        EXPECT_EQ(f->HebDay->value(), 1);
        // Into a leap year: Adar II appears and Nisan stays Nisan.
        f->HebYear->setValue(5784);
        // The selection has to follow the month and not the row. Keeping the seventh row would
        // have turned Nisan into Adar II; 1 Nisan 5784 is 9 April 2024.
        EXPECT_EQ(f->HebMonth->count(), 13);
        EXPECT_EQ(f->HebMonth->currentText(), QStringLiteral("Nisan"));
        EXPECT_EQ(f->HebResult->text(), QStringLiteral("9.4.2024"));
        f->CancelClick();
    });
    // 1806 lies after the republican calendar: no year and month rows.
    run(QStringLiteral("1 JAN 1806"), [](TEditDateForm *f) {
        // An index of -1 means that no row is selected, in contrast to row 0, which would show
        // year I.
        EXPECT_EQ(f->FrYear->currentIndex(), -1);
        EXPECT_EQ(f->FrMonth->currentIndex(), -1);
        f->CancelClick();
    });
    run(QStringLiteral("9 NOV 1799"), [](TEditDateForm *f) {
        EXPECT_EQ(f->FrYear->currentText(), QStringLiteral("VIII"));
        EXPECT_EQ(f->FrMonth->currentText(), QStringLiteral("Brumaire"));
        EXPECT_EQ(f->FrDay->value(), 18);
        f->CancelClick();
    });
}

TEST_F(EditDateTest, FrenchPageWritesTheFirstField)
{
    run(QStringLiteral("1 JAN 1806"), [](TEditDateForm *f) {
        // Rows count from 0, so 13 is year XIV. Starting from 1806, where nothing is selected, the
        // date can come only from the values set here.
        f->FrYear->setCurrentIndex(13); // XIV
        f->FrMonth->setCurrentIndex(0);
        f->FrDay->setValue(1);
        f->FrenchChange();
        // 1.1.14 is the day after the end of year XIII, 23 September 1805.
        EXPECT_EQ(f->Edit1->text(), QStringLiteral("23 Sep 1805"));
        ok(f);
    });
    EXPECT_EQ(EditDateResult, QStringLiteral("23 Sep 1805"));
}

TEST_F(EditDateTest, CalendarClickGoesIntoTheLastField)
{
    run(QStringLiteral("between 1900 and 1910"), [](TEditDateForm *f) {
        f->Edit2->setFocus();
        // Names the field that had the cursor last; a click in the calendar is written into that
        // one, here the second.
        f->lastcursorfield = 2;
        f->GregCalendar->SetDatePart(TMonthCalendar::PartYear, 1911);
        f->GregCalendar->SetDatePart(TMonthCalendar::PartMonth, 2);
        f->GregCalendar->SetDatePart(TMonthCalendar::PartDay, 14);
        // Writes the day now set in the calendar into the field. The first date and the relation
        // stay as they were.
        f->CalendarClick();
        EXPECT_EQ(f->Edit2->text(), QStringLiteral("14 Feb 1911"));
        ok(f);
    });
    EXPECT_EQ(EditDateResult, QStringLiteral("between 1900 and 14 Feb 1911"));
}

TEST_F(EditDateTest, JulianDateKeepsItsCalendar)
{
    run(
        QStringLiteral("5 OCT 1582"),
        [](TEditDateForm *f) {
            // The pages open on the same day: 15 October 1582 Gregorian.
            EXPECT_EQ(f->GregCalendar->Day(), 15);
            // Both calendars show day number 2299161: 5 October Julian is 15 October Gregorian,
            // ten days apart.
            EXPECT_EQ(f->GregCalendar->Month(), 10);
            EXPECT_EQ(f->JulCalendar->Day(), 5);
            // A Gregorian day picked is stored as the Julian day it is.
            f->GregCalendar->SetDatePart(TMonthCalendar::PartDay, 25);
            f->CalendarClick();
            // 25 October Gregorian less ten days. The field holds Julian dates here, so this 15
            // October is not the one the Gregorian page opened on.
            EXPECT_EQ(f->Edit1->text(), QStringLiteral("15 Oct 1582"));
            ok(f);
        },
        mmDate, calJulian);
    EXPECT_EQ(EditDateResult, QStringLiteral("15 Oct 1582"));
}

TEST_F(EditDateTest, CancelAndCloseBoxResults)
{
    EditDateResult = QStringLiteral("kept");
    // Escape counts as Cancel and gives 2, whereas the close box below gives 0, so a caller can
    // tell them apart.
    EXPECT_EQ(run(QStringLiteral("1850"), [](TEditDateForm *f) {
                  QTest::keyClick(f, Qt::Key_Escape);
              }),
              2);
    EXPECT_EQ(run(QStringLiteral("1850"), [](TEditDateForm *f) { f->close(); }), 0);
}

// A number that cannot be the month swaps with the day: the dialog opens on the
// swapped date, says so, and OK gives that date; the text and the calendar agree.
TEST_F(EditDateTest, SwappedDayAndMonthAreOfferedForConfirmation)
{
    // Runs in both languages because the note and the month words come from the language file,
    // while the reading of the digits must stay the same.
    for (const TLanguages lang : {lngENGLISH, lngGERMAN}) {
        LoadLanguageFile(lang, {});
        // Month first: 25 cannot be a month, so 25/12 is read as 25 December and written back as
        // 12/25.
        SetDateFormat(QStringLiteral("M/d/yyyy"));
        EXPECT_EQ(run(QStringLiteral("25/12/1985"),
                      [](TEditDateForm *f) {
                          EXPECT_TRUE(f->SwapNote->isVisible());
                          EXPECT_EQ(f->SwapNote->text(), GetText(5936));
                          EXPECT_EQ(f->Edit1->text(), QStringLiteral("12/25/1985"));
                          EXPECT_EQ(f->GregCalendar->Day(), 25);
                          EXPECT_EQ(f->GregCalendar->Month(), 12);
                          EXPECT_EQ(f->GregCalendar->Year(), 1985);
                          ok(f);
                      }),
                  1);
        EXPECT_EQ(EditDateResult, QStringLiteral("12/25/1985"));

        // A date that is read without a swap shows no note; typing a swapped one
        // into the field shows it and writes the date as now read.
        SetDateFormat(QStringLiteral("dd.MM.yyyy"));
        // A date that starts with the year is read as year, month, day whatever the format, so 03
        // is the month and nothing is swapped.
        run(QStringLiteral("1985-03-12"), [](TEditDateForm *f) {
            EXPECT_FALSE(f->SwapNote->isVisible());
            EXPECT_EQ(f->Edit1->text(), QStringLiteral("12.03.1985"));
            EXPECT_EQ(f->GregCalendar->Month(), 3);
            EXPECT_EQ(f->GregCalendar->Year(), 1985);
            f->Edit1->setText(QStringLiteral("03/25/1986"));
            // setText alone does not read the date; leaving the field does. With the day first,
            // 03/25 would need a month 25, so it becomes 25 March.
            f->Edit1Exit();
            EXPECT_TRUE(f->SwapNote->isVisible());
            EXPECT_EQ(f->Edit1->text(), QStringLiteral("25.03.1986"));
            EXPECT_EQ(f->GregCalendar->Day(), 25);
            EXPECT_EQ(f->GregCalendar->Month(), 3);
            f->Edit1->setText(QStringLiteral("26.03.1986"));
            f->Edit1Exit();
            // The note belongs to the last text read, and 26.03. fits the format without a swap.
            EXPECT_FALSE(f->SwapNote->isVisible());
            ok(f);
        });
        EXPECT_EQ(EditDateResult, QStringLiteral("26.03.1986"));
    }
}

// A day without its month cannot be shown in the calendar: the field shows the
// month and year the calendar shows.
TEST_F(EditDateTest, TextAndCalendarAgree)
{
    SetDateFormat(QStringLiteral("M/d/yyyy"));
    run(QStringLiteral("?/3/2012"), [](TEditDateForm *f) {
        // With the month first, "?/3" is day 3 of an unknown month. The day is dropped with it and
        // the calendar falls back to January.
        EXPECT_EQ(f->Edit1->text(), QStringLiteral("2012"));
        EXPECT_EQ(f->GregCalendar->Month(), 1);
        EXPECT_EQ(f->GregCalendar->Year(), 2012);
        f->Edit1->setText(QStringLiteral("30/2/1985"));
        f->Edit1Exit();
        // 30 cannot be a month, and swapped it would be 30 February, which does not exist either,
        // so just the year remains.
        EXPECT_EQ(f->Edit1->text(), QStringLiteral("1985"));
        EXPECT_EQ(f->GregCalendar->Year(), 1985);
        f->CancelClick();
    });
}

TEST_F(EditDateTest, UnreadableAndHugeTextsDoNotBreakTheDialog)
{
    // A tree of its own is made current, so that a change made by the dialog would show in it.
    TFamTree tree;
    SetCurrentTree(&tree);
    tree.ClearModified();
    // Words without a date, a text of 100000 digits, and numbers far beyond a day, month and year;
    // opening and confirming them must work.
    for (const QString &text : {QStringLiteral("sometime around the war"), QString(100000, u'9'),
                                QStringLiteral("99999999 99 99999999")}) {
        run(text, [](TEditDateForm *f) { ok(f); });
    }
    EXPECT_FALSE(tree.Touched());
    // The tree is a local object, so it must not stay the current one after the test.
    SetCurrentTree(nullptr);
}

} // namespace
