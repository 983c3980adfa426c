// Test entry. Like the program, it asks nothing of OpenGL up front: the banner's module sets up
// what the web engine needs when it first makes a view.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
