// The image-size dialog: resolution typed or chosen, pixel sizes typed, the limits of
// a picture.
#include "designer/GraphExport.h"
#include "model/Language.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Drives the image-size dialog as a user would: dialog() shows a new form for a picture of given
// millimetres, typeDpi() sends keys into the resolution box, and the tests read back dpi, w, h and
// the edit texts. Resolution and pixel sizes are tied by pixels = mm * dpi / 25.4, so typing one
// must update the others, within the limits of a picture.
class GraphExportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadLanguageFile(lngENGLISH, QString()); }
    TGraphExportForm &dialog(double wmm, double hmm)
    {
        // This destroys the form of the call before, so a reference from an earlier dialog() ends
        // here.
        form = std::make_unique<TGraphExportForm>();
        form->widthmm = wmm;
        form->heightmm = hmm;
        form->filename = QStringLiteral("/tmp/picture.png");
        form->show();
        return *form;
    }
    static void typeDpi(TGraphExportForm &d, const QString &text)
    {
        // With the old text selected, the keys replace it instead of adding to it.
        d.ComboDPI->lineEdit()->selectAll();
        QTest::keyClicks(d.ComboDPI->lineEdit(), text);
    }
    std::unique_ptr<TGraphExportForm> form;
};

} // namespace

TEST_F(GraphExportTest, ResolutionGivesPixelsWithinTheLimits)
{
    // 210 mm at 300 dpi is 2480.3, so 2480 pixels. For 2000 mm the width limit gives 32767 * 25.4
    // / 2000 = 416.1409, kept as 416.14.
    const struct {
        double wmm, hmm;
        const char *typed;
        double dpi;
        int w, h;
    } cases[] = {
        {210, 297, "300", 300, 2480, 3508},
        {210, 297, "96", 96, 794, 1123},
        {2000, 10, "600", 416.14, 32767, 164},   // 32767 pixels wide at most
        {500, 500, "300", 203.2, 4000, 4000},    // 64,000,000 bytes at most
        {210, 297, "150,5", 150.5, 1244, 1760},  // either decimal separator
    };
    for (const auto &c : cases) {
        TGraphExportForm &d = dialog(c.wmm, c.hmm);
        typeDpi(d, QString::fromLatin1(c.typed));
        EXPECT_NEAR(d.dpi, c.dpi, 1e-9) << c.typed;
        EXPECT_EQ(d.w, c.w) << c.typed;
        EXPECT_EQ(d.h, c.h) << c.typed;
        EXPECT_EQ(d.EditPixWidth->text(), QString::number(c.w));
        EXPECT_EQ(d.EditPixHeight->text(), QString::number(c.h));
        EXPECT_TRUE(d.OKButton->isEnabled());
    }
    EXPECT_EQ(TGraphExportForm::LimitDpi(2000, 10, 600), 416.14);
    EXPECT_EQ(TGraphExportForm::LimitDpi(500, 500, 300), 203.2);
    EXPECT_EQ(TGraphExportForm::LimitDpi(210, 297, 300), 300);
}

TEST_F(GraphExportTest, LettersDisableOk)
{
    TGraphExportForm &d = dialog(210, 297);
    typeDpi(d, QStringLiteral("300"));
    EXPECT_TRUE(d.OKButton->isEnabled());
    typeDpi(d, QStringLiteral("abc"));
    EXPECT_FALSE(d.OKButton->isEnabled());
    EXPECT_EQ(d.dpi, 300); // the last good value stays
    typeDpi(d, QStringLiteral("0"));
    EXPECT_FALSE(d.OKButton->isEnabled());
    typeDpi(d, QStringLiteral("72"));
    EXPECT_TRUE(d.OKButton->isEnabled());
    EXPECT_EQ(d.w, 595);
}

TEST_F(GraphExportTest, PixelsTypedSetTheResolution)
{
    TGraphExportForm &d = dialog(254, 127);
    typeDpi(d, QStringLiteral("100"));
    // 254 mm are 10 inches, so 2000 pixels mean 200 dpi, and the 5 inches of height become 1000
    // pixels.
    d.EditPixWidth->selectAll();
    QTest::keyClicks(d.EditPixWidth, QStringLiteral("2000"));
    EXPECT_EQ(d.dpi, 200);
    EXPECT_EQ(d.ComboDPI->currentText(), QStringLiteral("200"));
    EXPECT_EQ(d.EditPixHeight->text(), QStringLiteral("1000"));
    // Far too many pixels: brought down to the largest picture allowed.
    d.EditPixHeight->selectAll();
    QTest::keyClicks(d.EditPixHeight, QStringLiteral("99999"));
    // 10 x 5 inches at 4 bytes a pixel take 200 * dpi * dpi bytes; 64,000,000 of them allow
    // 565.685 dpi. The sides, 5656.85 and 2828.4, round to 5657 and 2828.
    EXPECT_EQ(d.dpi, 565.685);
    EXPECT_EQ(d.w, 5657);
    EXPECT_EQ(d.h, 2828);
    EXPECT_LE(qint64(d.w) * d.h * 4, 64000000);
    EXPECT_EQ(d.EditPixHeight->text(), QStringLiteral("2828"));
    // Text that is no number keeps the size it had.
    d.EditPixWidth->selectAll();
    QTest::keyClicks(d.EditPixWidth, QStringLiteral("x"));
    EXPECT_EQ(d.w, 5657);
    EXPECT_FALSE(d.SizeLabel->text().isEmpty());
}
