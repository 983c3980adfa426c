// The small interface between the banner and its host-check module, the only part of the program
// that links the network library. The program loads the module once its window is on screen.
#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace zelvano::hostcheck {

struct CheckRequest {
    // The banner page. Its host is known to the system's resolver, or a proxy that the
    // environment names is for it (namedproxy.h) and looks the name up itself: the check asks
    // the host at once, and looks up no name of its own.
    QUrl page;
    QObject* owner = nullptr; // the check ends, unanswered, when its owner goes
    // Called once, on the owner's thread: whether the page's host gave an answer that the view
    // can show.
    std::function<void(bool pageAvailable)> finished;
};

// The module exports one C function of this type under the name checkHostSymbol. It returns at
// once; the check runs in the owner's event loop.
using CheckHost = void (*)(const CheckRequest& request);
inline constexpr char checkHostSymbol[] = "zelvano_check_host";

} // namespace zelvano::hostcheck
