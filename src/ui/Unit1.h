// The main window: the board of 81 cells, the menus and popups, and the strip along the bottom.
// It maps the player's clicks onto the game model and shows what the model holds.
#pragma once

#include "board.h"
#include "classiclook.h"
#include "desktop.h"
#include "levels.h"
#include "random.h"

#include <QColor>
#include <QMainWindow>

#include <array>
#include <memory>

class Announcer;
class Banner;
class BoardPanel;
class CellPanel;
class CellPopups;
namespace zelvano {
class FramePlacement;
}
class NoteLabel;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The digits' colours: givens, answers, and the repeats a check finds.
    static constexpr QColor Black = zelvano::classic::GivenBlack;
    static constexpr QColor Gray = zelvano::classic::AnswerGray;
    static constexpr QColor Red = zelvano::classic::RepeatRed;

    // Tests leave the banner out: it reaches the network and may start a web engine.
    enum class BannerUse { Load, LeaveOut };

    explicit TForm1(QWidget* parent = nullptr, BannerUse bannerUse = BannerUse::Load);
    ~TForm1() override;

    const zelvano::BoardState& state() const { return state_; }
    // Tests swap in scripted dialogs and chance.
    void setDesktop(std::unique_ptr<Desktop> desktop);
    void setRandomSource(std::unique_ptr<zelvano::RandomSource> random);

    // What a cell shows.
    void ClearBoard();
    void SetCellColor(int index, const QColor& color);
    void ShowCellValue(int tag, int digit, const QColor& color);
    void ShowCellNotes(int tag, const zelvano::CellNotes& notes);
    bool ValidateBoard(); // marks repeats red; true when there are none

    // Handlers, named after the window's controls: the menus, the popups, the cells and the
    // donation button.
    void FormCreate();       // the window's start: Level 1
    void New1Click();        // File > New
    void Save1Click();       // File > Save as...
    void Load1Click();       // File > Load
    void Input1Click();      // File > Input: typing in a puzzle
    void Check1Click();      // Tools > Check
    void Redraw1Click();     // Tools > Redraw
    void est11Click();       // Level > Partice
    void est21Click();       // Level > Level 1
    void Level21Click();     // Level > Level 2
    void Level31Click();     // Level > Level 3
    void UserDefine1Click(); // Level > User Define
    void About2Click();      // About > About
    void Image1Click();      // the donation button
    void P01MouseUp(CellPanel* sender, Qt::MouseButton button, QPoint position); // every cell
    void empty1Click(QAction* sender); // every item of the answer popup
    void N12Click(QAction* sender);    // every item of the notes popup

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBoard(QWidget* client);
    void buildStrip(QWidget* client);
    void buildBanner();
    void buildMenus();
    QMenu* buildPopup(const QString& name, const QString& title, const QString& clearCaption,
                      const QString& clearName, const QString& digitSuffix,
                      void (TForm1::*handler)(QAction*));
    void layOutClient();
    static QSize smallestClient();
    void waitAfterFirstFrame();
    void afterFirstFrame();
    void showDonationPicture();

    // Every handler runs through here: an error is shown in a box and goes no further.
    template <typename Handler> void guarded(Handler&& handler);
    void connectItem(QAction* item, void (TForm1::*handler)());

    void setCellText(int tag, const QString& text);
    void describeCell(int tag);
    void announceCell(int tag);
    int shownRepeats() const;
    void showBoard();
    void chooseLevel(zelvano::Level level, int hints);
    void chooseFixedLevel(zelvano::Level level);
    void showLevelMark();

    zelvano::BoardState state_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<zelvano::RandomSource> random_;

    std::array<CellPanel*, zelvano::CellCount> panels_{};
    BoardPanel* board_ = nullptr;
    Announcer* announcer_ = nullptr;
    QFrame* strip_ = nullptr;
    QFrame* donationFrame_ = nullptr;
    QLabel* donationPicture_ = nullptr;
    zelvano::classic::ClickWatch donationClicks_;
    QMenu* popAnswer_ = nullptr;
    QMenu* popNote_ = nullptr;
    CellPopups* cellPopups_ = nullptr;
    QAction* input_ = nullptr;
    std::array<QAction*, zelvano::LevelCount> levelItems_{};
    QAction* levelMark_ = nullptr;
    zelvano::FramePlacement* placement_ = nullptr;
    Banner* banner_ = nullptr;
    bool shownOnce_ = false;
    QTimer* firstFrame_ = nullptr; // runs afterFirstFrame once
};
