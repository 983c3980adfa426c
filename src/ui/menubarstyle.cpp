#include "menubarstyle.h"

#include <QIconEngine>
#include <QPointer>

#include <functional>
#include <utility>

namespace {

// An icon that is read the first time anything asks about it, and then answers as that icon.
// The sizes an engine is asked for are already in the screen's pixels, which the icon read, asked
// through its public face, would multiply by the ratio once more.
class IconOnFirstUse final : public QIconEngine {
public:
    explicit IconOnFirstUse(std::function<QIcon()> read) : read_(std::move(read)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap((QSizeF(size) / scale).toSize(), scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("IconOnFirstUse"); }
    QIconEngine* clone() const override { return new IconOnFirstUse(*this); }

private:
    const QIcon& icon() {
        if (read_) {
            icon_ = read_();
            read_ = nullptr;
        }
        return icon_;
    }

    std::function<QIcon()> read_;
    QIcon icon_;
};

} // namespace

QIcon MenuBarStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (which != SP_ToolBarHorizontalExtensionButton || option)
        return QProxyStyle::standardIcon(which, option, widget);
    // Without an option the arrow depends on nothing but the application's layout direction,
    // which is read when the arrow is.
    return QIcon(new IconOnFirstUse([base = QPointer<QStyle>(baseStyle()), which] {
        return base ? base->standardIcon(which) : QIcon();
    }));
}
