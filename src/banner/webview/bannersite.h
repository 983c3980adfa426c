// The banner's own site: its scheme, host and port. The strip shows nothing from anywhere else.
#pragma once

#include <QString>
#include <QUrl>

namespace zelvano::webview {

class BannerSite {
public:
    explicit BannerSite(const QUrl& page);

    // No qrc:, file: or other local content in any frame, and the strip itself stays on the
    // banner's site; frames inside the banner may show other sites.
    bool admits(const QUrl& url, bool isMainFrame) const;

private:
    bool holds(const QUrl& url) const;

    QString scheme_;
    QString host_;
    int port_;
};

} // namespace zelvano::webview
