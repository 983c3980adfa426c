// The small interface between the banner and the web view module. The program loads the module
// only when a banner is there to be shown, so neither side may need the other's link-time symbols.
#pragma once

#include <QUrl>

#include <functional>

class QWidget;

namespace zelvano::webview {

struct ViewRequest {
    QWidget* parent = nullptr;                       // owns the view
    QUrl page;                                       // loaded as soon as the view exists
    std::function<void(const QUrl&)> openExternally; // links leave the strip through this
    std::function<void(bool ok)> loadFinished;       // every finished load of the view
};

// The module exports one C function of this type under the name makeViewSymbol.
using MakeView = QWidget* (*)(const ViewRequest& request);
inline constexpr char makeViewSymbol[] = "zelvano_make_web_view";

} // namespace zelvano::webview
