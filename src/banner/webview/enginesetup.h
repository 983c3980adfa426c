// What the web engine needs from the program before the engine itself is loaded.
#pragma once

#include <QByteArray>
#include <QOpenGLContext>

#include <vector>

namespace zelvano::webview {

// Made before the application object and kept until after it.
//
// The engine asks for a context to share GL resources through as soon as its library is loaded,
// and warns or fails without one. Qt would make and create that context itself with the
// application object, loading a GL driver into every game whether or not a banner ever shows;
// this one is never created, since the banner draws without GL (the module says why).
//
// It also holds the command line that the program hands the application object. The program
// takes nothing from its own command line, so no option of the toolkit's can change the game:
// the application sees the program's name, and after it the banner's engine switches, which
// only the web engine reads (it takes what follows --webEngineArgs when it starts). Passed this
// way, the switches never enter the environment, which other threads read without a lock, nor
// reach any program started later (the player's browser, say).
//
// On X11 it keeps the GL driver out as well. The engine asks, when its first profile is made,
// whether the desktop can draw with GL, and that question has the X11 platform load its GL
// integration and Mesa's rasteriser (some 20 ms in the game's event loop and tens of MiB) only for
// the engine to draw in software as it is told. The platform settles its GL once, at the first
// question, by QT_XCB_GL_INTEGRATION: the ground sets that variable to "none", settleGraphics()
// asks the question straight after the application object is made, long before the engine's
// threads could read the environment, and puts the variable back, so that nothing started later
// inherits it.
class EngineGround {
public:
    explicit EngineGround(const char* programName);
    ~EngineGround();
    EngineGround(const EngineGround&) = delete;
    EngineGround& operator=(const EngineGround&) = delete;

    // For the application object, which keeps and may change both for its whole life.
    int& argumentCount() { return argumentCount_; }
    char** arguments() { return argumentPointers_.data(); }

    // Straight after the application object is made.
    void settleGraphics();

private:
    void restoreGlIntegration();

    QOpenGLContext shareContext_;
    bool glIntegrationWasSet_ = false;
    QByteArray glIntegrationWas_;
    bool settled_ = false;
    std::vector<QByteArray> arguments_;
    std::vector<char*> argumentPointers_;
    int argumentCount_ = 0;
};

// The largest JavaScript heap a banner page gets, in MiB: far above what a banner needs.
inline constexpr int javaScriptHeapMiB = 256;

// Where the web engine's own switches begin on the application's command line.
inline constexpr char engineSwitchesMark[] = "--webEngineArgs";

// The banner's engine switches: one renderer process for the page and all its frames, and a
// bound on the heap of its scripts. The engine ignores them all where the person running the
// program has set QTWEBENGINE_CHROMIUM_FLAGS: it then takes that variable's switches alone.
std::vector<QByteArray> bannerEngineSwitches();

// Qt's own setter for the context that the engine shares its GL resources through.
void setEngineShareContext(QOpenGLContext* context);

} // namespace zelvano::webview
