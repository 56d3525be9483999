#include <gtest/gtest.h>

#include <QApplication>

// Tests of the framework and the application need a widget application (offscreen).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
