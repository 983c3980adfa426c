#include "banner.h"

#include "aboutconfig.h"
#include "webview/webviewapi.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHostInfo>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <utility>

namespace {

constexpr int probeTimeoutMs = 15000;
constexpr int firstSuccess = 200;
constexpr int firstRedirect = 300;
constexpr char viewName[] = "WebBrowser1";

bool isInside(const QString& dir, const QString& tree) {
    const QString relative = QDir(tree).relativeFilePath(dir);
    return !relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative);
}

// The installed layout first; the build tree only for a program that runs from it, so an
// installed program never picks up a module from somebody's build folder.
QStringList moduleFolders() {
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList folders{programDir, QDir::cleanPath(programDir + QLatin1Char('/') +
                                                    QLatin1String(ZELVANO_WEBVIEW_FROM_BINDIR))};
    if (isInside(programDir, QStringLiteral(ZELVANO_BUILD_TREE)))
        folders << QStringLiteral(ZELVANO_WEBVIEW_BUILD_DIR);
    return folders;
}

zelvano::webview::MakeView findViewFactory() {
    for (const QString& folder : moduleFolders()) {
        QLibrary module(QDir(folder).filePath(QStringLiteral(ZELVANO_WEBVIEW_FILE)));
        // Kept loaded for the rest of the run: the view's code lives in it.
        if (auto make = reinterpret_cast<zelvano::webview::MakeView>(
                module.resolve(zelvano::webview::makeViewSymbol)))
            return make;
    }
    return nullptr;
}

} // namespace

Banner::Banner(QFrame* strip, QWidget* keepAbove, UrlOpener openUrl)
    : QObject(strip), strip_(strip), keepAbove_(keepAbove), openUrl_(std::move(openUrl)) {
    strip_->installEventFilter(this);
}

QWidget* Banner::view() const { return view_; }

void Banner::load(const QUrl& page) {
    // A newer request replaces this one; its end says nothing about the page any more.
    if (lookup_ >= 0)
        QHostInfo::abortHostLookup(std::exchange(lookup_, -1));
    if (probe_) {
        probe_->disconnect(this);
        probe_->abort();
        probe_->deleteLater();
    }
    // Looking the host up first keeps the network's TLS libraries out of the many games that
    // run offline or with a banner host that does not exist.
    lookup_ = QHostInfo::lookupHost(page.host(), this, [this, page](const QHostInfo& host) {
        lookup_ = -1;
        if (host.error() == QHostInfo::NoError)
            requestPage(page);
        else
            emit probeFinished(false);
    });
}

void Banner::requestPage(const QUrl& page) {
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(page);
    request.setTransferTimeout(probeTimeoutMs);
    if constexpr (sizeof(ZELVANO_BANNER_EXTRA_CA) > 1) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(QStringLiteral(ZELVANO_BANNER_EXTRA_CA));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = network_->get(request);
    probe_ = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, page] { onProbeFinished(reply, page); });
}

void Banner::onProbeFinished(QNetworkReply* reply, const QUrl& page) {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool available = reply->error() == QNetworkReply::NoError && status >= firstSuccess &&
                           status < firstRedirect;
    emit probeFinished(available);
    if (available)
        showView(page);
}

void Banner::showView(const QUrl& page) {
    if (view_) {
        view_->deleteLater();
        view_ = nullptr;
    }
    const auto make = findViewFactory();
    if (!make)
        return; // without its module the strip simply stays empty
    zelvano::webview::ViewRequest request;
    request.parent = strip_;
    request.page = page;
    request.openExternally = openUrl_;
    request.loadFinished = [self = QPointer<Banner>(this)](bool ok) {
        if (self && ok)
            emit self->pageShown();
    };
    view_ = make(request);
    view_->setObjectName(QString::fromLatin1(viewName));
    fitView();
    if (keepAbove_)
        view_->stackUnder(keepAbove_);
    view_->show();
}

void Banner::fitView() {
    if (view_)
        view_->setGeometry(strip_->contentsRect());
}

bool Banner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::Resize)
        fitView();
    return QObject::eventFilter(watched, event);
}
