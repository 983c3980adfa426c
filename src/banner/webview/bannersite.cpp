/*
 * Settles which addresses each frame may load by comparing scheme, host and port with those of the
 * page given at construction.
 */
#include "bannersite.h"

#include "outbound.h"

namespace zelvano::webview {

namespace {

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

} // namespace

BannerSite::BannerSite(const QUrl& page)
    : scheme_(page.scheme()), host_(page.host()), port_(portOf(page)) {}

bool BannerSite::admits(const QUrl& url, bool isMainFrame) const {
    return isWebScheme(url.scheme()) && (!isMainFrame || holds(url));
}

bool BannerSite::holds(const QUrl& url) const {
    return url.scheme() == scheme_ && url.host() == host_ && portOf(url) == port_;
}

} // namespace zelvano::webview
