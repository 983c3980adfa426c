// The banner's web view: a browser that shows one page and sends every link it is asked to
// follow to the user's own browser.
#include "webviewapi.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

// Qt's own setter for the context that the engine shares its GL resources through. Qt only
// makes that context up front when asked before the application starts, which would load a
// GL driver into every game whether or not a banner ever shows; so the module makes it here.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace {

void ensureSharedGlContext() {
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

using zelvano::webview::ViewRequest;

class BannerPage : public QWebEnginePage {
public:
    BannerPage(QWebEngineProfile* profile, QObject* parent, std::function<void(const QUrl&)> open)
        : QWebEnginePage(profile, parent), openExternally_(std::move(open)) {
        // A failed banner leaves the strip empty rather than showing the engine's own error text.
        settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    openExternally_(request.requestedUrl());
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            openExternally_(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::function<void(const QUrl&)> openExternally_;
};

class BannerView : public QWebEngineView {
public:
    explicit BannerView(const ViewRequest& request)
        : QWebEngineView(request.parent),
          // Off the record: the program keeps nothing between runs, cookies and cache included.
          profile_(new QWebEngineProfile(this)),
          page_(new BannerPage(profile_, this, request.openExternally)) {
        setPage(page_);
        connect(this, &QWebEngineView::loadFinished, this,
                [done = request.loadFinished](bool ok) { done(ok); });
        load(request.page);
    }

    ~BannerView() override {
        // The engine wants every page gone before its profile goes; the page unbinds itself.
        delete page_;
    }

    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

private:
    QWebEngineProfile* profile_;
    BannerPage* page_;
};

} // namespace

extern "C" Q_DECL_EXPORT QWidget* zelvano_make_web_view(const ViewRequest& request) {
    ensureSharedGlContext();
    return new BannerView(request);
}

static_assert(std::is_same_v<decltype(&zelvano_make_web_view), zelvano::webview::MakeView>);
