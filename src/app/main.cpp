// Zelvano: starts the program and runs it until its window is closed.
#include "Unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    // The banner's web engine, made later on demand, shares GL contexts only if asked up front.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/program.jpg")));
    TForm1 form;
    form.show();
    return app.exec();
}
