// The program's style reads the menu bar's extension arrow late, and it is still the arrow, at
// whatever scale the screen has (CTest runs this again at scale 2).
#include "menubarstyle.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

TEST(MenuBarStyle, TheExtensionArrowIsTheDesktopStylesOwnAtEverySizeAtEveryScale) {
    MenuBarStyle style;
    const QIcon late = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon own = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(own.isNull());
    EXPECT_FALSE(late.isNull());
    EXPECT_EQ(late.availableSizes(), own.availableSizes());
    for (int side : {8, 16, 24, 32}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(late.actualSize(QSize(side, side)), own.actualSize(QSize(side, side)));
        EXPECT_EQ(late.pixmap(side, side).toImage(), own.pixmap(side, side).toImage());
        EXPECT_EQ(late.pixmap(side, side, QIcon::Disabled).toImage(),
                  own.pixmap(side, side, QIcon::Disabled).toImage());
    }
}
