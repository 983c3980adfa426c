/*
 * Limits loads with one point in time, which each admitted load moves on by an interval.
 */
#include "navigationpace.h"

#include <algorithm>
#include <utility>

namespace zelvano::webview {

NavigationPace::NavigationPace(int atOnce, std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), aheadAtMost_(interval * std::max(atOnce - 1, 0)),
      clock_(std::move(clock)) {}

bool NavigationPace::admit() {
    const std::chrono::milliseconds now = clock_();
    const std::chrono::milliseconds from = std::max(paidUntil_, now);
    // For 5 at once and 10 s the limit is 40 s: at time 0 the fifth load is 40 s ahead and passes,
    // the sixth is 50 s ahead and has to wait until 10 s.
    if (from - now > aheadAtMost_)
        return false;
    paidUntil_ = from + interval_;
    return true;
}

NavigationPace pagePace(Clock clock) {
    return NavigationPace(pageLoadsAtOnce, pageLoadInterval, std::move(clock));
}

NavigationPace framePace(Clock clock) {
    return NavigationPace(frameLoadsAtOnce, frameLoadInterval, std::move(clock));
}

} // namespace zelvano::webview
