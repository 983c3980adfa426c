// The small interface between the banner and the web view module. The program loads the module
// only when a banner is there to be shown, so neither side may need the other's link-time symbols.
#pragma once

#include <QUrl>

#include <cstdint>
#include <functional>

class QWidget;

namespace zelvano::webview {

// Far above a banner's needs (a simple page takes about 400 MiB with the game), far below what
// would trouble the player's machine.
inline constexpr std::int64_t defaultMemoryCeiling = std::int64_t{1} << 30;

struct ViewRequest {
    QWidget* parent = nullptr;                       // owns the view
    QUrl page;                                       // loaded as soon as the view exists
    std::function<void(QWidget* view)> viewMade;     // the view, before it loads the page
    std::function<void(const QUrl&)> openExternally; // the player's clicks leave the strip here
    std::function<void(bool ok)> loadFinished;       // every finished load of the view
    // The page's process died or was killed, or the page outgrew its ceiling: the view shows
    // nothing any more and its page is gone for good.
    std::function<void()> rendererEnded;
    // The resident memory that the program and every process it started may take together while
    // the page is shown, in bytes.
    std::int64_t memoryCeiling = defaultMemoryCeiling;
};

// The module exports one C function of this type under the name makeViewSymbol. It returns at
// once and makes the view in later turns of the event loop.
using MakeView = void (*)(const ViewRequest& request);
inline constexpr char makeViewSymbol[] = "zelvano_make_web_view";

} // namespace zelvano::webview
