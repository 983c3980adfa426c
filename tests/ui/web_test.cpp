// The About box and the donation button, seen from the main window.
#include "windowfixture.h"

#include "aboutdlg.h"
#include "weblinks.h"

#include <QLabel>

TEST_F(WindowTest, AboutShowsAFreshModalBoxEachTime) {
    std::vector<QDialog*> boxes;
    desktop->onModal = [&](QDialog& box) {
        EXPECT_NE(dynamic_cast<TAboutBox*>(&box), nullptr);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(box.parentWidget(), &form);
        boxes.push_back(&box);
        // While it is up, its links go through the window's desktop.
        QTest::mouseClick(box.findChild<QLabel*>(QStringLiteral("Label2")), Qt::LeftButton);
    };
    trigger("About2");
    trigger("About2");
    EXPECT_EQ(desktop->modalRuns, 2);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(form.findChildren<TAboutBox*>().size(), 0); // each box is gone once closed
    EXPECT_EQ(desktop->openedUrls,
              (std::vector<QUrl>{zelvano::web::mailTo(), zelvano::web::mailTo()}));
}

TEST_F(WindowTest, TheDonationButtonOpensTheDonationPage) {
    auto* picture = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(62, 31));
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(desktop->openedUrls, std::vector<QUrl>{zelvano::web::donationPage()});
    EXPECT_EQ(shownDigits(), 0); // nothing of the game changes
}
