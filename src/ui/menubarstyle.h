// The style the program's widgets are drawn in: the desktop's own, with one picture read late.
// Qt's menu bar asks the style for the arrow of its extension button as the bar is made, and the
// style reads that picture in a way that has the image reader load every image decoder installed,
// to ask each whether it knows the file: the JPEG one and the vector one with its library among
// them, before the window is up. The arrow shows only on a menu bar too narrow for its menus, so
// here it is read when something first draws or measures it.
#pragma once

#include <QProxyStyle>

class MenuBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Without a base style, the desktop's own; a base style given is taken over.
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
