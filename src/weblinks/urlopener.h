// Hands an address to the player's browser or mail program: the one way out of the game for the
// About box's links, the donation button and the banner's clicked links.
#pragma once

#include <QUrl>

#include <functional>

using UrlOpener = std::function<void(const QUrl&)>;
