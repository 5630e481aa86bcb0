// GoogleTest main for tests that need a Qt application (widgets, translators, queued
// signals). Runs under the offscreen platform unless one is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "leak_check.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    testfiles::checkLeaksNow();
    return result;
}
