#include "banner.h"

#include "enginegate.h"
#include "hostcheck/hostcheckapi.h"
#include "hostcheck/namedproxy.h"
#include "modulefinder.h"

#include <QEvent>
#include <QFrame>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <netdb.h>
#include <sys/socket.h>

namespace {

constexpr char viewName[] = "WebBrowser1";

using zelvano::hostcheck::CheckHost;
using zelvano::webview::MakeView;

// Runs work on a worker thread and hands its result to then, on context's thread, unless
// context has gone by then.
template <typename Work, typename Then> void afterWork(QObject* context, Work work, Then then) {
    using Result = decltype(work());
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, then] {
        watcher->deleteLater();
        then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

// Whether the page's host may answer. Asked before the check's module is loaded, so that a game
// that is offline, or whose banner host does not exist, never maps the network library and the
// libraries it brings: the system's resolver is asked for the host, unless a proxy is for the
// page, which looks the name up itself and on some networks is the only one that can.
bool hostMayAnswer(const QUrl& page) {
    const QByteArray host = page.host(QUrl::FullyEncoded).toLatin1();
    if (host.isEmpty())
        return false;
    if (zelvano::proxy::namedProxyFor(page).kind != zelvano::proxy::Kind::Direct)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return false;
    freeaddrinfo(found);
    return true;
}

// Whether the engine may start here at all and, only where it may and the page's host may answer,
// the check's function (nullptr without its module). Each takes long enough to be felt: a child
// process, the resolver, a module's libraries.
struct HostCheckModule {
    bool engineMayStart = false;
    bool hostMayAnswer = false;
    CheckHost check = nullptr;
};

HostCheckModule findHostCheck(const QUrl& page) {
    if (!webEngineCanStart(EngineEnvironment::current()))
        return {};
    if (!hostMayAnswer(page))
        return {true, false, nullptr};
    return {true, true,
            findModuleFunction<CheckHost>(Module::HostCheck, zelvano::hostcheck::checkHostSymbol)};
}

} // namespace

Banner::Banner(QFrame* strip, QWidget* keepAbove, UrlOpener openUrl)
    : QObject(strip), strip_(strip), keepAbove_(keepAbove), openUrl_(std::move(openUrl)) {
    strip_->installEventFilter(this);
}

QWidget* Banner::view() const { return view_; }

void Banner::load(const QUrl& page) {
    afterWork(
        this, [page] { return findHostCheck(page); },
        [this, page](HostCheckModule module) {
            if (!module.engineMayStart)
                emit viewUnavailable();
            else if (!module.hostMayAnswer || !module.check)
                emit probeFinished(
                    false); // nowhere to ask, or nothing to ask with: nothing to show
            else
                checkHost(module.check, page);
        });
}

void Banner::checkHost(CheckHost check, const QUrl& page) {
    // The check belongs to this banner and ends with it, unanswered.
    check({page, this, [this, page](bool available) {
               emit probeFinished(available);
               if (available)
                   startView(page);
           }});
}

void Banner::startView(const QUrl& page) {
    afterWork(
        this,
        [] {
            return findModuleFunction<MakeView>(Module::WebView, zelvano::webview::makeViewSymbol);
        },
        [this, page](MakeView make) { showView(make, page); });
}

void Banner::showView(MakeView make, const QUrl& page) {
    if (!make) {
        emit viewUnavailable(); // without its module the strip simply stays empty
        return;
    }
    zelvano::webview::ViewRequest request;
    request.parent = strip_;
    request.page = page;
    request.openExternally = openUrl_;
    request.memoryCeiling = memoryCeiling_;
    request.loadFinished = [self = QPointer<Banner>(this)](bool ok) {
        if (self && ok)
            emit self->pageShown();
    };
    request.rendererEnded = [self = QPointer<Banner>(this)] {
        if (self)
            self->dropView();
    };
    request.viewMade = [self = QPointer<Banner>(this)](QWidget* view) {
        if (self)
            self->placeView(view);
    };
    make(request);
}

void Banner::placeView(QWidget* view) {
    view_ = view;
    view_->setObjectName(QString::fromLatin1(viewName));
    fitView();
    if (keepAbove_)
        view_->stackUnder(keepAbove_);
    view_->show();
}

// A page whose renderer has died shows nothing worth keeping, and is not started again.
void Banner::dropView() {
    if (view_)
        view_->deleteLater();
    view_ = nullptr;
    emit viewUnavailable();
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
