// Preloaded into the real program: a resolver that never answers. The first lookup tells the
// test it was asked, then closes the program's windows as the player would, and never returns.
#include <QApplication>
#include <QMetaObject>

#include <cstdio>

#include <netdb.h>
#include <unistd.h>

extern "C" Q_DECL_EXPORT int getaddrinfo(const char* node, const char*, const addrinfo*,
                                         addrinfo**) {
    std::fprintf(stderr, "stuck-resolver: asked for %s\n", node ? node : "(none)");
    std::fflush(stderr);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // The test times the end of the program from this line.
            std::fprintf(stderr, "stuck-resolver: closing the windows\n");
            std::fflush(stderr);
            QApplication::closeAllWindows();
        },
        Qt::QueuedConnection);
    for (;;)
        pause();
}
