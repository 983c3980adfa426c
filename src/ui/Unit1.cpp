#include "Unit1.h"

#include "aboutdlg.h"
#include "banner.h"
#include "boardaccess.h"
#include "cellpanel.h"
#include "cellpopups.h"
#include "check.h"
#include "classiclook.h"
#include "gamefile.h"
#include "levels.h"
#include "menubarkeys.h"
#include "pictures.h"
#include "placement.h"
#include "play.h"
#include "puzzle.h"
#include "weblinks.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <filesystem>

using namespace zelvano;

namespace {

constexpr QSize ClientSize(551, 670);
constexpr QPoint StartPosition(244, 150);
constexpr int ControlFontPixels = 11;
constexpr int StripHeight = 118;
// Between the board's last row and the strip.
constexpr int StripGap = 2;
constexpr QPoint DonationOffset(488, 86);
constexpr QSize DonationPicture(62, 31);
// The picture's place inside its panel's bevel.
constexpr int DonationPictureInset = 1;
// What waits for the window's first frame comes this long after it, so that the display has the
// machine to itself while it puts that frame on screen; and, for a window that is never drawn on
// screen (started minimised, or under another), this long after it was shown.
constexpr int AfterFirstFrameMs = 100;
constexpr int UnseenWindowMs = 1000;

const QString StartCaption = QStringLiteral("Zelvano");
const QString PlayCaption = QStringLiteral("Su Doku");
const QString InputCaption = QStringLiteral("Su Doku - INPUT MODE");

const char* const TagProperty = "Tag";

// The Level menu's items, one for each of the model's levels and in its order.
struct LevelItem {
    Level level;
    const char* name;
    const char* caption;
    void (TForm1::*handler)();
};
constexpr LevelItem LevelItems[] = {
    // "Partice" is the menu's own spelling, kept as players have always seen it.
    {Level::Practice, "est11", "Partice", &TForm1::est11Click},
    {Level::Level1, "est21", "Level 1", &TForm1::est21Click},
    {Level::Level2, "Level21", "Level 2", &TForm1::Level21Click},
    {Level::Level3, "Level31", "Level 3", &TForm1::Level31Click},
    {Level::UserDefine, "UserDefine1", "User Define", &TForm1::UserDefine1Click},
};

constexpr bool itemsFollowTheLevels() {
    if (std::size(LevelItems) != LevelCount)
        return false;
    for (std::size_t position = 0; position < LevelCount; ++position)
        if (static_cast<std::size_t>(LevelItems[position].level) != position)
            return false;
    return true;
}
static_assert(itemsFollowTheLevels(), "one Level menu item for each level, in the levels' order");

// The design's system colours as the desktop gives them, on the medium gray of the window.
QPalette windowPalette() {
    QPalette palette = classic::palette(QApplication::palette());
    palette.setColor(QPalette::Window, classic::WindowGray);
    return palette;
}

// The designed place, moved up and left as little as the screen needs to show the whole frame;
// on a screen too small for the frame, the frame shrinks to the screen's free area, and the game
// is drawn to fit it.
QRect fittedFrame(const QRect& frame, const QScreen& screen) {
    const QRect available = screen.availableGeometry();
    const QSize size = frame.size().boundedTo(available.size());
    return {fittedPosition(QRect(StartPosition, size), available), size};
}

// The client in a scroll area of no frame of its own, which scrolls only when the window is
// smaller than the client at its least; at any larger size the client fills it.
QScrollArea* scrolledWhenTooSmall(QWidget* client) {
    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("clientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(client);
    return scroller;
}

int tagOf(const QAction* item) { return item->property(TagProperty).toInt(); }

// In the bytes the system's file names are made of, which need not be UTF-8.
std::filesystem::path toPath(const QString& fileName) {
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

QString digitText(Byte cell) { return QString::number(digitOf(cell)); }

// A cell that shows a digit in the check's red. Hidden digits take part in a check too, but their
// red shows nothing.
bool showsRepeat(const CellPanel& panel) {
    return !panel.text().isEmpty() && panel.digitColor() == TForm1::Red;
}

// What a check that found repeats tells a screen reader's player.
QString repeatsFound(int cells) {
    if (cells == 0)
        return QStringLiteral("No digit repeats");
    if (cells == 1)
        return QStringLiteral("1 cell repeats a digit");
    return QStringLiteral("%1 cells repeat a digit").arg(cells);
}

} // namespace

TForm1::TForm1(QWidget* parent, BannerUse bannerUse)
    : QMainWindow(parent), desktop_(std::make_unique<QtDesktop>()),
      random_(std::make_unique<ClockRandom>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(StartCaption);

    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    client->setPalette(windowPalette());
    client->setFont(classic::font(classic::Face::SansSerif, ControlFontPixels));
    client->installEventFilter(this);
    setCentralWidget(scrolledWhenTooSmall(client));

    announcer_ = new Announcer(client);
    buildBoard(client);
    board_ = client->findChild<BoardPanel*>();
    buildStrip(client);
    client->setMinimumSize(smallestClient());
    if (bannerUse == BannerUse::Load)
        buildBanner();
    buildMenus();

    resize(ClientSize.width(), ClientSize.height() + menuBar()->sizeHint().height());
    placement_ = new FramePlacement(*this, fittedFrame);
    placement_->place();
    keepActiveWithFocus(*this);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::setDesktop(std::unique_ptr<Desktop> desktop) { desktop_ = std::move(desktop); }

void TForm1::setRandomSource(std::unique_ptr<RandomSource> random) { random_ = std::move(random); }

// ---- Building the window -------------------------------------------------------------------

void TForm1::buildBoard(QWidget* client) {
    installBoardAccessibility();
    auto* board = new BoardPanel(client);
    for (int index = 0; index < CellCount; ++index) {
        const int tag = indexToTag(index);
        CellPanel* panel = board->cell(index);
        panel->setAccessibleDescription(cellPlace(rowOf(index), columnOf(index)));
        connect(panel, &CellPanel::released, this,
                [this](CellPanel* sender, Qt::MouseButton button, QPoint position) {
                    guarded([&] { P01MouseUp(sender, button, position); });
                });
        panels_[index] = panel;
        describeCell(tag);
    }
}

void TForm1::buildStrip(QWidget* client) {
    strip_ = new QFrame(client);
    strip_->setObjectName(QStringLiteral("Panel1"));
    strip_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    strip_->setLineWidth(1);
    strip_->setAutoFillBackground(true);

    donationFrame_ = new QFrame(strip_);
    donationFrame_->setObjectName(QStringLiteral("Panel2"));
    donationFrame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    donationFrame_->setLineWidth(1);
    donationFrame_->setAutoFillBackground(true);
    donationFrame_->setGeometry(QRect(
        DonationOffset, DonationPicture + 2 * QSize(DonationPictureInset, DonationPictureInset)));

    donationPicture_ = new QLabel(donationFrame_);
    donationPicture_->setObjectName(QStringLiteral("Image1"));
    showDonationPicture();
    donationPicture_->setGeometry(
        QRect(QPoint(DonationPictureInset, DonationPictureInset), DonationPicture));
    donationPicture_->setToolTip(QStringLiteral("Donate"));
    donationPicture_->setAccessibleName(QStringLiteral("Donate"));
    donationPicture_->installEventFilter(this);
}

void TForm1::buildBanner() {
    banner_ =
        new Banner(strip_, donationFrame_, [this](const QUrl& url) { desktop_->openUrl(url); });
}

void TForm1::connectItem(QAction* item, void (TForm1::*handler)()) {
    connect(item, &QAction::triggered, this,
            [this, handler] { guarded([&] { (this->*handler)(); }); });
}

void TForm1::buildMenus() {
    auto addMenu = [this](const char* name, const QString& caption) {
        QMenu* menu = menuBar()->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    auto addItem = [this](QMenu* menu, const char* name, const QString& caption,
                          void (TForm1::*handler)()) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        if (handler)
            connectItem(item, handler);
        return item;
    };

    QMenu* file = addMenu("File1", QStringLiteral("File"));
    addItem(file, "New1", QStringLiteral("New"), &TForm1::New1Click);
    addItem(file, "Save1", QStringLiteral("Save as..."), &TForm1::Save1Click);
    addItem(file, "Load1", QStringLiteral("Load"), &TForm1::Load1Click);
    input_ = addItem(file, "Input1", QStringLiteral("Input"), &TForm1::Input1Click);
    input_->setCheckable(true);

    QMenu* tools = addMenu("Tools", QStringLiteral("Tools"));
    addItem(tools, "Check1", QStringLiteral("Check"), &TForm1::Check1Click);
    addItem(tools, "Redraw1", QStringLiteral("Redraw"), &TForm1::Redraw1Click);

    QMenu* level = addMenu("est1", QStringLiteral("Level"));
    for (std::size_t choice = 0; choice < LevelCount; ++choice) {
        const LevelItem& entry = LevelItems[choice];
        QAction* item =
            addItem(level, entry.name, QString::fromLatin1(entry.caption), entry.handler);
        item->setCheckable(true);
        // Qt flips the mark of a chosen item by itself; put the marks back where the game says,
        // whatever the handler did, a refused answer included.
        connect(item, &QAction::triggered, this, &TForm1::showLevelMark);
        levelItems_[choice] = item;
    }

    QMenu* about = addMenu("About1", QStringLiteral("About"));
    addItem(about, "Help1", QStringLiteral("Help"), nullptr);
    addItem(about, "About2", QStringLiteral("About"), &TForm1::About2Click);

    popAnswer_ =
        buildPopup(QStringLiteral("popAnswer"), QStringLiteral("Answer"), QStringLiteral("empty"),
                   QStringLiteral("empty1"), QStringLiteral("1"), &TForm1::empty1Click);
    cellPopups_ = new CellPopups(this);
    popNote_ =
        buildPopup(QStringLiteral("popNote"), QStringLiteral("Note"), QStringLiteral("Clear"),
                   QStringLiteral("clearall1"), QStringLiteral("2"), &TForm1::N12Click);
}

// A disabled title, a separator, the clearing item (Tag 0) and the digits 1 to 9 (Tag = digit).
QMenu* TForm1::buildPopup(const QString& name, const QString& title, const QString& clearCaption,
                          const QString& clearName, const QString& digitSuffix,
                          void (TForm1::*handler)(QAction*)) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    // Named after its title, which is what a screen reader says as the popup opens.
    menu->setAccessibleName(title);
    QAction* heading = menu->addAction(title);
    heading->setObjectName(title + QLatin1Char('1'));
    heading->setEnabled(false);
    menu->addSeparator()->setObjectName(QStringLiteral("N") + digitSuffix);

    auto addChoice = [&](const QString& caption, const QString& objectName, int tag) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(objectName);
        item->setProperty(TagProperty, tag);
        connect(item, &QAction::triggered, this,
                [this, item, handler] { guarded([&] { (this->*handler)(item); }); });
    };
    // An item chosen through assistive technology closes the popup, as a click on it does.
    connect(menu, &QMenu::triggered, menu, &QMenu::hide);
    addChoice(clearCaption, clearName, 0);
    for (int digit = 1; digit <= 9; ++digit)
        addChoice(QString::number(digit), QStringLiteral("N%1%2").arg(digit).arg(digitSuffix),
                  digit);
    return menu;
}

// What the board's first frame does not need comes once that frame is on screen: the window
// icon, the mark at every size a desktop may ask for (seven pictures to decode and hand to the
// window system), and the banner, which may start a web engine.
void TForm1::afterFirstFrame() {
    setWindowIcon(pictures::programIcon());
    if (banner_)
        banner_->load(web::bannerPage());
}

// Drawn for the scale of the screen the window is on.
void TForm1::showDonationPicture() {
    donationPicture_->setPixmap(pictures::donationButton(devicePixelRatioF()));
}

// The strip along the client's bottom edge across its width, and the board above it: at its
// designed size where there is room, drawn smaller where not, down to its smallest size, below
// which the client scrolls. The donation button keeps its designed place in the strip unless
// the strip is too narrow to show it there.
void TForm1::layOutClient() {
    const QWidget* client = strip_->parentWidget();
    const int stripTop = client->height() - StripHeight;
    board_->setCellSide(BoardPanel::cellSideFor(std::min(client->width(), stripTop - StripGap)));
    strip_->setGeometry(0, stripTop, client->width(), StripHeight);
    const int lastFittingX = client->width() - DonationPicture.width() - DonationPictureInset;
    donationFrame_->move(std::min(DonationOffset.x(), lastFittingX), DonationOffset.y());
}

// What the client needs at the least: the board at its smallest above the strip.
QSize TForm1::smallestClient() {
    const int board = BoardPanel::boardSide(BoardPanel::SmallestCellSide);
    return {board, board + StripGap + StripHeight};
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Once, when first seen: by then the window manager has framed the window, and the player
    // has not yet had a chance to move it.
    if (QWindow* window = windowHandle();
        watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        window->removeEventFilter(this);
        waitAfterFirstFrame();
    }
    if (strip_ && watched == strip_->parentWidget() && event->type() == QEvent::Resize)
        layOutClient();
    if (watched == donationPicture_) {
        if (donationClicks_.isClick(*event, *donationPicture_))
            guarded([this] { Image1Click(); });
        return event->type() == QEvent::MouseButtonRelease;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The menu bar has only now taken its final height.
    placement_->place();
    if (QWindow* window = windowHandle()) {
        window->installEventFilter(this);
        new MenuBarKeys(*menuBar(), *window);
        connect(window, &QWindow::screenChanged, this, &TForm1::showDonationPicture);
    }
    firstFrame_ = new QTimer(this);
    firstFrame_->setSingleShot(true);
    connect(firstFrame_, &QTimer::timeout, this,
            [this] { guarded([this] { afterFirstFrame(); }); });
    // No window system tells a window that it is covered or was started minimised, so one that
    // is not exposed by then is taken for unseen, and the work is done without its frame.
    firstFrame_->start(UnseenWindowMs);
}

// The first expose paints the first frame once this filter has passed it on, however long that
// takes: the wait is started from a queued call, which runs after the painting, and the fallback
// is stopped meanwhile so that it cannot cut in ahead of the frame. Where the fallback has done
// the work already, nothing waits.
void TForm1::waitAfterFirstFrame() {
    if (!firstFrame_ || !firstFrame_->isActive())
        return;
    firstFrame_->stop();
    QMetaObject::invokeMethod(
        firstFrame_, [timer = firstFrame_] { timer->start(AfterFirstFrameMs); },
        Qt::QueuedConnection);
}

template <typename Handler> void TForm1::guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        desktop_->showError(this, withClosingStop(QString::fromUtf8(error.what())));
    } catch (...) {
        desktop_->showError(this, withClosingStop(QStringLiteral("Unexpected error")));
    }
}

// ---- What a cell shows ---------------------------------------------------------------------

void TForm1::setCellText(int tag, const QString& text) {
    panels_[tagToIndex(tag)]->setText(text);
    describeCell(tag);
}

// Keeps the cell's accessible name, which a screen reader reads as it reviews the board, in step
// with what the cell shows.
void TForm1::describeCell(int tag) {
    CellPanel* panel = panels_[tagToIndex(tag)];
    const ShownCell shown{panel->text(), isAnswer(state_.board[tagToIndex(tag)]),
                          panel->noteLabel()->text(), showsRepeat(*panel)};
    const QString name = spokenCell(shown);
    if (panel->accessibleName() != name)
        panel->setAccessibleName(name);
}

// What a choice from a popup left in its cell, said for a player who cannot see it.
void TForm1::announceCell(int tag) {
    if (tag != 0)
        announcer_->announce(panels_[tagToIndex(tag)]->accessibleName());
}

void TForm1::ClearBoard() {
    clearGame(state_);
    showBoard();
}

// Every cell as the game holds it: the digits that show and the notes, all in black (which
// takes off any red mark), then answers in gray as Redraw colours them.
void TForm1::showBoard() {
    for (int index = 0; index < CellCount; ++index) {
        const Byte cell = state_.board[index];
        panels_[index]->setDigitColor(Black);
        panels_[index]->noteLabel()->setText(
            QString::fromStdString(noteText(notesOf(state_, index))));
        setCellText(indexToTag(index), showsDigitOnLoad(cell) ? digitText(cell) : QString());
    }
    Redraw1Click();
}

void TForm1::SetCellColor(int index, const QColor& color) {
    panels_[index]->setDigitColor(color);
    describeCell(indexToTag(index));
}

void TForm1::ShowCellValue(int tag, int digit, const QColor& color) {
    panels_[tagToIndex(tag)]->setDigitColor(color);
    setCellText(tag, digit == 0 ? QString() : QString::number(digit));
}

void TForm1::ShowCellNotes(int tag, const CellNotes& notes) {
    panels_[tagToIndex(tag)]->noteLabel()->setText(QString::fromStdString(noteText(notes)));
    describeCell(tag);
}

void TForm1::Redraw1Click() {
    for (int index = 0; index < CellCount; ++index) {
        if (isGiven(state_.board[index]))
            SetCellColor(index, Black);
        if (isAnswer(state_.board[index]))
            SetCellColor(index, Gray);
    }
}

// ---- Start, new game, levels ---------------------------------------------------------------

void TForm1::FormCreate() {
    chooseFixedLevel(StartLevel);
    showLevelMark();
}

void TForm1::New1Click() {
    newGame(state_, *random_);
    showBoard();
}

void TForm1::chooseLevel(Level level, int hints) {
    state_.hintCount = static_cast<Byte>(hints);
    levelMark_ = levelItems_[static_cast<std::size_t>(level)];
}

void TForm1::chooseFixedLevel(Level level) { chooseLevel(level, hintsOf(level)); }

void TForm1::showLevelMark() {
    for (QAction* item : levelItems_)
        item->setChecked(item == levelMark_);
}

void TForm1::est11Click() { chooseFixedLevel(Level::Practice); }
void TForm1::est21Click() { chooseFixedLevel(Level::Level1); }
void TForm1::Level21Click() { chooseFixedLevel(Level::Level2); }
void TForm1::Level31Click() { chooseFixedLevel(Level::Level3); }

void TForm1::UserDefine1Click() {
    const QString answer = desktop_->askText(this, QStringLiteral("User define"),
                                             QStringLiteral("How many hints to display?(20-60)"),
                                             QString::number(hintsOf(Level::UserDefine)));
    chooseLevel(Level::UserDefine, userHintCount(answer.toStdString()));
}

// ---- Checking ------------------------------------------------------------------------------

bool TForm1::ValidateBoard() {
    const CheckResult result = findRepeats(state_.board);
    for (int index = 0; index < CellCount; ++index)
        if (result.repeated.test(index))
            SetCellColor(index, Red);
    return result.ok();
}

void TForm1::Check1Click() {
    const bool noRepeats = ValidateBoard();
    if (noRepeats && isComplete(state_.board)) {
        desktop_->showMessage(QStringLiteral("Good Job!"));
        return;
    }
    // What the red says to a player who sees it.
    announcer_->announce(repeatsFound(shownRepeats()));
}

int TForm1::shownRepeats() const {
    return static_cast<int>(std::count_if(panels_.begin(), panels_.end(),
                                          [](const CellPanel* p) { return showsRepeat(*p); }));
}

// ---- Play: cells, answers, notes, input mode -----------------------------------------------

void TForm1::P01MouseUp(CellPanel* sender, Qt::MouseButton button, QPoint position) {
    state_.currentCell = static_cast<Byte>(sender->tag());
    // Just right of the cell, at the pointer's height.
    const QPoint at = sender->mapToGlobal(QPoint(sender->width(), position.y()));
    QMenu* popup = nullptr;
    if (button == Qt::LeftButton)
        popup = popAnswer_;
    else if (button == Qt::RightButton && !state_.inInputMode())
        popup = popNote_;
    if (!popup)
        return;
    cellPopups_->open(*popup, at, QRect(sender->mapToGlobal(QPoint(0, 0)), sender->size()));
    const int index = tagToIndex(sender->tag());
    announcer_->announce(popup->accessibleName(), cellPlace(rowOf(index), columnOf(index)));
}

void TForm1::empty1Click(QAction* sender) {
    const int tag = state_.currentCell;
    const int digit = tagOf(sender);
    switch (enterDigit(state_, digit)) {
    case EntryResult::Refused:
        break;
    case EntryResult::AnswerStored:
        ShowCellNotes(tag, notesOf(state_, tagToIndex(tag)));
        ShowCellValue(tag, digit, Gray);
        break;
    case EntryResult::GivenStored:
        ShowCellValue(tag, digit, Black);
        break;
    }
    announceCell(tag);
}

void TForm1::N12Click(QAction* sender) {
    const int tag = state_.currentCell;
    switch (toggleNote(state_, tagOf(sender))) {
    case NoteResult::Cleared:
    case NoteResult::Removed:
    case NoteResult::Added:
        ShowCellNotes(tag, notesOf(state_, tagToIndex(tag)));
        break;
    case NoteResult::Full:
    case NoteResult::NoCell:
        break;
    }
    announceCell(tag);
}

void TForm1::Input1Click() {
    if (state_.inInputMode()) {
        setWindowTitle(PlayCaption);
        state_.inputMode = static_cast<Byte>(Mode::Play);
    } else {
        ClearBoard();
        setWindowTitle(InputCaption);
        state_.inputMode = static_cast<Byte>(Mode::Input);
    }
    input_->setChecked(state_.inInputMode());
}

// ---- Game files ----------------------------------------------------------------------------

void TForm1::Save1Click() {
    const QString fileName = desktop_->saveFileName(this);
    if (fileName.isEmpty())
        return;
    saveGame(toPath(fileName), state_.board, state_.notes);
}

void TForm1::Load1Click() {
    const QString fileName = desktop_->openFileName(this);
    if (fileName.isEmpty())
        return;
    // Read and check the file first: a failed load leaves the game in play as it was. The
    // whole board and every note are replaced, so nothing of the old game needs clearing.
    const SavedGame game = loadGame(toPath(fileName));
    state_.board = game.board;
    state_.notes = game.notes;
    showBoard();
}

// ---- About and the web ---------------------------------------------------------------------

void TForm1::About2Click() {
    TAboutBox box(this, [this](const QUrl& url) { desktop_->openUrl(url); });
    desktop_->runModal(box);
}

void TForm1::Image1Click() { desktop_->openUrl(web::donationPage()); }
