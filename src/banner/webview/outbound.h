// What the banner may hand to the player's own programs. A mail address from someone else's page
// reaches the mail program as a plain new mail, never with attachments, extra recipients or a
// text long enough to hide anything.
#pragma once

#include <QUrl>

#include <optional>

namespace zelvano::webview {

// The longest mail address that mail servers accept.
inline constexpr int longestMailAddress = 254;
// The longest address handed on, as encoded: a web address, or a mailto address with its subject
// and body.
inline constexpr int longestLinkHandedOn = 2000;

// One plain address, with at most a subject and a body while the whole stays within
// longestLinkHandedOn (otherwise the address alone). Every other field is dropped. Nothing for an
// address that is missing, not plain, more than one, or too long. A plain address is what a
// person types: letters, digits, dots, "_", "+" and "-" before the "@", a host name after it;
// none of the characters that begin or divide the fields of an address (? & = / % #).
std::optional<QUrl> mailForDesktop(const QUrl& mailto);

// http and https: what the strip may show, and what it may hand on as it stands.
bool isWebScheme(const QString& scheme);

// What a click in the strip may open on the desktop: web addresses as they are, within
// longestLinkHandedOn, mail addresses as mailForDesktop leaves them, nothing else.
std::optional<QUrl> openableOnDesktop(const QUrl& url);

} // namespace zelvano::webview
