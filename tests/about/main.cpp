// Test entry: the web engine needs shared OpenGL contexts before the application exists.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
