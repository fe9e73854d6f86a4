// GoogleTest inside a QApplication, so that widget tests and plain tests
// share one main. Tests run offscreen (QT_QPA_PLATFORM set by ctest).
#include "fixtures.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    fixtures::dropServerCopies();
    return status;
}
