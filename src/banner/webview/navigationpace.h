// How often the banner's page may load pages of its own accord. A banner that rotates loads its
// next page every 10 s or so for as long as the game runs; a loop of redirects or reloads asks
// for many loads within a few seconds, and is refused after the first few.
#pragma once

#include "steadyclock.h"

#include <chrono>

namespace zelvano::webview {

// Loads of the strip's own page, redirects and reloads included: the first load and a few
// redirects at once, then one more every 10 s.
inline constexpr int pageLoadsAtOnce = 5;
inline constexpr std::chrono::milliseconds pageLoadInterval{10000};
// Loads inside the page's frames, all frames together: a page with a few frames at once, then
// as many as five frames that each rotate every 10 s.
inline constexpr int frameLoadsAtOnce = 10;
inline constexpr std::chrono::milliseconds frameLoadInterval{2000};

// Up to a number of loads at once, and then one more for every interval that passes: the pace
// a rotating banner keeps is never refused, a faster one is refused until it slows down.
class NavigationPace {
public:
    NavigationPace(int atOnce, std::chrono::milliseconds interval, Clock clock = steadyNow);

    // Whether a load asked for now may go ahead. A refused load does not count.
    bool admit();

private:
    std::chrono::milliseconds interval_;
    std::chrono::milliseconds aheadAtMost_; // how far the loads let through may run ahead of time
    Clock clock_;
    // When the loads let through so far would have ended had they come one interval apart.
    std::chrono::milliseconds paidUntil_ = std::chrono::milliseconds::min();
};

NavigationPace pagePace(Clock clock = steadyNow);
NavigationPace framePace(Clock clock = steadyNow);

} // namespace zelvano::webview
