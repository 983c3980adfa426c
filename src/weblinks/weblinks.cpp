#include "weblinks.h"

#include "weblinksconfig.h"

namespace zelvano::web {

namespace {

constexpr QLatin1String webHost(ZELVANO_WEB_HOST);
constexpr QLatin1String paymentHost(ZELVANO_PAYMENT_HOST);
constexpr QLatin1String donationAccount(ZELVANO_DONATION_ACCOUNT);
constexpr QLatin1String secureScheme("https://");
constexpr QLatin1String bannerPath("/dispbanner.php");
constexpr QLatin1String donationPath("/cgi-bin/webscr");
constexpr QLatin1String accountMarker("%1");
constexpr QLatin1String
    donationQuery("cmd=_xclick&business=%1&item_name=donate&no_shipping=0&no_note=1&tax=0"
                  "&currency_code=USD&charset=UTF%2d8");

QUrl fromText(const QString& text) { return QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode); }

} // namespace

QUrl bannerPage() { return fromText(secureScheme + webHost + bannerPath); }

QString webSiteText() { return QStringLiteral("http://") + webHost; }

QUrl webSite() { return fromText(secureScheme + webHost); }

QString mailAddress() { return QStringLiteral(ZELVANO_MAIL_ADDRESS); }

QUrl mailTo() { return fromText(QStringLiteral("mailto:") + mailAddress()); }

QString donationAccountField(const QString& address) {
    QString field = address;
    field.replace(QLatin1Char('@'), QStringLiteral("%40"));
    field.replace(QLatin1Char('.'), QStringLiteral("%2e"));
    return field;
}

QString donationPageText() {
    // Not QString::arg: the query's own "%2d" must not be taken for a place marker.
    QString query = donationQuery;
    query.replace(accountMarker, donationAccountField(donationAccount));
    return secureScheme + paymentHost + donationPath + QLatin1Char('?') + query;
}

QUrl donationPage() { return fromText(donationPageText()); }

QString versionText() { return QStringLiteral(ZELVANO_VERSION); }

} // namespace zelvano::web
