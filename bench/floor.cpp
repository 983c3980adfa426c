// The floor of start-up: a bare Qt window of the game's size with the game's four menus and nothing
// else. bench/run measures the game's first paint and memory against it; what the game costs
// beyond this is its own.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// The game's client area; its window is that and its menu bar, whose height follows the font.
constexpr int ClientWidth = 551;
constexpr int ClientHeight = 670;

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    // The menu bar's captions are what its first paint shows: a window of one colour would never
    // count as painted.
    for (const char* caption : {"File", "Tools", "Level", "About"})
        window.menuBar()->addMenu(QString::fromLatin1(caption));
    window.resize(ClientWidth, ClientHeight + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
