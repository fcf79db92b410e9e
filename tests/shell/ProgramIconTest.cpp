// Every window of the program shows the program's own icon, the output windows
// inside the main window too (without one, their frames show the toolkit's logo).

#include "SettingsFixture.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace
{
class ProgramIconTest : public zolt::test::SettingsFixture
{
};
} // namespace

TEST_F(ProgramIconTest, EveryWindowShowsTheProgramsIcon)
{
    StartProgramAsMainDoes();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
    EXPECT_GT(opaque, 32 * 32 / 4);

    QMdiArea area;
    QMdiSubWindow *output = area.addSubWindow(new QWidget);
    EXPECT_EQ(output->windowIcon().cacheKey(), icon.cacheKey());
    QWidget dialog;
    EXPECT_EQ(dialog.windowIcon().cacheKey(), icon.cacheKey());
}
