// The desktop tests run inside one QApplication (offscreen), with the framework's desktop message boxes.
#include "RadOzar/Desktop/MessageView.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TRadOzarDesktopMessages::Install();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TRadOzarDesktopMessages::Uninstall();
    return rc;
}
