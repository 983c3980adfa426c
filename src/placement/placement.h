// Where the program's top-level windows go on a screen. Every window the program places is
// placed by its frame, the title bar and borders a window manager puts around it, and placed
// again whenever that frame changes: a window manager adds it only after the window is shown,
// and may change it more than once.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QScreen;
class QWidget;

namespace zelvano {

// The top-left corner for a window frame wanted at frame.topLeft(): moved up and left just
// enough for the whole frame to fit the available area, and never past its top-left corner,
// so that a frame larger than the area still shows its title and menus.
QPoint fittedPosition(const QRect& frame, const QRect& available);

// Where a frame of this size goes to sit in the middle of an area.
QPoint centredFramePosition(QSize frame, const QRect& area);

// Keeps a top-level window's frame where a rule puts it: when the window is shown, when asked,
// and each time the frame around it changes. A move or resize of the player's own changes no
// frame, so the window stays where the player put it. The rule is given the frame as it stands
// and the screen of the window's owner (or its own), and answers with the frame wanted.
class FramePlacement final : public QObject {
public:
    using Rule = std::function<QRect(const QRect& frame, const QScreen& screen)>;

    // Lives as long as the window, as its child.
    FramePlacement(QWidget& window, Rule rule);

    // Places the window now by what is known of its frame; for a window that has just taken its
    // final size.
    void place();

    // The frame in the middle of the screen.
    static QRect centred(const QRect& frame, const QScreen& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins frameMargins() const;
    void placeAs(QSize size);
    void watchFrame();

    QWidget& window_;
    Rule rule_;
    QMargins placedMargins_;
    QSize placedSize_;
    bool watchingFrame_ = false;
};

} // namespace zelvano
