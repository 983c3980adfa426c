// The banner's host check: does the banner page's host answer at all? Any answer but a redirect
// counts: the view simply loads the page and shows whatever the host sends. A redirect elsewhere
// is no banner, and a host that does not answer leaves the web engine unstarted.
#include "environmentproxy.h"
#include "hostcheckapi.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <type_traits>

namespace {

using zelvano::hostcheck::CheckRequest;

constexpr int requestTimeoutMs = 15000;
constexpr int firstRedirect = 300;
constexpr int firstAfterRedirects = 400;
// HTTP lets a server refuse HEAD: "method not allowed" or "not implemented".
constexpr int headNotAllowed = 405;
constexpr int headNotImplemented = 501;

bool countsAsBanner(int status) {
    const bool answered = status > 0;
    const bool redirect = status >= firstRedirect && status < firstAfterRedirects;
    return answered && !redirect;
}

// At most two light requests: a HEAD, and where the host refuses HEAD, a GET whose body is never
// read. The view then fetches the page itself.
class HostCheck : public QObject {
public:
    explicit HostCheck(const CheckRequest& request)
        : QObject(request.owner), page_(request.page), finished_(request.finished) {}

    // The program has looked the host up already, unless a proxy is for it: then the proxy looks
    // the name up itself, and on some networks only the proxy can.
    void start() { send(QNetworkAccessManager::HeadOperation); }

private:
    void send(QNetworkAccessManager::Operation operation) {
        if (!network_) {
            network_ = new QNetworkAccessManager(this);
            network_->setProxyFactory(new EnvironmentProxy);
        }
        QNetworkRequest request(page_);
        request.setTransferTimeout(requestTimeoutMs);
        // Only this answer's own status counts: a redirect elsewhere is no banner.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        if constexpr (sizeof(ZELVANO_BANNER_EXTRA_CA) > 1) {
            QSslConfiguration tls = request.sslConfiguration();
            tls.addCaCertificates(QStringLiteral(ZELVANO_BANNER_EXTRA_CA));
            request.setSslConfiguration(tls);
        }
        const bool head = operation == QNetworkAccessManager::HeadOperation;
        QNetworkReply* reply = head ? network_->head(request) : network_->get(request);
        // The status line and headers are all the check reads: a GET ends once they are in.
        if (!head)
            connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
                if (status(reply) > 0)
                    answered(reply, false);
            });
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, head] { answered(reply, head); });
    }

    static int status(QNetworkReply* reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    void answered(QNetworkReply* reply, bool head) {
        const int answer = status(reply);
        disconnect(reply, nullptr, this, nullptr);
        if (!reply->isFinished())
            reply->abort(); // nothing more of it is read
        reply->deleteLater();
        if (head && (answer == headNotAllowed || answer == headNotImplemented))
            send(QNetworkAccessManager::GetOperation);
        else
            finish(countsAsBanner(answer));
    }

    void finish(bool pageAvailable) {
        deleteLater(); // with it the network manager and its connection to the host
        finished_(pageAvailable);
    }

    QUrl page_;
    std::function<void(bool)> finished_;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace

extern "C" Q_DECL_EXPORT void zelvano_check_host(const CheckRequest& request) {
    (new HostCheck(request))->start();
}

static_assert(std::is_same_v<decltype(&zelvano_check_host), zelvano::hostcheck::CheckHost>);
