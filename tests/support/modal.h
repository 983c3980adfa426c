// The modal boxes a window test meets. A box that a test did not expect would hold the test in its
// modal run for good; closed, it ends that run, and the test fails instead of hanging.
#pragma once

#include <QApplication>
#include <QWidget>

namespace modal {

// Closes the modal box that is up, if any; whether there was one.
inline bool closeAny() {
    QWidget* box = QApplication::activeModalWidget();
    if (box)
        box->close();
    return box != nullptr;
}

// The modal box that is up, when it is a Box; anything else that is up is closed.
template <typename Box> Box* upOrCloseOthers() {
    if (auto* box = qobject_cast<Box*>(QApplication::activeModalWidget()))
        return box;
    closeAny();
    return nullptr;
}

} // namespace modal
