// The page hears the keyboard only after the player clicked into it, and only until the player
// turns to anything else: a click anywhere else, the Tab key, another window, the window's own
// frame. It never takes the keyboard on its own, by the Tab key, or when the window is active
// again after a dialog. The game's window keeps every other key.
#pragma once

#include "windowmanagerfocus.h"

#include <QObject>

#include <memory>

class QWidget;

namespace zelvano::webview {

class KeyboardGuard : public QObject {
public:
    // Guards the view for as long as the view lives; the view owns the guard.
    explicit KeyboardGuard(QWidget* view);
    ~KeyboardGuard() override;
    KeyboardGuard(const KeyboardGuard&) = delete;
    KeyboardGuard& operator=(const KeyboardGuard&) = delete;

    // The widget that takes the page's input, made anew with each renderer.
    static void watch(QWidget* input);

    // The game takes the keyboard back from the page.
    void takeBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInView(const QObject* object) const;

    QWidget* view_;
    bool held_ = false;
    std::unique_ptr<WindowManagerFocus> windowManager_;
};

} // namespace zelvano::webview
