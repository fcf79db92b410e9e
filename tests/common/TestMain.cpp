#include <QCoreApplication>
#include <gtest/gtest.h>

#ifdef ZOLT_TEST_GUI_APP
#include <QGuiApplication>
#endif

// Every test program gets a QCoreApplication so that posted events, locale
// and resource lookups behave as in the program. Programs that draw and load
// fonts get a QGuiApplication (offscreen platform).
int main(int argc, char **argv)
{
#ifdef ZOLT_TEST_GUI_APP
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
