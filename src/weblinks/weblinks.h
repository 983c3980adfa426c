// The maker's web addresses and the program's version, fixed when Zelvano is built.
#pragma once

#include <QString>
#include <QUrl>

namespace zelvano::web {

QUrl bannerPage();     // the page the strip under the board shows
QString webSiteText(); // the web site as the About box writes it
QUrl webSite();        // the web site as the About box opens it
QString mailAddress(); // the maker's e-mail address
QUrl mailTo();         // "mailto:" + mailAddress()
QUrl donationPage();   // the payment service's donation form for the maker's account
QString versionText(); // the project's version, as CMakeLists.txt gives it

// The donation page exactly as the payment service documents it. QUrl keeps "%40" but, as
// RFC 3986 allows, turns the escaped unreserved "%2e" and "%2d" into "." and "-".
QString donationPageText();
// An e-mail address in the form the payment service expects in its "business" field.
QString donationAccountField(const QString& address);

} // namespace zelvano::web
