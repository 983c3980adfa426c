// The banner's web view: a browser that shows one site's page and nothing more. The page is
// someone else's content, so it gets no way out of the strip but the player's own click, and
// nothing of the machine beyond drawing itself.
#include "webviewapi.h"

#include "bannersite.h"
#include "clickcounter.h"
#include "enginesetup.h"
#include "keyboardguard.h"
#include "memorywatch.h"
#include "navigationpace.h"
#include "outbound.h"
#include "viewchildren.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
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

#include <csignal>
#include <optional>
#include <utility>

namespace {

using zelvano::webview::BannerSite;
using zelvano::webview::ClickCounter;
using zelvano::webview::KeyboardGuard;
using zelvano::webview::MemoryWatch;
using zelvano::webview::NavigationPace;
using zelvano::webview::ViewChildren;
using zelvano::webview::ViewRequest;

// Where the banner's profile would keep what a page stores. Off the record, the engine keeps all
// of it in memory, but still makes a folder there for some stores: by default in the player's
// home, which the game leaves as it found it. Under /dev/null no folder can be made, by any user;
// those stores then keep nothing, which is all a guest page may keep.
constexpr char storageNowhere[] = "/dev/null/banner";

// The page is drawn in software. Drawn with GL, the view turns the main window into a GL surface:
// Qt then makes the window's native window anew when the view first appears, loads a GL driver
// of some tens of MiB, and keeps compiled shaders in the player's home. A strip of 551 x 118
// pixels needs none of that, and a page without GL has no WebGL to take the machine's memory.
void drawWithoutGl() {
    if (QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The engine reads the shared context even when it draws without GL; the program sets one
    // before the application object exists (EngineGround), a test may not.
    if (!QOpenGLContext::globalShareContext())
        zelvano::webview::setEngineShareContext(new QOpenGLContext(QCoreApplication::instance()));
}

// Drawing without GL by choice, the engine still says on every start that it found no GL to draw
// with. The player has nothing to do about it, so that one line is left out; all else is passed on.
QtMessageHandler passOnMessage = nullptr;

void passOnAllButMissingGl(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (message.trimmed() != QLatin1String("No suitable graphics backend found"))
        passOnMessage(type, context, message);
}

void quietAboutMissingGl() {
    if (!passOnMessage)
        passOnMessage = qInstallMessageHandler(passOnAllButMissingGl);
}

// Every request the page makes passes here, on whatever thread the engine chooses; the data is
// fixed at construction.
class RequestGate : public QWebEngineUrlRequestInterceptor {
public:
    RequestGate(const QUrl& page, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), site_(page) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const bool mainFrame =
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        info.block(!site_.admits(info.requestUrl(), mainFrame));
    }

private:
    BannerSite site_;
};

class BannerPage : public QWebEnginePage {
public:
    BannerPage(QWebEngineProfile* profile, QObject* parent, const QUrl& page, ClickCounter* clicks,
               std::function<void(const QUrl&)> open)
        : QWebEnginePage(profile, parent), site_(page), clicks_(clicks),
          openExternally_(std::move(open)) {
        restrictSettings();
        refuseRequests();
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // The engine reports a script's move to another address as a clicked link too.
        if (type == NavigationTypeLinkClicked && clicks_->take()) {
            openOutside(url);
            return false;
        }
        if (!site_.admits(url, isMainFrame))
            return false;
        // Redirects and reloads included: a banner may rotate, but not loop.
        return isMainFrame ? pagePace_.admit() : framePace_.admit();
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
    void openOutside(const QUrl& url) {
        if (const std::optional<QUrl> openable = zelvano::webview::openableOnDesktop(url))
            openExternally_(*openable);
    }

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
        // A scheme the engine has no page for (mailto:, ...) reaches the navigation check only
        // from a click; the check then hands a mail address on itself, and the engine none.
        s->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    }

    void refuseRequests() {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    if (request.isUserInitiated() && clicks_->take())
                        openOutside(request.requestedUrl());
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

    BannerSite site_;
    ClickCounter* clicks_;
    std::function<void(const QUrl&)> openExternally_;
    NavigationPace pagePace_ = zelvano::webview::pagePace();
    NavigationPace framePace_ = zelvano::webview::framePace();
};

class BannerView : public QWebEngineView {
public:
    // profile: off the record, so the program keeps nothing between runs, cookies and cache
    // included; the view takes it over.
    BannerView(const ViewRequest& request, QWebEngineProfile* profile)
        : QWebEngineView(request.parent), clicks_(new ClickCounter(this)), profile_(profile),
          page_(new BannerPage(profile_, this, request.page, clicks_, request.openExternally)),
          ended_(request.rendererEnded),
          memory_(new MemoryWatch(
              request.memoryCeiling, zelvano::webview::memoryOfThisProgram, [this] { dropPage(); },
              this)) {
        new KeyboardGuard(this);
        new ViewChildren(this, [clicks = clicks_](QWidget* input) {
            clicks->watch(input);
            KeyboardGuard::watch(input);
        });
        profile_->setParent(this);
        profile_->setUrlRequestInterceptor(new RequestGate(request.page, profile_));
        connect(profile_, &QWebEngineProfile::downloadRequested, this,
                [](QWebEngineDownloadRequest* download) { download->cancel(); });
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        setPage(page_);
        connect(this, &QWebEngineView::loadFinished, this,
                [done = request.loadFinished](bool ok) { done(ok); });
        connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { end(); });
    }

    ~BannerView() override {
        // The engine wants every page gone before its profile goes; the page unbinds itself.
        delete page_;
    }

    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

private:
    // Ending the renderer ends the page's scripts and frees their memory at once; the program
    // then drops the view. The browser's own part of the page goes with the view.
    void dropPage() {
        if (const qint64 renderer = page_->renderProcessPid(); renderer > 0)
            ::kill(static_cast<pid_t>(renderer), SIGKILL);
        end();
    }

    // Whichever comes first, a dead renderer or the ceiling, is told once.
    void end() {
        memory_->stop();
        if (const auto ended = std::exchange(ended_, nullptr))
            ended();
    }

    ClickCounter* clicks_;
    QWebEngineProfile* profile_;
    BannerPage* page_;
    std::function<void()> ended_;
    MemoryWatch* memory_;
};

} // namespace

// Starting the engine is the longest single step, so each step gets a turn of the event loop of
// its own and the game answers in between. Steps still due when the strip goes are dropped.
extern "C" Q_DECL_EXPORT void zelvano_make_web_view(const ViewRequest& request) {
    drawWithoutGl();
    quietAboutMissingGl();
    QTimer::singleShot(0, request.parent, [request] {
        // The first profile starts the engine, with the switches that EngineGround put on the
        // application's command line.
        auto* profile = new QWebEngineProfile(request.parent);
        profile->setPersistentStoragePath(QString::fromLatin1(storageNowhere));
        QTimer::singleShot(0, profile, [request, profile] {
            auto* view = new BannerView(request, profile);
            request.viewMade(view);
            QTimer::singleShot(0, view, [view, page = request.page] { view->load(page); });
        });
    });
}

static_assert(std::is_same_v<decltype(&zelvano_make_web_view), zelvano::webview::MakeView>);
