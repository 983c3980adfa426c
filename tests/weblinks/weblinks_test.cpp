/*
 * Compares the program's web, mail and donation addresses with literals, both as written text and
 * as parsed URLs. Tests on the `DefaultWebLinks` fixture are skipped unless the build uses the
 * default addresses, while the plain `WebLinks` tests run in every build.
 */
#include "weblinks.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zelvano::web;

// The addresses are written out here as the default build makes them; a build with addresses of
// its own is not what these literals describe.
bool isDefaultBuild() {
    // Wrapping each macro in a QByteArray compares the characters; two bare literals would compare
    // as pointers. One differing value is enough to skip the fixture's tests.
    return QByteArray(EXPECTED_WEB_HOST) == "zelvano.example" &&
           QByteArray(EXPECTED_MAIL_ADDRESS) == "hi@zelvano.example" &&
           QByteArray(EXPECTED_PAYMENT_HOST) == "pay.example" &&
           QByteArray(EXPECTED_DONATION_ACCOUNT) == "donate@zelvano.example";
}

struct DefaultWebLinks : testing::Test {
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running at all.
        if (!isDefaultBuild())
            GTEST_SKIP() << "built with addresses of its own; the literals are the default build's";
    }
};

TEST_F(DefaultWebLinks, BannerPageIsTheDisplayScriptOverHttpsOnTheWebHost) {
    EXPECT_EQ(bannerPage().toEncoded(), "https://zelvano.example/dispbanner.php");
    EXPECT_EQ(bannerPage().scheme(), "https");
}

TEST_F(DefaultWebLinks, WebSiteIsWrittenWithHttpButOpenedWithHttpsAndNoPath) {
    EXPECT_EQ(webSiteText(), "http://zelvano.example");
    EXPECT_EQ(webSite().toEncoded(), "https://zelvano.example");
    // An empty path means no trailing slash: even "/" after the host would fail here.
    EXPECT_TRUE(webSite().path().isEmpty());
}

TEST_F(DefaultWebLinks, MailIsOpenedAsAMailtoAddress) {
    EXPECT_EQ(mailAddress(), "hi@zelvano.example");
    EXPECT_EQ(mailTo().toEncoded(), "mailto:hi@zelvano.example");
    EXPECT_EQ(mailTo().scheme(), "mailto");
}

TEST(WebLinks, VersionIsTheProjectVersion) { EXPECT_EQ(versionText(), "0.1.0.2"); }

// Escapes use lower-case hex, so "first.last" becomes "first%2elast" and "@" becomes "%40". Text
// with neither character, the empty string included, comes back unchanged.
TEST(WebLinks, DonationAccountEscapesTheAtSignAndEveryDot) {
    const std::vector<std::pair<QString, QString>> cases{
        {"donate@zelvano.example", "donate%40zelvano%2eexample"},
        {"first.last@mail.pay.example", "first%2elast%40mail%2epay%2eexample"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [address, field] : cases)
        EXPECT_EQ(donationAccountField(address), field) << address.toStdString();
}

TEST_F(DefaultWebLinks, DonationPageIsWrittenExactlyWithItsEscapes) {
    // Compared as text, not as a URL, because parsing would turn "%2e" and "%2d" into plain
    // characters and hide a lost escape.
    EXPECT_EQ(donationPageText(),
              "https://pay.example/cgi-bin/webscr?cmd=_xclick&business=donate%40zelvano%2eexample"
              "&item_name=donate&no_shipping=0&no_note=1&tax=0&currency_code=USD&charset=UTF%2d8");
}

TEST_F(DefaultWebLinks, DonationUrlKeepsTheEscapedAtSignAndMeansTheSamePage) {
    // QUrl writes escaped unreserved characters ("%2e", "%2d") plainly, an equivalent form;
    // the reserved "@" stays escaped so that it cannot be taken for a user-info separator.
    EXPECT_EQ(donationPage().toEncoded(),
              "https://pay.example/cgi-bin/webscr?cmd=_xclick&business=donate%40zelvano.example"
              "&item_name=donate&no_shipping=0&no_note=1&tax=0&currency_code=USD&charset=UTF-8");
    // Both sides are parsed here, so the differently escaped spellings compare equal.
    EXPECT_EQ(
        donationPage(),
        QUrl::fromEncoded("https://pay.example/cgi-bin/webscr?cmd=_xclick"
                          "&business=donate%40zelvano%2eexample&item_name=donate&no_shipping=0"
                          "&no_note=1&tax=0&currency_code=USD&charset=UTF%2d8"));
    EXPECT_EQ(donationPage().host(), "pay.example");
    EXPECT_EQ(donationPage().path(), "/cgi-bin/webscr");

    const QUrlQuery query(donationPage());
    EXPECT_EQ(query.queryItemValue("cmd"), "_xclick");
    // Full decoding turns "%40" back into "@", which shows the account survives the round trip
    // through escaping.
    EXPECT_EQ(query.queryItemValue("business", QUrl::FullyDecoded), "donate@zelvano.example");
    EXPECT_EQ(query.queryItemValue("item_name"), "donate");
    EXPECT_EQ(query.queryItemValue("currency_code"), "USD");
    EXPECT_EQ(query.queryItemValue("charset"), "UTF-8");
}

TEST(WebLinks, EveryAddressIsAValidAbsoluteUrl) {
    for (const QUrl& url : {bannerPage(), webSite(), mailTo(), donationPage()}) {
        EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
        // Not relative means having a scheme, so the mailto address passes although it has no
        // host.
        EXPECT_FALSE(url.isRelative()) << url.toString().toStdString();
    }
}

} // namespace
