#ifdef ZOLT_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <gtest/gtest.h>

// Every test program gets a QCoreApplication so that posted events, locale
// and resource lookups behave as in the program; programs that test windows
// get a QApplication.
int main(int argc, char **argv)
{
#ifdef ZOLT_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
