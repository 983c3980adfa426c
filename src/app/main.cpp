// Zelvano: starts the program and runs it until its window is closed.
#include "Unit1.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/program.jpg")));
    TForm1 form;
    form.show();
    const int status = app.exec();
    // Closing the window ends the program at once. Nothing is saved at the end, and tearing
    // down could wait on the banner: a host lookup stuck in the resolver, or the web engine.
    std::fflush(nullptr);
    std::_Exit(status);
}
