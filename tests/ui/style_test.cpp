// The program's style reads the menu bar's extension arrow late, and it is still the arrow, at
// whatever scale the screen has (CTest runs this again at scale 2).
#include "menubarstyle.h"
#include "pixels.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The desktop's style, counting how often it is asked for the menu bar's extension arrow.
class ArrowCountingStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override {
        if (which == SP_ToolBarHorizontalExtensionButton)
            ++arrowsRead;
        return QProxyStyle::standardIcon(which, option, widget);
    }
    mutable int arrowsRead = 0;
};

} // namespace

TEST(MenuBarStyle, TheExtensionArrowIsTheDesktopStylesOwnAtEverySizeAtEveryScale) {
    auto* desktopStyle = new ArrowCountingStyle;
    MenuBarStyle style(desktopStyle); // takes the desktop's style over
    const QIcon late = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(desktopStyle->arrowsRead, 0) << "the arrow was read before anything drew it";
    EXPECT_FALSE(late.pixmap(16, 16).isNull());
    EXPECT_EQ(desktopStyle->arrowsRead, 1) << "the arrow was not read once when first drawn";
    const QIcon own = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(late.isNull());
    EXPECT_EQ(late.availableSizes(), own.availableSizes());
    for (int side : {8, 16, 24, 32}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(late.actualSize(QSize(side, side)), own.actualSize(QSize(side, side)));
        // The arrow's edge is translucent: compared as a pixmap holds it, premultiplied.
        EXPECT_EQ(pixels::differingPixels(late.pixmap(side, side).toImage(),
                                          own.pixmap(side, side).toImage()),
                  0);
        EXPECT_EQ(pixels::differingPixels(late.pixmap(side, side, QIcon::Disabled).toImage(),
                                          own.pixmap(side, side, QIcon::Disabled).toImage()),
                  0);
    }
}
