// Test entry for the banner's guest page: set up like the program, before the application.
#include "enginesetup.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    zelvano::webview::EngineGround engineGround(argv[0]);
    QApplication app(engineGround.argumentCount(), engineGround.arguments());
    engineGround.settleGraphics();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
