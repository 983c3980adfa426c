// The real message boxes, and a double-click on the donation button.
#include "windowfixture.h"

#include "modal.h"
#include "weblinks.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Whether a window's frame, as the window manager drew it, has its centre within a pixel of the
// screen's, waiting up to three seconds: a window manager frames and moves a window in its own
// time. Says where the frame is otherwise.
::testing::AssertionResult frameSitsInTheMiddle(QWidget& window) {
    const QPoint middle = window.screen()->geometry().center();
    const bool centred = QTest::qWaitFor(
        [&] {
            const QPoint off = window.windowHandle()->frameGeometry().center() - middle;
            return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
        },
        3000);
    if (centred)
        return ::testing::AssertionSuccess();
    const QRect frame = window.windowHandle()->frameGeometry();
    return ::testing::AssertionFailure()
           << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
           << frame.height() << " on a screen of " << 2 * middle.x() << "x" << 2 * middle.y();
}

} // namespace

TEST_F(WindowTest, PlainAndErrorBoxesSitInTheMiddleOfTheScreenByTheirFrames) {
    const struct {
        const char* box;
        std::function<void(QtDesktop&)> show;
    } cases[] = {
        {"plain", [](QtDesktop& real) { real.showMessage(QStringLiteral("Good Job!")); }},
        {"error", [this](QtDesktop& real) { real.showError(&form, QStringLiteral("No file.")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QtDesktop real;
        bool seen = false;
        QTimer::singleShot(0, &form, [&] {
            auto* box = modal::upOrCloseOthers<QMessageBox>();
            EXPECT_NE(box, nullptr) << "no message box came up";
            if (!box)
                return;
            seen = true;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            EXPECT_TRUE(frameSitsInTheMiddle(*box));
            box->done(QMessageBox::Ok);
        });
        c.show(real);
        EXPECT_TRUE(seen);
    }
}

// The About box is placed by the same rule as the message boxes: by its frame, not by its client
// area, which a title bar would push below the middle.
TEST_F(WindowTest, TheAboutBoxSitsInTheMiddleOfTheScreenByItsFrame) {
    desktop->onModal = [](QDialog& box) {
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_TRUE(frameSitsInTheMiddle(box));
        box.close();
    };
    trigger("About2");
    EXPECT_EQ(desktop->modalRuns, 1);
}

TEST_F(WindowTest, ADoubleClickOnTheDonationButtonOpensTheDonationPageOnce) {
    auto* picture = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    const QPoint inside(30, 15);
    QTest::mousePress(picture, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, inside);
    QTest::mouseDClick(picture, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(picture, Qt::LeftButton, {}, inside);
    EXPECT_EQ(desktop->openedUrls, std::vector<QUrl>{zelvano::web::donationPage()});
}
