// Zelvano: starts the program and runs it until its window is closed.
#include "Unit1.h"
#include "gamefile.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    zelvano::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/program.jpg")));
    TForm1 form;
    form.show();
    return app.exec();
}
