#include "banner.h"

#include "httpstub.h"

#include <QFrame>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int engineTimeoutMs = 90000;
constexpr int probeTimeoutMs = 30000;

// The main window's bottom strip as far as the banner cares: a raised 1-px panel with the
// donation button's panel inside it.
struct Strip {
    QWidget window;
    QFrame* panel1 = new QFrame(&window);
    QWidget* panel2 = new QWidget(panel1);
    std::vector<QUrl> opened;
    Banner* banner = nullptr;

    Strip() {
        window.resize(551, 140);
        panel1->setObjectName("Panel1");
        panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel1->setLineWidth(1);
        panel1->setGeometry(0, 0, 551, 120);
        panel2->setObjectName("Panel2");
        panel2->setGeometry(8, 8, 62, 31);
        banner = new Banner(panel1, panel2, [this](const QUrl& url) { opened.push_back(url); });
        window.show();
    }
};

bool engineUnavailable(std::string& why) {
#ifdef ZELVANO_SANITIZED
    why = "Qt WebEngine's own Chromium code (libQt6WebEngineCore) aborts under AddressSanitizer "
          "with a new-delete-type-mismatch of its own; the banner's request logic is still tested";
    return true;
#else
    (void)why;
    return false;
#endif
}

struct BannerTest : testing::Test {
    void SetUp() override {
        std::string why;
        if (engineUnavailable(why))
            GTEST_SKIP() << why;
    }
};

TEST_F(BannerTest, AReachablePageIsShownInAViewInsideTheStripUnderTheDonationPanel) {
    HttpStub server;
    ASSERT_TRUE(server.listening());
    Strip strip;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip.window));
    EXPECT_EQ(strip.banner->view(), nullptr) << "nothing is made before load()";

    QSignalSpy shown(strip.banner, &Banner::pageShown);
    QSignalSpy probed(strip.banner, &Banner::probeFinished);
    strip.banner->load(server.url("/dispbanner.php"));
    ASSERT_TRUE(shown.wait(engineTimeoutMs));

    ASSERT_EQ(probed.size(), 1);
    EXPECT_TRUE(probed.front().front().toBool());
    QWidget* view = strip.banner->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), "WebBrowser1");
    EXPECT_EQ(view->parentWidget(), strip.panel1);
    EXPECT_EQ(strip.panel1->findChild<QWidget*>("WebBrowser1", Qt::FindDirectChildrenOnly), view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), strip.panel1->contentsRect());
    const QObjectList order = strip.panel1->children();
    EXPECT_LT(order.indexOf(view), order.indexOf(strip.panel2)) << "the donation panel stays above";
    EXPECT_GE(server.requests(), 2) << "the light request, then the view's own";
    EXPECT_TRUE(strip.opened.empty());

    strip.panel1->setGeometry(0, 0, 800, 90);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->geometry() == strip.panel1->contentsRect(); }, 10000));
    EXPECT_EQ(view->geometry(), QRect(1, 1, 798, 88));
}

TEST_F(BannerTest, ALinkClickedInTheBannerOpensInTheUsersBrowserNotInTheStrip) {
    HttpStub server(
        "200 OK",
        "<html><body style=\"margin:0\"><a id=\"go\" href=\"https://maker.example/offer\" "
        "style=\"display:block;width:100vw;height:100vh;background:#0c0\">Offer</a></body></html>");
    Strip strip;
    QSignalSpy shown(strip.banner, &Banner::pageShown);
    strip.banner->load(server.url("/dispbanner.php"));
    ASSERT_TRUE(shown.wait(engineTimeoutMs));
    QWidget* view = strip.banner->view();
    ASSERT_NE(view, nullptr);
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;

    // The renderer takes input only some time after the page has loaded, and nothing tells
    // when: click again until the link is followed.
    const bool followed = QTest::qWaitFor(
        [&] {
            QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
            return QTest::qWaitFor([&] { return !strip.opened.empty(); }, 500);
        },
        60000);
    ASSERT_TRUE(followed);
    for (const QUrl& url : strip.opened)
        EXPECT_EQ(url.toEncoded(), "https://maker.example/offer");
    EXPECT_EQ(shown.size(), 1) << "the strip did not follow the link";
    EXPECT_EQ(view->property("url").toUrl(), server.url("/dispbanner.php"))
        << "the strip kept its page";
}

struct RefusedCase {
    QByteArray status; // empty: nothing listens
};

TEST(BannerOffline, NoPageMeansNoViewAndNoSignalOfAShownPage) {
    const std::vector<RefusedCase> cases{
        {""}, {"404 Not Found"}, {"500 Internal Server Error"}, {"302 Found"}};
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.status.isEmpty() ? "refused" : refused.status.constData());
        QUrl page;
        std::unique_ptr<HttpStub> server;
        if (refused.status.isEmpty()) {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
            page =
                QUrl(QStringLiteral("http://127.0.0.1:%1/dispbanner.php").arg(probe.serverPort()));
        } else {
            server = std::make_unique<HttpStub>(refused.status);
            page = server->url("/dispbanner.php");
        }
        Strip strip;
        QSignalSpy shown(strip.banner, &Banner::pageShown);
        QSignalSpy probed(strip.banner, &Banner::probeFinished);
        strip.banner->load(page);
        ASSERT_TRUE(probed.wait(probeTimeoutMs));
        EXPECT_FALSE(probed.front().front().toBool());
        EXPECT_EQ(strip.banner->view(), nullptr);
        EXPECT_EQ(shown.size(), 0);
        EXPECT_EQ(strip.panel1->findChild<QWidget*>("WebBrowser1"), nullptr);
    }
}

} // namespace
