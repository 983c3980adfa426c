// A main window with scripted dialogs, driven through its real widgets and menu items.
#pragma once

#include "Unit1.h"
#include "cellpanel.h"
#include "desktop.h"
#include "grids.h"

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

inline void PrintTo(const QColor& color, std::ostream* out) { *out << color.name().toStdString(); }
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The digits' colours as the design gives them, written out here so that a changed colour in the
// program fails the tests instead of moving them along with it.
namespace design {
inline const QColor GivenBlack(0, 0, 0);
inline const QColor AnswerGray(128, 128, 128);
inline const QColor RepeatRed(255, 0, 0);
} // namespace design

// Answers the window's questions from queues and records what it was told.
class ScriptedDesktop final : public Desktop {
public:
    QStringList saveNames; // each call takes the next; none left means Cancel
    QStringList openNames;
    QStringList answers; // none left means Cancel: the box gives back its default
    QStringList messages;
    QStringList errors;
    std::vector<QUrl> openedUrls;
    std::function<void(QDialog&)> onModal;
    int modalRuns = 0;

    QString saveFileName(QWidget*) override { return next(saveNames); }
    QString openFileName(QWidget*) override { return next(openNames); }
    QString askText(QWidget*, const QString& caption, const QString& prompt,
                    const QString& defaultText) override {
        askedCaption = caption;
        askedPrompt = prompt;
        return answers.isEmpty() ? defaultText : answers.takeFirst();
    }
    void showMessage(const QString& text) override { messages << text; }
    void showError(QWidget*, const QString& text) override { errors << text; }
    void runModal(QDialog& dialog) override {
        ++modalRuns;
        if (onModal)
            onModal(dialog);
    }
    void openUrl(const QUrl& url) override { openedUrls.push_back(url); }

    QString askedCaption;
    QString askedPrompt;

private:
    static QString next(QStringList& queue) {
        return queue.isEmpty() ? QString() : queue.takeFirst();
    }
};

// The window's tests write their boards in the common grid notation.
using zelvano::test::BankGrid0;
using zelvano::test::boardFrom;

class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    ~WindowTest() override;

    CellPanel* panel(int tag) const;
    NoteLabel* noteLabel(int tag) const;
    QAction* item(const char* name) const;
    QMenu* popup(const char* name) const;
    void trigger(const char* name);

    // A real mouse release over the cell, then the popup's item chosen.
    void release(int tag, Qt::MouseButton button, int y = 30);
    void answer(int tag, const char* itemName);
    void note(int tag, const char* itemName);

    // Writes a game file and loads it through File > Load.
    std::filesystem::path writeGame(const zelvano::Board& board, const zelvano::Notes& notes = {},
                                    const char* name = "game.SDO");
    void loadGame(const zelvano::Board& board, const zelvano::Notes& notes = {});
    std::vector<unsigned char> fileBytes(const std::filesystem::path& path) const;

    int shownDigits() const;
    std::vector<int> tagsColoured(const QColor& color) const;

    TForm1 form{nullptr, TForm1::BannerUse::LeaveOut};
    ScriptedDesktop* desktop;
    std::filesystem::path folder;
};
