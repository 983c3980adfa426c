#include "aboutdlg.h"

#include "classiclook.h"
#include "pictures.h"
#include "placement.h"
#include "weblinks.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

constexpr QSize clientSize(241, 209);
constexpr QRect pictureRect(48, 16, 128, 128);
constexpr QPoint productNameAt(52, 12);
constexpr QPoint versionAt(66, 144);
constexpr QPoint copyrightAt(8, 184);
constexpr QPoint webSiteAt(80, 184);
constexpr QPoint mailAt(80, 160);
constexpr int boxFontPixels = 11;
constexpr int textPixels = 16;
constexpr int productNamePixels = 24;

using zelvano::classic::Face;

void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// A panel whose edge is a sunken bevel with a raised one inside it, the box's classic frame.
class BevelPanel : public QFrame {
public:
    explicit BevelPanel(QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2 * zelvano::classic::BevelWidth);
        setBackgroundRole(QPalette::Button);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        zelvano::classic::drawDoubleBevel(painter, rect(), palette(),
                                          zelvano::classic::Bevel::Sunken);
    }
};

} // namespace

TAboutBox::TAboutBox(QWidget* owner, UrlOpener openUrl)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      openUrl_(std::move(openUrl)) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFont(zelvano::classic::font(Face::SansSerif, boxFontPixels));
    setPalette(zelvano::classic::palette(QApplication::palette()));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(clientSize);

    auto* panel = new BevelPanel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(QRect(QPoint(0, 0), clientSize));

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setGeometry(pictureRect);
    picture->setScaledContents(true);
    picture->setPixmap(zelvano::pictures::programPicture(devicePixelRatioF()));

    // Made after the picture so that it is drawn over it.
    QLabel* name =
        addLabel(panel, "ProductName", QStringLiteral("Zelvano"), productNameAt, productNamePixels);
    QFont heavy = zelvano::classic::font(Face::ArialBlack, productNamePixels);
    heavy.setBold(true);
    name->setFont(heavy);
    name->adjustSize();
    // Written across the light sky of the picture, in the classic window text whatever the
    // desktop's: a light one would vanish there.
    setTextColour(*name, zelvano::classic::WindowText);

    addLabel(panel, "Version", QStringLiteral("Version ") + zelvano::web::versionText(), versionAt,
             textPixels);
    addLabel(panel, "Copyright", QStringLiteral("Copyright:"), copyrightAt, textPixels);
    label1_ = addLabel(panel, "Label1", zelvano::web::webSiteText(), webSiteAt, textPixels);
    label2_ = addLabel(panel, "Label2", zelvano::web::mailAddress(), mailAt, textPixels);
    for (QLabel* link : {label1_, label2_}) {
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        setTextColour(*link, zelvano::classic::LinkBlue);
        link->adjustSize();
        link->installEventFilter(this);
    }
    label1_->setCursor(Qt::PointingHandCursor);

    // In the middle of the screen by its frame, as every box the program centres.
    (new zelvano::FramePlacement(*this, zelvano::FramePlacement::centred))->place();
}

QLabel* TAboutBox::addLabel(QWidget* panel, const char* name, const QString& text, QPoint at,
                            int pixelSize) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(zelvano::classic::font(Face::SansSerif, pixelSize));
    // On the button-face panel a label would otherwise take the button-text colour.
    label->setForegroundRole(QPalette::WindowText);
    label->move(at);
    label->adjustSize();
    return label;
}

void TAboutBox::Label1Click() { openUrl_(zelvano::web::webSite()); }

void TAboutBox::Label2Click() { openUrl_(zelvano::web::mailTo()); }

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label1_ && label1Clicks_.isClick(*event, *label1_)) {
        Label1Click();
        return true;
    }
    if (watched == label2_ && label2Clicks_.isClick(*event, *label2_)) {
        Label2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
