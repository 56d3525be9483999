#include <gtest/gtest.h>

#include <QApplication>

// Tests of the framework and the application need a widget application (offscreen).
int main(int argc, char **argv)
{
    // Test discovery runs the program right after the build, where no display may exist
    // and nobody has set the platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
