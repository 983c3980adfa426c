// Zelvano: starts the program and runs it until its window is closed.
#include "Unit1.h"
#include "desktop.h"
#include "enginesetup.h"
#include "gamefile.h"
#include "lostsettings.h"
#include "menubarstyle.h"
#include "playerenvironment.h"
#include "sessionbus.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

char fallbackName[] = "Zelvano";

} // namespace

int main(int argc, char* argv[]) {
    // Before any library could ask for a message bus, and before any other thread runs.
    zelvano::PlayerEnvironment player;
    if (zelvano::settleSessionBus(player) == zelvano::SessionBus::Hidden)
        zelvano::quietLostSettingWarnings();
    zelvano::ignoreFileSizeSignal();
    // The banner's web engine, if it ever starts, needs this in place before the application.
    // The program takes nothing from its command line, so the toolkit is not given the chance
    // to either: it sees the program's name and the engine's switches that the ground holds.
    zelvano::webview::EngineGround engineGround(argc > 0 && argv[0] ? argv[0] : fallbackName);
    QApplication app(engineGround.argumentCount(), engineGround.arguments());
    engineGround.settleGraphics();
    QApplication::setStyle(new MenuBarStyle); // the application owns its style
    TForm1 form;
    form.setDesktop(std::make_unique<QtDesktop>(player));
    // The program's other windows (boxes, dialogs) carry the main window's icon, once it has one.
    QObject::connect(&form, &QWidget::windowIconChanged, &QApplication::setWindowIcon);
    form.show();
    const int status = app.exec();
    // Closing the window ends the program at once. Nothing is saved at the end, and tearing
    // down could wait on the banner: a host lookup stuck in the resolver, or the web engine.
    std::fflush(nullptr);
    std::_Exit(status);
}
