// A program that is nothing but the banner: it loads the page given on its command line into a
// strip that is never shown, prints "up" or "down" once the host check has ended, then whether the
// check's module was loaded for it, and quits. Tests start it with an environment of their own.
#include "banner.h"
#include "mappedlibraries.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int giveUpMs = 30000;

bool hostCheckLoaded() { return isMapped("zelvano_hostcheck"); }

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAGE\n", argv[0]);
        return 2;
    }
    QFrame strip;
    auto* banner = new Banner(&strip, nullptr, [](const QUrl&) {});
    QObject::connect(banner, &Banner::probeFinished, &app, [](bool pageAvailable) {
        std::printf("%s\n%s\n", pageAvailable ? "up" : "down",
                    hostCheckLoaded() ? "host check loaded" : "no host check");
        QApplication::exit(0);
    });
    QObject::connect(banner, &Banner::viewUnavailable, &app, [] {
        std::printf("no view\n");
        QApplication::exit(1);
    });
    QTimer::singleShot(giveUpMs, &app, [] { QApplication::exit(3); });
    banner->load(QUrl(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}
