/*
 * Drives the page setup dialog without a real printer or chart window. A fake printer list stands
 * in for the system's, and a fake host keeps the settings the dialog writes and counts how often
 * it applies them. The tests set up both fakes first, then open the form, then play the user by
 * changing controls and sending their signals, and finally read the results from the form, the
 * host and the printers. Most checks on the host compare its apply count before and after a step,
 * so an extra or a missing apply shows up as a failure.
 */
#include "FakePrinters.h"
#include "controls/PrintDocument.h"
#include "controls/PrintLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Stands in for the window that owns the chart. Settings are really stored, so a test can see what
// the form wrote back, while applies and page orientations are just recorded.
class FakeHost : public TPrintLayoutHost
{
public:
    TPrintRenderSettings settings;
    bool tree = false;
    int pages = 3;
    int applies = 0;
    QList<int> orientations;
    TQuorPrintDocument doc;

    // Sheet and paper are both A4, so the document is a single tile until a test enlarges it.
    FakeHost()
    {
        doc.SetWidth(210);
        doc.SetHeight(297);
        doc.SetPaperWidth(210);
        doc.SetPaperHeight(297);
        doc.SetNumPages(3);
    }
    TPrintRenderSettings RenderSettings() const override { return settings; }
    void SetRenderSettings(const TPrintRenderSettings &s) override { settings = s; }
    bool IsTreeGraph() const override { return tree; }
    void SetPageOrientation(int o) override { orientations.append(o); }
    void ApplyChanges() override { ++applies; }
    int PageCount() const override { return pages; }
    TQuorPrintDocument *PrintDocument() override { return &doc; }
    QPixmap OrientationPicture(bool landscape) const override
    {
        QPixmap pm(landscape ? 32 : 24, landscape ? 24 : 32);
        pm.fill(Qt::gray);
        return pm;
    }
};

// Member order matters: members are destroyed in reverse, so the form goes before the host it
// points to and before the fake printers.
struct PrintLayoutFixture : ::testing::Test {
    FakePrintersScope scope;
    FakePrinters &printers = *scope.fake;
    FakeHost host;
    std::unique_ptr<TPrintLayoutForm> form;
    QStringList messages;

    // Showing the form already applies once, so the host and the message handler have to be set
    // before show(). A second call replaces the form but keeps host, printers and messages as they
    // are.
    void open()
    {
        form = std::make_unique<TPrintLayoutForm>();
        form->GraphForm = &host;
        form->OnMessage = [this](const QString &m) { messages.append(m); };
        form->show();
    }

    // Plays a user who edits a field and leaves it. setText() alone does not send editingFinished,
    // so the signal is sent by hand.
    void leave(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }

    // Picks an entry by its data, not its row, because the printer list is sorted. Qt sends
    // activated only for a user's choice, so it is sent by hand here. A failed ASSERT_GE ends just
    // this helper; the calling test goes on.
    void choose(QComboBox *box, const QVariant &data)
    {
        const int i = box->findData(data);
        ASSERT_GE(i, 0) << data.toString().toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

} // namespace

TEST_F(PrintLayoutFixture, OpeningAppliesOnceAndFillsTheControls)
{
    host.settings.LeftMargin = 12.25;
    open();
    EXPECT_EQ(host.applies, 1);
    EXPECT_EQ(PrintLayoutForm, form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Page Setup"));
    EXPECT_TRUE(form->PrintButton->isEnabled());
    // Sorted by name; each item keeps the system's index.
    ASSERT_EQ(form->PrinterSelect->count(), 2);
    EXPECT_EQ(form->PrinterSelect->itemText(0), QStringLiteral("Alpha Inkjet"));
    EXPECT_EQ(form->PrinterSelect->itemData(0).toInt(), 1);
    EXPECT_EQ(form->PrinterSelect->currentText(), QStringLiteral("Zeta Laser"));
    EXPECT_EQ(form->PageSizes->currentData().toInt(), 9);
    EXPECT_TRUE(form->PageSizes->isEnabled());
    EXPECT_EQ(form->LeftMarginMM->text(), QStringLiteral("12.3")); // one decimal (12.25 rounds to even)
    EXPECT_DOUBLE_EQ(form->PaperWidth, 210);
    EXPECT_DOUBLE_EQ(form->minLeftMargin, 4.2);
    EXPECT_EQ(form->PaperSize->text(), QStringLiteral("210 x 297 mm"));
    EXPECT_EQ(form->ToPage->text(), QStringLiteral("3"));
    EXPECT_TRUE(form->PrintAll->isChecked());
    // The first check saw no paper yet; the next one takes the print area
    // from the paper, and from then on an untouched field applies nothing.
    leave(form->TopMarginMM, form->TopMarginMM->text());
    leave(form->TopMarginMM, form->TopMarginMM->text());
    // One apply from opening and one from the first leave; the second leave added none.
    EXPECT_EQ(host.applies, 2);
    form.reset();
    EXPECT_EQ(PrintLayoutForm, nullptr);
}

// Only Print yields mrYes. Escape ends with mrOk just like the OK button, so a caller cannot tell
// these two apart.
TEST_F(PrintLayoutFixture, ResultsOfTheButtons)
{
    open();
    form->PrintButton->click();
    EXPECT_EQ(form->result(), mrYes);
    open();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), mrOk);
    open();
    form->ButtonOK->click();
    EXPECT_EQ(form->result(), mrOk);
}

// The printer cannot print closer than 4.2 mm to the left edge. Leaving the field with 1 raises
// the value in the form, in its text and in the host, with one apply on top of the one from
// opening.
TEST_F(PrintLayoutFixture, MarginBelowThePrintersEdgeIsRaised)
{
    host.settings.LeftMargin = 1;
    open();
    leave(form->LeftMarginMM, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(form->LeftMargin, 4.2);
    EXPECT_EQ(form->LeftMarginMM->text(), QStringLiteral("4.2"));
    EXPECT_DOUBLE_EQ(host.settings.LeftMargin, 4.2);
    EXPECT_EQ(host.applies, 2);
}

TEST_F(PrintLayoutFixture, BadFieldsAreNotApplied)
{
    open();
    // Takes the print area from the paper now; otherwise the first field left would apply for that
    // reason and spoil the counts below.
    form->Check();
    struct Case {
        QLineEdit *TPrintLayoutForm::*edit;
        const char *text, *shown;
        bool message;
    } cases[] = {
        {&TPrintLayoutForm::LeftMarginMM, "abc", "10.0", false},
        {&TPrintLayoutForm::OverlapMM, "", "5.0", false},
        {&TPrintLayoutForm::TopMarginMM, "nan", "10.0", false},
        {&TPrintLayoutForm::LeftMarginMM, "200", "10.0", true}, // leaves no print area
        {&TPrintLayoutForm::BottomMarginMM, "287", "10.0", true},
    };
    // Text that gives no usable number is put back silently; a number that leaves no print area is
    // put back with a message. On A4, 200 + 10 uses up the width of 210, and 287 + 10 the height
    // of 297.
    for (const Case &c : cases) {
        messages.clear();
        const int applies = host.applies;
        leave((*form).*c.edit, QString::fromLatin1(c.text));
        EXPECT_EQ(((*form).*c.edit)->text(), QString::fromLatin1(c.shown)) << c.text;
        EXPECT_EQ(host.applies, applies) << c.text;
        EXPECT_EQ(messages.size(), c.message ? 1 : 0) << c.text;
    }
    EXPECT_DOUBLE_EQ(host.settings.LeftMargin, 10);
    EXPECT_DOUBLE_EQ(host.settings.BottomMargin, 10);
    // A tiled chart also needs the overlap to leave room.
    host.tree = true;
    // Lets the form take notice of the changed host. The messages are cleared afterwards so that
    // just the one from the overlap counts: 210 - 10 - 10 leaves 190 mm, and an overlap of 189.5
    // would advance by only 0.5 mm.
    form->Apply();
    messages.clear();
    leave(form->OverlapMM, QStringLiteral("189.5"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_DOUBLE_EQ(host.settings.Overlap, 5);
}

// Also without printers, or when they cannot be listed: the controls stay apart.
TEST_F(PrintLayoutFixture, TiledChartsShowOverlapAndAutoOrientation)
{
    struct Case {
        bool tree;
        int portraitY, landscapeY;
    } cases[] = {{false, 22, 22 + 20 + 7}, {true, 20 + 20 + 4, 20 + 20 + 4 + 20 + 4}};
    const auto all = printers.printers;
    for (const char *printerList : {"printers", "none", "failing"}) {
        // The full list is put back from the copy for the "failing" round, so that round differs
        // by the failure alone.
        printers.printers = printerList == std::string("none") ? decltype(all){} : all;
        printers.listFails = printerList == std::string("failing");
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(printerList) + (c.tree ? ", tree" : ", list"));
            host.tree = c.tree;
            host.settings.AutoOrientation = true;
            open();
            // isHidden() tells whether the control itself was hidden, whatever the state of its
            // parents. The radio buttons move down from 22 and 49 to 44 and 68 when the extra
            // checkbox is shown.
            EXPECT_EQ(!form->OverlapGroup->isHidden(), c.tree);
            EXPECT_EQ(!form->OrientationAutoCheckbox->isHidden(), c.tree);
            EXPECT_TRUE(form->OrientationAutoCheckbox->isChecked());
            EXPECT_EQ(form->OrientationPortraitButton->y(), c.portraitY);
            EXPECT_EQ(form->OrientationLandscapeButton->y(), c.landscapeY);
            EXPECT_EQ(form->OrientationIcon->y(), c.portraitY);
        }
    }
}

// Starts in landscape, where the A4 width reads 297. Choosing a paper must turn the printer back
// to portrait and apply once, so the new width is the paper's short side, 215.9.
TEST_F(PrintLayoutFixture, ChoosingAPaperSwitchesToPortrait)
{
    printers.orientation = 2;
    open();
    EXPECT_TRUE(form->OrientationLandscapeButton->isChecked());
    EXPECT_DOUBLE_EQ(form->PaperWidth, 297);
    const int applies = host.applies;
    choose(form->PageSizes, 1);
    EXPECT_EQ(printers.paper, 1);
    EXPECT_EQ(printers.orientation, 1);
    EXPECT_EQ(host.applies, applies + 1);
    EXPECT_TRUE(form->OrientationPortraitButton->isChecked());
    EXPECT_NEAR(form->PaperWidth, 215.9, 0.01);
}

TEST_F(PrintLayoutFixture, PaperSelection)
{
    struct Case {
        int printer, paper, selected;
    } cases[] = {
        {0, 1, 1},   // listed
        {0, 0, 256}, // none: the user-defined size
        {1, 0, 5},   // no 256 either: the smallest number below 1000
        {1, 77, 5},
    };
    for (const Case &c : cases) {
        // The fake is changed directly; the new form reads it when it opens.
        printers.current = c.printer;
        printers.paper = c.paper;
        open();
        EXPECT_EQ(form->PageSizes->currentData().toInt(), c.selected) << c.printer << " " << c.paper;
    }
}

TEST_F(PrintLayoutFixture, SwitchingPrinters)
{
    open();
    choose(form->PrinterSelect, 1);
    EXPECT_EQ(printers.current, 1);
    EXPECT_EQ(form->lastdevice, QStringLiteral("Alpha Inkjet"));
    EXPECT_EQ(form->PageSizes->count(), 4);

    // A switch that fails goes back to the printer in use.
    printers.failingIndex = 0;
    // The combo box already shows the refused printer when the handler runs, so the handler has to
    // set it back itself.
    choose(form->PrinterSelect, 0);
    EXPECT_EQ(printers.current, 1);
    EXPECT_EQ(form->PrinterSelect->currentText(), QStringLiteral("Alpha Inkjet"));
}

// Without a printer the paper falls back to A4 and the smallest margin to 0, so a margin of 1
// stays 1 instead of being raised to 4.2.
TEST_F(PrintLayoutFixture, WithoutPrinters)
{
    printers.printers.clear();
    host.settings.LeftMargin = 1;
    open();
    EXPECT_FALSE(form->PrintButton->isEnabled());
    EXPECT_EQ(form->PrinterSelect->count(), 0);
    EXPECT_FALSE(form->PageSizes->isEnabled());
    EXPECT_DOUBLE_EQ(form->PaperWidth, 210);
    EXPECT_DOUBLE_EQ(form->PaperHeight, 297);
    EXPECT_DOUBLE_EQ(form->minLeftMargin, 0);
    EXPECT_TRUE(form->PaperSize->text().isEmpty());
    leave(form->LeftMarginMM, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(host.settings.LeftMargin, 1);
}

TEST_F(PrintLayoutFixture, PrinterVanishingWhileOpen)
{
    open();
    printers.printers.clear();
    // The page sizes are still those read at opening, so the choice can be made although the
    // printer is gone.
    choose(form->PageSizes, 1); // the handler finds no printer settings
    form->Apply();
    EXPECT_FALSE(form->PrintButton->isEnabled());
    EXPECT_EQ(form->PageSizes->count(), 0);
    EXPECT_DOUBLE_EQ(form->minLeftMargin, 0);
    printers.listFails = true;
    form->Apply(); // cannot list at all: stops quietly
    EXPECT_FALSE(form->setup);
}

TEST_F(PrintLayoutFixture, OrientationAndAutomaticFlags)
{
    host.tree = true;
    open();
    // Set in the host after opening, so that the click on an orientation has a flag to clear.
    host.settings.AutoOrientation = true;
    form->OrientationLandscapeButton->click();
    EXPECT_EQ(host.orientations, QList<int>{2});
    EXPECT_FALSE(host.settings.AutoOrientation);
    form->OrientationPortraitButton->click();
    EXPECT_EQ(host.orientations, (QList<int>{2, 1}));
    form->OrientationAutoCheckbox->click();
    EXPECT_TRUE(host.settings.AutoOrientation);
    form->MarginsAutoCheckbox->click();
    EXPECT_TRUE(host.settings.AutoMinMargins);
}

// The tiles decide the last page here, not the host's count of 3: 380 and 560 mm each need two
// tiles, which makes 4. The caller's range is kept within 1 to 4, and an end before the start is
// raised to it, so 3-2 gives 3-3.
TEST_F(PrintLayoutFixture, RangeForTheCaller)
{
    host.tree = true;
    host.doc.SetWidth(380); // 2 x 2 tiles on A4
    host.doc.SetHeight(560);
    host.doc.SetPageOverlap(5);
    host.doc.SetLeftMargin(10);
    host.doc.SetRightMargin(10);
    host.doc.SetTopMargin(10);
    host.doc.SetBottomMargin(10);
    open();
    EXPECT_EQ(form->ToPage->text(), QStringLiteral("4"));
    EXPECT_TRUE(form->PrintAll->isChecked()); // filled by code: not a choice of range
    struct Case {
        const char *from, *to;
        int rangeFrom, rangeTo;
    } cases[] = {
        {"2", "3", 2, 3}, {"1", "99", 1, 4}, {"3", "2", 3, 3}, {"x", "", 1, 1}, {"-5", "0", 1, 1}, {"9", "9", 4, 4},
    };
    for (const Case &c : cases) {
        form->FromPage->setText(QString::fromLatin1(c.from));
        form->ToPage->setText(QString::fromLatin1(c.to));
        EXPECT_TRUE(form->PrintRange->isChecked());
        EXPECT_EQ(form->RangeFrom(), c.rangeFrom) << c.from << "-" << c.to;
        EXPECT_EQ(form->RangeTo(), c.rangeTo) << c.from << "-" << c.to;
    }
    // Without pages the field is emptied and disabled, although the document would still make 2 x
    // 2 tiles.
    host.pages = 0;
    form->Apply();
    EXPECT_FALSE(form->ToPage->isEnabled());
    EXPECT_TRUE(form->ToPage->text().isEmpty());
}
