// Zelvano: starts the program and runs it until its window is closed.
#include "Unit1.h"
#include "gamefile.h"

#include <QApplication>
#include <QIcon>

namespace {

char fallbackName[] = "Zelvano";

} // namespace

int main(int argc, char* argv[]) {
    zelvano::ignoreFileSizeSignal();
    // The program takes nothing from its command line, so the toolkit is not given the chance
    // to either: it sees the program's name alone, and none of its options can change the game.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/program.jpg")));
    TForm1 form;
    form.show();
    return app.exec();
}
