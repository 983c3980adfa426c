// The yardstick for the banner's pause: a bare Qt program that, once its event loop runs, makes
// one QWebEngineView and loads the page named on its command line. The gap probe is linked in.
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace {
constexpr int viewDelayMs = 1000; // about when the game makes its banner view
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QUrl page = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]));
    QWidget window;
    window.resize(551, 120);
    window.show();
    QTimer::singleShot(viewDelayMs, &window, [&window, page] {
        auto* view = new QWebEngineView(&window);
        view->resize(window.size());
        view->load(page);
        view->show();
    });
    return app.exec();
}
