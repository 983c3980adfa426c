#include "desktop.h"

#include "placement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace {

const QString GameFilter = QStringLiteral("Su Doku (*.SDO)");
const QString GameSuffix = QStringLiteral("SDO");

// Qt caches each icon's drawn pixmaps under the identity of the icon's own pixmaps, and every file
// dialog builds its icons afresh, so nothing one dialog caches is ever found again: over a long
// game they would fill the cache, and Qt keeps the key of every entry it evicts. While a dialog
// is open nothing goes into the cache; its icons, a few small pixmaps, are drawn from scratch.
class PixmapCachePause {
public:
    PixmapCachePause() : limit_(QPixmapCache::cacheLimit()) { QPixmapCache::setCacheLimit(0); }
    ~PixmapCachePause() { QPixmapCache::setCacheLimit(limit_); }
    PixmapCachePause(const PixmapCachePause&) = delete;
    PixmapCachePause& operator=(const PixmapCachePause&) = delete;

private:
    int limit_;
};

// However a dialog or box is closed (Return, Escape, a click), the window that was active when it
// opened is active again afterwards. A window manager need not hand the focus back by itself, and
// where it does not, a screen reader loses the game until the player finds it again.
class FocusReturn {
public:
    FocusReturn() : window_(QApplication::activeWindow()) {}
    ~FocusReturn() {
        if (window_ && window_->isVisible()) {
            window_->raise();
            window_->activateWindow();
        }
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
};

QString runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
    const FocusReturn focusReturn;
    const PixmapCachePause pause;
    QFileDialog dialog(parent);
    // Qt's own dialog, which opens over the game window under every platform theme; the GTK
    // one that Qt's GTK theme would show instead is told nothing of its owner's place, and opens
    // wherever the window manager, or none, puts it: at the screen's top-left corner without one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // A name that does not exist is the loader's to report, with the reason.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(GameFilter);
    dialog.setDefaultSuffix(GameSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// A message box in the middle of its screen, by its real size and frame, kept there while a
// window manager frames it. Qt would place a box without a parent by a guess at the frame before
// the box has its final size, and a box with one over its parent.
class CentredMessageBox final : public QMessageBox {
public:
    CentredMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
        : QMessageBox(icon, ApplicationTitle, text, QMessageBox::Ok, parent),
          placement_(new zelvano::FramePlacement(*this, zelvano::FramePlacement::centred)) {}

protected:
    void showEvent(QShowEvent* event) override {
        // The box takes its final size here, and is still to be mapped.
        QMessageBox::showEvent(event);
        placement_->place();
    }

private:
    zelvano::FramePlacement* placement_;
};

} // namespace

QString QtDesktop::saveFileName(QWidget* parent) {
    return runFileDialog(parent, QFileDialog::AcceptSave);
}

QString QtDesktop::openFileName(QWidget* parent) {
    return runFileDialog(parent, QFileDialog::AcceptOpen);
}

QString QtDesktop::askText(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& defaultText) {
    const FocusReturn focusReturn;
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : defaultText;
}

void QtDesktop::showMessage(const QString& text) {
    const FocusReturn focusReturn;
    CentredMessageBox box(nullptr, QMessageBox::NoIcon, text);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtDesktop::showError(QWidget* parent, const QString& text) {
    const FocusReturn focusReturn;
    CentredMessageBox box(parent, QMessageBox::Critical, text);
    box.exec();
}

void QtDesktop::runModal(QDialog& dialog) {
    const FocusReturn focusReturn;
    dialog.exec();
}

namespace {

// What a program started for the player gets: this process's environment, with the player's own
// values of what has changed in it since the start.
QProcessEnvironment environmentForPrograms(const zelvano::PlayerEnvironment::Values& changed) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : changed) {
        const QString key = QString::fromLocal8Bit(name);
        if (value)
            environment.insert(key, QString::fromLocal8Bit(*value));
        else
            environment.remove(key);
    }
    return environment;
}

} // namespace

QString addressOpener(const QUrl& url, const QProcessEnvironment& environment) {
    QStringList candidates{QStringLiteral("xdg-open")};
    const bool document =
        url.scheme() == QLatin1String("mailto") || url.scheme() == QLatin1String("file");
    if (!document) {
        QString named = environment.value(QStringLiteral("DEFAULT_BROWSER"));
        if (named.isEmpty())
            named = environment.value(QStringLiteral("BROWSER"));
        if (!named.isEmpty())
            candidates << named;
    }
    candidates << QStringLiteral("google-chrome") << QStringLiteral("firefox")
               << QStringLiteral("mozilla") << QStringLiteral("opera");
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& candidate : std::as_const(candidates))
        if (QString found = QStandardPaths::findExecutable(candidate, path); !found.isEmpty())
            return found;
    return {};
}

QtDesktop::QtDesktop(zelvano::PlayerEnvironment player) : player_(std::move(player)) {}

void QtDesktop::openUrl(const QUrl& url) {
    // The program's own settings and the variables its libraries set (the web engine sets one of
    // its own as it starts) stay out of the programs started for the player.
    const zelvano::PlayerEnvironment::Values changed = player_.changedSinceStart();
    if (changed.empty()) {
        QDesktopServices::openUrl(url);
        return;
    }
    // Qt's opener hands the program this process's environment as it stands.
    if (!url.isValid())
        return;
    const QProcessEnvironment environment = environmentForPrograms(changed);
    const QString opener = addressOpener(url, environment);
    if (opener.isEmpty())
        return; // nothing to open it with: nothing happens, as with the desktop's own opener
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QString::fromLatin1(url.toEncoded())});
    process.setProcessEnvironment(environment);
    process.startDetached();
}

void keepActiveWithFocus(QWidget& window) {
    QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, &window,
        [&window] {
            if (QGuiApplication::focusWindow() != window.windowHandle() ||
                QApplication::activeWindow())
                return;
            // Qt's own way to say which window is active; it tells the window and assistive
            // technology as the window system's word would.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(&window);
            QT_WARNING_POP
        },
        Qt::QueuedConnection);
}

QString withClosingStop(const QString& message) {
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}
