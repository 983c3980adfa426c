// The banner's web view: a browser that shows one site's page and nothing more. The page is
// someone else's content, so it gets no way out of the strip but the player's own click, and
// nothing of the machine beyond drawing itself.
#include "webviewapi.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <utility>

// Qt's own setter for the context that the engine shares its GL resources through. Qt only
// makes that context up front when asked before the application starts, which would load a
// GL driver into every game whether or not a banner ever shows; so the module makes it here.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

using zelvano::webview::ViewRequest;

// A click lets the page leave the strip once, and only soon after it: long enough for a page's
// click handler to run, too short for a script to save the click up for later.
constexpr qint64 clickLifetimeMs = 5000;

void ensureSharedGlContext() {
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// What the player's browser or mail program may be handed. Everything else (custom schemes,
// file:, javascript:, ...) would start some other program on the page's say.
bool mayOpenExternally(const QUrl& url) {
    return url.isValid() && (isWebScheme(url.scheme()) || url.scheme() == QLatin1String("mailto"));
}

int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// The banner's own site: its scheme, host and port. The strip shows nothing from anywhere else.
class Origin {
public:
    explicit Origin(const QUrl& page)
        : scheme_(page.scheme()), host_(page.host()), port_(portOf(page)) {}

    // No qrc:, file: or other local content in any frame, and the strip itself stays on the
    // banner's site; frames inside the banner may show other sites.
    bool admits(const QUrl& url, bool isMainFrame) const {
        return isWebScheme(url.scheme()) && (!isMainFrame || holds(url));
    }

private:
    bool holds(const QUrl& url) const {
        return url.scheme() == scheme_ && url.host() == host_ && portOf(url) == port_;
    }

    QString scheme_;
    QString host_;
    int port_;
};

// Every request the page makes passes here, on whatever thread the engine chooses; the data is
// fixed at construction.
class RequestGate : public QWebEngineUrlRequestInterceptor {
public:
    RequestGate(const QUrl& page, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), origin_(page) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const bool mainFrame =
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        info.block(!origin_.admits(info.requestUrl(), mainFrame));
    }

private:
    Origin origin_;
};

// The player's clicks in the view. The engine's own idea of a user gesture covers a script
// that runs inside a click's handler, which may then open any number of addresses; this counts
// real presses and releases on the widget that takes the view's input, one address each.
class ClickCounter : public QObject {
public:
    using QObject::QObject;

    void watch(QObject* input) { input->installEventFilter(this); }

    bool take() {
        const bool fresh = clicked_.isValid() && clicked_.elapsed() <= clickLifetimeMs;
        clicked_.invalidate();
        return fresh;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            pressed_ = isClickButton(static_cast<QMouseEvent*>(event)->button());
        else if (event->type() == QEvent::MouseButtonRelease && pressed_) {
            pressed_ = false;
            clicked_.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isClickButton(Qt::MouseButton button) {
        return button == Qt::LeftButton || button == Qt::MiddleButton;
    }

    bool pressed_ = false;
    QElapsedTimer clicked_;
};

class BannerPage : public QWebEnginePage {
public:
    BannerPage(QWebEngineProfile* profile, QObject* parent, const QUrl& page, ClickCounter* clicks,
               std::function<void(const QUrl&)> open)
        : QWebEnginePage(profile, parent), origin_(page), clicks_(clicks),
          openExternally_(std::move(open)) {
        restrictSettings();
        refuseRequests();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // The engine reports a script's move to another address as a clicked link too.
        if (type == NavigationTypeLinkClicked && clicks_->take()) {
            if (mayOpenExternally(url))
                openExternally_(url);
            return false;
        }
        return origin_.admits(url, isMainFrame);
    }

    // The page's script dialogs are answered without showing anything: a box over the game
    // would stop it, or ask for something in the game's own name.
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
        return {};
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    void restrictSettings() {
        QWebEngineSettings* s = settings();
        // A failed banner leaves the strip empty rather than showing the engine's own error text.
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        // Nothing that reaches past the page (windows, clipboard, local files, plugins, the
        // screen), no requests it did not ask for itself, and no taking the game's focus.
        for (const auto attribute :
             {QWebEngineSettings::JavascriptCanOpenWindows,
              QWebEngineSettings::JavascriptCanAccessClipboard,
              QWebEngineSettings::JavascriptCanPaste,
              QWebEngineSettings::LocalContentCanAccessRemoteUrls,
              QWebEngineSettings::LocalContentCanAccessFileUrls,
              QWebEngineSettings::HyperlinkAuditingEnabled, QWebEngineSettings::PluginsEnabled,
              QWebEngineSettings::FullScreenSupportEnabled,
              QWebEngineSettings::ScreenCaptureEnabled, QWebEngineSettings::AutoLoadIconsForPage,
              QWebEngineSettings::TouchIconsEnabled,
              QWebEngineSettings::AllowRunningInsecureContent,
              QWebEngineSettings::AllowGeolocationOnInsecureOrigins,
              QWebEngineSettings::AllowWindowActivationFromJavaScript,
              QWebEngineSettings::DnsPrefetchEnabled, QWebEngineSettings::PdfViewerEnabled,
              QWebEngineSettings::NavigateOnDropEnabled,
              QWebEngineSettings::FocusOnNavigationEnabled})
            s->setAttribute(attribute, false);
        s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        // Behind the navigation check: a scheme the engine does not know is never handed on.
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }

    void refuseRequests() {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    const QUrl url = request.requestedUrl();
                    if (request.isUserInitiated() && clicks_->take() && mayOpenExternally(url))
                        openExternally_(url);
                });
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    }

    Origin origin_;
    ClickCounter* clicks_;
    std::function<void(const QUrl&)> openExternally_;
};

class BannerView : public QWebEngineView {
public:
    // profile: off the record, so the program keeps nothing between runs, cookies and cache
    // included; the view takes it over.
    BannerView(const ViewRequest& request, QWebEngineProfile* profile)
        : QWebEngineView(request.parent), clicks_(new ClickCounter(this)), profile_(profile),
          page_(new BannerPage(profile_, this, request.page, clicks_, request.openExternally)) {
        profile_->setParent(this);
        profile_->setUrlRequestInterceptor(new RequestGate(request.page, profile_));
        connect(profile_, &QWebEngineProfile::downloadRequested, this,
                [](QWebEngineDownloadRequest* download) { download->cancel(); });
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        setPage(page_);
        connect(this, &QWebEngineView::loadFinished, this,
                [done = request.loadFinished](bool ok) { done(ok); });
        connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                [ended = request.rendererEnded] { ended(); });
    }

    ~BannerView() override {
        // The engine wants every page gone before its profile goes; the page unbinds itself.
        delete page_;
    }

    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

protected:
    // The engine puts the widget that takes the page's input in as a child, and makes a new
    // one when the renderer starts again. The view also opens its own boxes as children (a
    // colour input's picker, modal over the game) where no page setting reaches them. A child
    // is still being made when it is added, so what it is can only be told a turn later.
    void childEvent(QChildEvent* event) override {
        if (event->added() && event->child()->isWidgetType())
            QMetaObject::invokeMethod(
                this, [this, child = QPointer<QObject>(event->child())] { take(child); },
                Qt::QueuedConnection);
        QWebEngineView::childEvent(event);
    }

private:
    void take(QObject* child) {
        if (!child)
            return;
        if (auto* box = qobject_cast<QDialog*>(child))
            box->reject();
        else
            clicks_->watch(child);
    }

    ClickCounter* clicks_;
    QWebEngineProfile* profile_;
    BannerPage* page_;
};

} // namespace

// Starting the engine is the longest single step, so each step gets a turn of the event loop of
// its own and the game answers in between. Steps still due when the strip goes are dropped.
extern "C" Q_DECL_EXPORT void zelvano_make_web_view(const ViewRequest& request) {
    ensureSharedGlContext();
    QTimer::singleShot(0, request.parent, [request] {
        auto* profile = new QWebEngineProfile(request.parent); // starts the engine
        QTimer::singleShot(0, profile, [request, profile] {
            auto* view = new BannerView(request, profile);
            request.viewMade(view);
            QTimer::singleShot(0, view, [view, page = request.page] { view->load(page); });
        });
    });
}

static_assert(std::is_same_v<decltype(&zelvano_make_web_view), zelvano::webview::MakeView>);
