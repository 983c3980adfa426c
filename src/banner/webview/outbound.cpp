/*
 * Decides which address may go to the desktop, and in what form. A web address passes unchanged if
 * it is short enough; anything else has to pass as a mailto address, which is built anew from its
 * checked parts instead of being edited. An empty optional means refusal.
 */
#include "outbound.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace zelvano::webview {

namespace {

// Dotted words and a host name: what a person types, without quoting, comments, routes or a
// second recipient, and without the characters that a mail program may take for the start of
// another field once it has decoded the address.
bool isPlainAddress(const QString& address) {
    static const QRegularExpression plain(QStringLiteral(
        "^[A-Za-z0-9_+-]+(\\.[A-Za-z0-9_+-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return address.size() <= longestMailAddress && plain.match(address).hasMatch();
}

QString firstField(const QUrlQuery& query, const QString& name) {
    // The first match wins even when empty, so "subject=&Subject=x" yields no subject.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool fitsHandingOn(const QUrl& url) { return url.toEncoded().size() <= longestLinkHandedOn; }

QUrl mailTo(const QString& address, const QString& fields = {}) {
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(address);
    if (!fields.isEmpty())
        mail.setQuery(fields, QUrl::StrictMode);
    return mail;
}

} // namespace

std::optional<QUrl> mailForDesktop(const QUrl& mailto) {
    if (!mailto.isValid() || mailto.scheme() != QLatin1String("mailto") || mailto.hasFragment() ||
        !mailto.authority().isEmpty())
        return std::nullopt;
    const QString address = mailto.path(QUrl::FullyDecoded);
    if (!isPlainAddress(address))
        return std::nullopt;

    const QUrlQuery query(mailto);
    QStringList fields;
    for (const QString& name : {QStringLiteral("subject"), QStringLiteral("body")}) {
        const QString value = firstField(query, name);
        // Encoded again, since a decoded "&" in the text would otherwise begin another field; here
        // it becomes "%26".
        if (!value.isEmpty())
            fields << name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    const QUrl full = mailTo(address, fields.join(QLatin1Char('&')));
    if (fitsHandingOn(full))
        return full;
    // Subject and body are dropped together, never cut short. The address needs no second
    // measuring, as its 254 characters at most fit well within 2000.
    return mailTo(address);
}

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

std::optional<QUrl> openableOnDesktop(const QUrl& url) {
    if (!url.isValid())
        return std::nullopt;
    if (isWebScheme(url.scheme())) {
        if (fitsHandingOn(url))
            return url;
        return std::nullopt;
    }
    return mailForDesktop(url);
}

} // namespace zelvano::webview
