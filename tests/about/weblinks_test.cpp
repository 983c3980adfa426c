#include "weblinks.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zelvano::web;

const QByteArray donationQuery = "cmd=_xclick&business=%1&item_name=donate&no_shipping=0&no_note=1&"
                                 "tax=0&currency_code=USD&charset=UTF%2d8";

QByteArray expectedDonationText(const QByteArray& account) {
    QByteArray query = donationQuery;
    query.replace("%1", account);
    return "https://" EXPECTED_PAYMENT_HOST "/cgi-bin/webscr?" + query;
}

TEST(WebLinks, BannerPageIsTheDisplayScriptOverHttpsOnTheWebHost) {
    EXPECT_EQ(bannerPage().toEncoded(), "https://" EXPECTED_WEB_HOST "/dispbanner.php");
    EXPECT_EQ(bannerPage().scheme(), "https");
}

TEST(WebLinks, WebSiteIsWrittenWithHttpButOpenedWithHttpsAndNoPath) {
    EXPECT_EQ(webSiteText(), "http://" EXPECTED_WEB_HOST);
    EXPECT_EQ(webSite().toEncoded(), "https://" EXPECTED_WEB_HOST);
    EXPECT_TRUE(webSite().path().isEmpty());
}

TEST(WebLinks, MailIsOpenedAsAMailtoAddress) {
    EXPECT_EQ(mailAddress(), EXPECTED_MAIL_ADDRESS);
    EXPECT_EQ(mailTo().toEncoded(), "mailto:" EXPECTED_MAIL_ADDRESS);
    EXPECT_EQ(mailTo().scheme(), "mailto");
}

TEST(WebLinks, VersionIsTheProjectVersion) {
    EXPECT_EQ(versionText(), "0.1.0.2");
    EXPECT_EQ(versionText(), EXPECTED_VERSION);
}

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

TEST(WebLinks, DonationPageIsWrittenExactlyWithItsEscapes) {
    const QByteArray account = donationAccountField(EXPECTED_DONATION_ACCOUNT).toLatin1();
    EXPECT_EQ(donationPageText().toLatin1(), expectedDonationText(account));
    if (QByteArray(EXPECTED_DONATION_ACCOUNT) == "donate@zelvano.example") {
        EXPECT_EQ(
            donationPageText(),
            "https://pay.example/cgi-bin/webscr?cmd=_xclick&business=donate%40zelvano%2eexample"
            "&item_name=donate&no_shipping=0&no_note=1&tax=0&currency_code=USD&charset=UTF%2d8");
    }
}

TEST(WebLinks, DonationUrlKeepsTheEscapedAtSignAndMeansTheSamePage) {
    // QUrl writes escaped unreserved characters ("%2e", "%2d") plainly, an equivalent form;
    // the reserved "@" stays escaped so that it cannot be taken for a user-info separator.
    QByteArray account = EXPECTED_DONATION_ACCOUNT;
    account.replace("@", "%40");
    QByteArray normal = expectedDonationText(account);
    normal.replace("UTF%2d8", "UTF-8");
    EXPECT_EQ(donationPage().toEncoded(), normal);
    EXPECT_EQ(donationPage(), QUrl::fromEncoded(donationPageText().toLatin1()));
    EXPECT_EQ(donationPage().host(), EXPECTED_PAYMENT_HOST);
    EXPECT_EQ(donationPage().path(), "/cgi-bin/webscr");

    const QUrlQuery query(donationPage());
    EXPECT_EQ(query.queryItemValue("cmd"), "_xclick");
    EXPECT_EQ(query.queryItemValue("business", QUrl::FullyDecoded), EXPECTED_DONATION_ACCOUNT);
    EXPECT_EQ(query.queryItemValue("item_name"), "donate");
    EXPECT_EQ(query.queryItemValue("currency_code"), "USD");
    EXPECT_EQ(query.queryItemValue("charset"), "UTF-8");
}

TEST(WebLinks, EveryAddressIsAValidAbsoluteUrl) {
    for (const QUrl& url : {bannerPage(), webSite(), mailTo(), donationPage()}) {
        EXPECT_TRUE(url.isValid()) << url.toString().toStdString();
        EXPECT_FALSE(url.isRelative()) << url.toString().toStdString();
    }
}

} // namespace
