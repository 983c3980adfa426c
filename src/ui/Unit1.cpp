#include "Unit1.h"

#include "aboutdlg.h"
#include "banner.h"
#include "cellpanel.h"
#include "check.h"
#include "gamefile.h"
#include "global.h"
#include "levels.h"
#include "play.h"
#include "puzzle.h"
#include "weblinks.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <exception>
#include <filesystem>

using namespace zelvano;

namespace {

constexpr QSize ClientSize(551, 670);
constexpr QPoint StartPosition(244, 150);
constexpr QColor WindowGray(160, 160, 164);
constexpr int BoxGap = 5;
constexpr int StripHeight = 118;
constexpr QPoint DonationOffset(488, 86);
constexpr QSize DonationPicture(62, 31);

const QString StartCaption = QStringLiteral("Zelvano");
const QString PlayCaption = QStringLiteral("Su Doku");
const QString InputCaption = QStringLiteral("Su Doku - INPUT MODE");

const char* const TagProperty = "Tag";

// Cells of one box touch; a narrow gap of window shows between boxes.
int cellOffset(int line) { return CellPanel::Side * line + BoxGap * (line / 3); }

QFont controlFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

QPalette solidPalette(QPalette palette, const QColor& background) {
    palette.setColor(QPalette::Window, background);
    return palette;
}

int tagOf(const QAction* item) { return item->property(TagProperty).toInt(); }

std::filesystem::path toPath(const QString& fileName) {
#ifdef _WIN32
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

QString digitText(Byte cell) { return QString::number(digitOf(cell)); }

} // namespace

TForm1::TForm1(QWidget* parent, BannerUse bannerUse)
    : QMainWindow(parent), desktop_(std::make_unique<QtDesktop>()),
      random_(std::make_unique<ClockRandom>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(StartCaption);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/titlebar.png")));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    client->setPalette(solidPalette(client->palette(), WindowGray));
    client->setFont(controlFont());
    client->installEventFilter(this);
    setCentralWidget(client);

    buildBoard(client);
    buildStrip(client);
    if (bannerUse == BannerUse::Load)
        buildBanner();
    buildMenus();

    resize(ClientSize.width(), ClientSize.height() + menuBar()->sizeHint().height());
    move(StartPosition);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::setDesktop(std::unique_ptr<Desktop> desktop) { desktop_ = std::move(desktop); }

void TForm1::setRandomSource(std::unique_ptr<RandomSource> random) { random_ = std::move(random); }

// ---- Building the window -------------------------------------------------------------------

void TForm1::buildBoard(QWidget* client) {
    for (int index = 0; index < CellCount; ++index) {
        const int tag = indexToTag(index);
        auto* panel = new CellPanel(tag, client);
        panel->move(cellOffset(columnOf(index)), cellOffset(rowOf(index)));
        panel->setAccessibleName(
            QStringLiteral("Row %1, column %2").arg(rowOf(index) + 1).arg(columnOf(index) + 1));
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
    strip_->setPalette(solidPalette(strip_->palette(), WindowGray));

    donationFrame_ = new QFrame(strip_);
    donationFrame_->setObjectName(QStringLiteral("Panel2"));
    donationFrame_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    donationFrame_->setLineWidth(1);
    donationFrame_->setAutoFillBackground(true);
    donationFrame_->setGeometry(QRect(DonationOffset, DonationPicture + QSize(2, 2)));

    donationPicture_ = new QLabel(donationFrame_);
    donationPicture_->setObjectName(QStringLiteral("Image1"));
    donationPicture_->setPixmap(QPixmap(QStringLiteral(":/pictures/donate.png")));
    donationPicture_->setGeometry(QRect(QPoint(1, 1), DonationPicture));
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
    levelItems_ = {
        addItem(level, "est11", QStringLiteral("Partice"), &TForm1::est11Click),
        addItem(level, "est21", QStringLiteral("Level 1"), &TForm1::est21Click),
        addItem(level, "Level21", QStringLiteral("Level 2"), &TForm1::Level21Click),
        addItem(level, "Level31", QStringLiteral("Level 3"), &TForm1::Level31Click),
        addItem(level, "UserDefine1", QStringLiteral("User Define"), &TForm1::UserDefine1Click),
    };
    for (QAction* item : levelItems_) {
        item->setCheckable(true);
        // Qt flips the mark of a chosen item by itself; put the marks back where the game says,
        // whatever the handler did, a refused answer included.
        connect(item, &QAction::triggered, this, &TForm1::showLevelMark);
    }
    levelMark_ = levelItems_[1];
    showLevelMark();

    QMenu* about = addMenu("About1", QStringLiteral("About"));
    addItem(about, "Help1", QStringLiteral("Help"), nullptr);
    addItem(about, "About2", QStringLiteral("About"), &TForm1::About2Click);

    popAnswer_ =
        buildPopup(QStringLiteral("popAnswer"), QStringLiteral("Answer"), QStringLiteral("empty"),
                   QStringLiteral("empty1"), QStringLiteral("1"), &TForm1::empty1Click);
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
    addChoice(clearCaption, clearName, 0);
    for (int digit = 1; digit <= 9; ++digit)
        addChoice(QString::number(digit), QStringLiteral("N%1%2").arg(digit).arg(digitSuffix),
                  digit);
    return menu;
}

void TForm1::placeStrip() {
    const QWidget* client = centralWidget();
    strip_->setGeometry(0, client->height() - StripHeight, client->width(), StripHeight);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeStrip();
    if (watched == donationPicture_ && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] { Image1Click(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_ || !banner_)
        return;
    shownOnce_ = true;
    // The banner may start a web engine; the board gets its first frame before any of that.
    QTimer::singleShot(0, banner_, [this] { banner_->load(web::bannerPage()); });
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

// Keeps the cell's spoken description in step with what it shows, for screen readers.
void TForm1::describeCell(int tag) {
    CellPanel* panel = panels_[tagToIndex(tag)];
    const Byte cell = state_.board[tagToIndex(tag)];
    QString description = QStringLiteral("Empty");
    if (!panel->text().isEmpty()) {
        const QString kind = isAnswer(cell)  ? QStringLiteral("Answer ")
                             : isGiven(cell) ? QStringLiteral("Given ")
                                             : QString();
        description = kind + panel->text();
    }
    const QString notes = panel->noteLabel()->text().trimmed();
    if (!notes.isEmpty())
        description += QStringLiteral(", notes ") + notes;
    if (panel->accessibleDescription() != description)
        panel->setAccessibleDescription(description);
}

void TForm1::ClearBoard() {
    clearGame(state_);
    for (CellPanel* panel : panels_) {
        panel->setDigitColor(Black);
        panel->noteLabel()->setText(QString());
        setCellText(panel->tag(), QString());
    }
}

void TForm1::SetCellColor(int index, const QColor& color) { panels_[index]->setDigitColor(color); }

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

void TForm1::FormCreate() { state_.hintCount = Level1Hints; }

void TForm1::New1Click() {
    ClearBoard();
    newGame(state_, *random_);
    for (int index = 0; index < CellCount; ++index) {
        const Byte cell = state_.board[index];
        setCellText(indexToTag(index), isGiven(cell) ? digitText(cell) : QString());
    }
}

void TForm1::chooseLevel(QAction* item, int hints) {
    state_.hintCount = static_cast<Byte>(hints);
    levelMark_ = item;
}

void TForm1::showLevelMark() {
    for (QAction* item : levelItems_)
        item->setChecked(item == levelMark_);
}

void TForm1::est11Click() { chooseLevel(levelItems_[0], PracticeHints); }
void TForm1::est21Click() { chooseLevel(levelItems_[1], Level1Hints); }
void TForm1::Level21Click() { chooseLevel(levelItems_[2], Level2Hints); }
void TForm1::Level31Click() { chooseLevel(levelItems_[3], Level3Hints); }

void TForm1::UserDefine1Click() {
    const QString answer = desktop_->askText(
        this, QStringLiteral("User define"), QStringLiteral("How many hints to display?(20-60)"),
        QString::fromLatin1(DefaultUserHints.data(), DefaultUserHints.size()));
    chooseLevel(levelItems_[4], userHintCount(answer.toStdString()));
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
    if (ValidateBoard() && isComplete(state_.board))
        desktop_->showMessage(QStringLiteral("Good Job!"));
}

// ---- Play: cells, answers, notes, input mode -----------------------------------------------

void TForm1::P01MouseUp(CellPanel* sender, Qt::MouseButton button, QPoint position) {
    state_.currentCell = static_cast<Byte>(sender->tag());
    // Just right of the cell, at the pointer's height.
    const QPoint at = sender->mapToGlobal(QPoint(CellPanel::Side, position.y()));
    if (button == Qt::LeftButton)
        popAnswer_->popup(at);
    else if (button == Qt::RightButton && !state_.inInputMode())
        popNote_->popup(at);
}

void TForm1::empty1Click(QAction* sender) {
    const int tag = state_.currentCell;
    const int digit = tagOf(sender);
    switch (enterDigit(state_, digit)) {
    case EntryResult::Refused:
        break;
    case EntryResult::AnswerStored:
        ShowCellNotes(tag, CellNotes{});
        ShowCellValue(tag, digit, Gray);
        break;
    case EntryResult::GivenStored:
        ShowCellValue(tag, digit, Black);
        break;
    }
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
    // Read and check the file first: a failed load leaves the game in play as it was.
    const SavedGame game = loadGame(toPath(fileName));
    ClearBoard();
    state_.board = game.board;
    state_.notes = game.notes;
    showLoadedGame();
}

void TForm1::showLoadedGame() {
    for (int index = 0; index < CellCount; ++index) {
        const Byte cell = state_.board[index];
        if (showsDigitOnLoad(cell))
            setCellText(indexToTag(index), digitText(cell));
    }
    Redraw1Click();
    for (int index = 0; index < CellCount; ++index)
        ShowCellNotes(indexToTag(index), notesOf(state_, index));
}

// ---- About and the web ---------------------------------------------------------------------

void TForm1::About2Click() {
    TAboutBox box(this, [this](const QUrl& url) { desktop_->openUrl(url); });
    desktop_->runModal(box);
}

void TForm1::Image1Click() { desktop_->openUrl(web::donationPage()); }
