#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests of the lower layers run with a core application, so that queued calls and
// timers have an event loop to run in.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
