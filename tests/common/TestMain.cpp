#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test program gets a QCoreApplication so that posted events, locale
// and resource lookups behave as in the program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
