// The widgets that the engine and the view put into the view as children: the widget that takes
// the page's input, which the engine makes anew with each renderer, and the view's own boxes (a
// colour input's picker, modal over the game), which no page setting reaches.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace zelvano::webview {

class ViewChildren : public QObject {
public:
    // Lives as long as the view, as its child. Every box put into the view is turned down; every
    // other widget is handed to `input`.
    ViewChildren(QWidget* view, std::function<void(QWidget*)> input);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take(QObject* child);

    std::function<void(QWidget*)> input_;
};

} // namespace zelvano::webview
