// The floor of start-up: a bare Qt window of the game's size with the game's four menus and nothing
// else. bench/run measures the game's first paint and memory against it; what the game costs
// beyond this is its own.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    // The menu bar's captions are what its first paint shows: a window of one colour would never
    // count as painted.
    for (const char* caption : {"File", "Tools", "Level", "About"})
        window.menuBar()->addMenu(QString::fromLatin1(caption));
    window.resize(551, 689);
    window.show();
    return app.exec();
}
