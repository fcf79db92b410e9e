/*
 * Checks the geometry, captions and hints of the person window on a form that is really shown.
 * SetUp opens it at 1000 by 700 pixels. A test then changes the quick event arrays, the language,
 * the person or the size, lets the form lay itself out, and compares widget positions with sizes
 * worked out again from the logical DPI and the row pitch. The quick event arrays are globals read
 * by the form, so a change shows only after PostLanguageChange, and the fixture puts their values
 * back afterwards.
 */
#include "model/TreeFixture.h"

#include "common/EnglishTexts.h"
#include "controls/QuorSmartEdit.h"
#include "controls/RichEditLine.h"
#include "model/GEDCOMclassesFamily.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "people/Indi.h"
#include "people/TaskAdvisorBar.h"
#include "people/TaskClasses.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>

using zolt::test::TreeTest;

namespace
{

class IndiLayoutTest : public TreeTest
{
protected:
    zolt::test::EnglishTexts english;
    // Copies of the two global arrays, which tests overwrite row by row or as a whole.
    std::array<TEventCode, 8> indiRows{};
    std::array<TEventCode, 4> famRows{};
    TIndiForm *form = nullptr;

    void SetUp() override
    {
        TreeTest::SetUp();
        ResetShellSettings();
        // Saved after ResetShellSettings, so TearDown restores what the arrays held at this point,
        // not what they held before SetUp.
        indiRows = IndiQuickEvents;
        famRows = FamQuickEvents;
        form = OpenIndiForm();
        form->show();
        form->resize(1000, 700);
        // Show, resize and layout requests may still be queued; positions read before they run
        // would belong to the old size.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Goes by the global IndiForm, not by the form member, so a null global skips the
        // deletion.
        if (IndiForm) {
            IndiForm->close();
            delete IndiForm;
        }
        // Objects handed to deleteLater are freed here, before the base fixture's own teardown, as
        // no event loop follows that would free them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IndiQuickEvents = indiRows;
        FamQuickEvents = famRows;
        TreeTest::TearDown();
    }
    void resize(int w, int h)
    {
        form->resize(w, h);
        QApplication::processEvents();
    }
    // The fixed part is 125 pixels at 96 DPI and scales with the DPI; the row pitch is added
    // unscaled. The sum is rounded once: at 120 DPI with a pitch of 30, four rows give 156.25 +
    // 120 = 276.25, so 276.
    int expectedPersonHeight(int rows) const
    {
        return int(std::nearbyint(form->logicalDpiY() * 125 / 96.0 + form->RowPitch() * rows));
    }
    // Window coordinates of a widget.
    QRect inForm(const QWidget *w) const { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); }
};

// The number of the last used row decides how many rows are reserved, with four as the least;
// empty rows in between keep their space.
TEST_F(IndiLayoutTest, PersonPanelReservesTheConfiguredRows)
{
    EXPECT_EQ(form->NumIndiEventEditors, 4);
    EXPECT_EQ(form->PersonPanel->height(), expectedPersonHeight(4));
    // Only row 7 added: rows 5 and 6 stay empty, row 7 keeps its place.
    IndiQuickEvents[6] = evOCCU;
    form->PostLanguageChange();
    QApplication::processEvents();
    EXPECT_EQ(form->NumIndiEventEditors, 7);
    EXPECT_EQ(form->PersonPanel->height(), expectedPersonHeight(7));
    EXPECT_EQ(form->MarriagePanel->height(), form->PersonPanel->height());
    const TEventEditorRow &row1 = form->IndiEventEditors[0], &row7 = form->IndiEventEditors[6];
    EXPECT_EQ(form->IndiEventEditors[1].Date->y() - row1.Date->y(), form->RowPitch());
    EXPECT_EQ(row7.Type->y() - row1.Date->y(), 6 * form->RowPitch());
    EXPECT_TRUE(form->IndiEventEditors[4].Caption->isHidden());
    // Fewer than four rows still reserve four.
    IndiQuickEvents = {evBIRT, evNONE, evNONE, evNONE, evNONE, evNONE, evNONE, evNONE};
    form->PostLanguageChange();
    // The count is already the new one when PostLanguageChange returns, so no events are processed
    // before this check.
    EXPECT_EQ(form->NumIndiEventEditors, 4);
}

TEST_F(IndiLayoutTest, RowLabelsTextsAndFieldShares)
{
    IndiQuickEvents[4] = evCHRA; // "Adult Christening": too wide for the column
    FamQuickEvents[2] = evENGA;
    form->PostLanguageChange();
    QApplication::processEvents();
    // The least width of the label column, 58 pixels at 96 DPI. Halves round to the even number:
    // 120 DPI gives 72.5, so 72.
    const int w0 = int(std::nearbyint(form->logicalDpiX() * 58 / 96.0));
    const TEventEditorRow &birth = form->IndiEventEditors[0];
    const TEventEditorRow &adult = form->IndiEventEditors[4];
    EXPECT_EQ(birth.Caption->text(), GetText(5041) + u':');
    EXPECT_FALSE(birth.Caption->wordWrap());
    EXPECT_TRUE(adult.Caption->wordWrap());
    EXPECT_EQ(adult.Caption->font().pointSize(), 7);
    // Person and family rows share one label column, so its width is the widest visible caption on
    // either side, but not less than w0.
    int widest = w0;
    for (const TEventEditorRow &row : form->IndiEventEditors)
        if (!row.Caption->isHidden()) widest = std::max(widest, row.Caption->width());
    for (const TEventEditorRow &row : form->FamEventEditors)
        if (!row.Caption->isHidden()) widest = std::max(widest, row.Caption->width());
    EXPECT_EQ(form->LabelColumnWidth, widest);
    // Index 2 is the last family row in use. The minimum of four rows does not hold on this side.
    EXPECT_EQ(form->NumFamEventEditors, 3);
    for (const TEventEditorRow *row : std::initializer_list<const TEventEditorRow *>{&birth, &form->FamEventEditors[0]}) {
        EXPECT_EQ(row->Date->x(), row->Caption->x() + form->LabelColumnWidth);
        // Date and place share what is left between the date's left edge and the detail button,
        // less the "In" label and a gap of 8. The date gets 80 parts of 203: with Date at 100, In
        // 20 wide and Detail at 534, 406 pixels are free, 160 for the date and 246 for the place.
        const int share = int(std::nearbyint((row->Detail->x() - row->In->width() - row->Date->x() - 8) * 80.0 / 203.0));
        EXPECT_EQ(row->Date->width(), share);
        // QRect::right() is the last pixel inside the rectangle, so the neighbour starts at
        // right() + 1.
        EXPECT_EQ(row->In->x(), row->Date->geometry().right() + 1);
        EXPECT_EQ(row->Place->x(), row->In->geometry().right() + 1);
        EXPECT_EQ(row->Place->geometry().right() + 1, row->Detail->x() - 8);
        // Centred on the date field.
        EXPECT_LE(std::abs(row->Caption->geometry().center().y() - row->Date->geometry().center().y()), 1);
    }
    // Hints: the date's with the date format once on a new line, the detail button's by id + 1000.
    EXPECT_TRUE(birth.Date->toolTip().contains(GetText(6041)));
    // An empty format would make the count below meaningless, so the test stops here.
    ASSERT_FALSE(DateDisplaySettings.Show.isEmpty());
    EXPECT_EQ(birth.Date->toolTip().count(DateDisplaySettings.Show), 1) << birth.Date->toolTip().toStdString();
    EXPECT_EQ(birth.Detail->toolTip(), GetText(4290));
    EXPECT_EQ(adult.Detail->toolTip(), EventTypeName(evCHRA));
    EXPECT_EQ(TIndiForm::EventRowTextId(evDIV, 2), 6056);
    EXPECT_EQ(TIndiForm::EventRowTextId(evOCCU, 1), 5411);
    EXPECT_EQ(TIndiForm::EventRowTextId(evOCCU, 3), 8100 + int(evOCCU));
}

TEST_F(IndiLayoutTest, PanelsShareTheWidthAndTheChildrenFillTheRest)
{
    for (const int width : {780, 1001, 1400}) {
        SCOPED_TRACE(width);
        resize(width, 750);
        const int W = form->Panel1->width();
        // Of the 16 pixels, 6 are the gap between the panels and 10 are left for the outer edges.
        // The division drops an odd pixel: W = 1001 gives 492 for each panel.
        const int half = (W - 16) / 2;
        EXPECT_EQ(form->PersonPanel->width(), half);
        EXPECT_EQ(form->MarriagePanel->width(), half);
        EXPECT_EQ(form->MarriagePanel->x() - form->PersonPanel->geometry().right() - 1, 6);
        EXPECT_EQ(form->PersonPanel->y(), form->MarriagePanel->y());
        // A narrow window keeps both parent panels at 211 pixels at least.
        EXPECT_EQ(form->FatherPanel->width(), std::max(half / 2, 211));
        EXPECT_EQ(form->MotherPanel->width(), form->FatherPanel->width());
        EXPECT_EQ(form->MotherPanel->x() - form->FatherPanel->geometry().right() - 1, 3);
        EXPECT_EQ(form->ChildrenPanel->y(), form->PersonPanel->geometry().bottom() + 1 + 6);
        EXPECT_EQ(form->ChildrenPanel->geometry().bottom() + 1, form->Panel1->height() - 10);
        // The window may not shrink further than to leave 150 pixels from the top of the children
        // panel.
        EXPECT_EQ(form->minimumHeight(), inForm(form->ChildrenPanel).top() + 150);
        EXPECT_EQ(form->FirstName->width(), form->Lastname->width());
    }
}

TEST_F(IndiLayoutTest, ChildrenEndAboveTheTaskBar)
{
    InstallTaskChecks();
    auto *p = new TIndividual;
    // A death a century before the birth gives the task checks something to report, which brings
    // up the bar.
    p->SetPrimaryDateStr(evBIRT, QStringLiteral("1900"));
    p->SetPrimaryDateStr(evDEAT, QStringLiteral("1800"));
    form->SetIndividual(p, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(form->InfoBar->isVisible());
    EXPECT_LE(inForm(form->ChildrenPanel).bottom() + 10, inForm(form->InfoBar).top());
    EXPECT_EQ(inForm(form->InfoBar).bottom(), form->height() - 1);
    // The person leaves the form before the checks that reported on him are freed.
    form->SetIndividual(nullptr, nullptr);
    FreeTaskChecks();
}

TEST_F(IndiLayoutTest, ListsShowTheirEmptyTextsAndItemHeight)
{
    EXPECT_EQ(form->Marriages->NoItemsText(), GetText(5029));
    EXPECT_EQ(form->Children->NoItemsText(), GetText(5039));
    EXPECT_EQ(form->Marriages->property("itemHeight").toInt(), 4 + QFontInfo(form->font()).pixelSize());
    auto *p = new TIndividual;
    auto *partner = new TIndividual;
    auto *fam = new TFamily;
    fam->Husband = p;
    fam->wife = partner;
    // The marriage is linked from both sides: the family names its partners, and each partner
    // lists the family.
    p->AddMarriage(fam);
    partner->AddMarriage(fam);
    form->SetIndividual(p, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(form->Marriages->count(), 1);
    EXPECT_EQ(form->Marriages->visualItemRect(form->Marriages->item(0)).height(),
              form->Marriages->property("itemHeight").toInt());
}

TEST_F(IndiLayoutTest, GermanPagerTabsAreNotClipped)
{
    LoadLanguageFile(lngGERMAN, {});
    form->PostLanguageChange();
    resize(780, 600);
    for (QTabWidget *pager : {form->IndiPageControl, form->MarriagePageControl}) {
        QTabBar *tabs = pager->tabBar();
        EXPECT_EQ(pager->tabText(0), GetText(5040));
        // The tabs at their preferred width must fit the pager, and the last tab must end inside
        // the bar, at the narrow width of 780.
        EXPECT_LE(tabs->sizeHint().width(), pager->width()) << pager->objectName().toStdString();
        EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width());
    }
}

} // namespace
