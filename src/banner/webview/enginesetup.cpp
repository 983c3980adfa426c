#include "enginesetup.h"

#include <QGuiApplication>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace zelvano::webview {

namespace {

constexpr char glIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

} // namespace

EngineGround::EngineGround(const char* programName)
    : glIntegrationWasSet_(qEnvironmentVariableIsSet(glIntegrationVariable)),
      glIntegrationWas_(qgetenv(glIntegrationVariable)) {
    qputenv(glIntegrationVariable, "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt's own cache of compiled shaders, kept in the player's home, is of no use to a banner.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    setEngineShareContext(&shareContext_);

    arguments_.emplace_back(programName);
    arguments_.emplace_back(engineSwitchesMark);
    for (QByteArray& engineSwitch : bannerEngineSwitches())
        arguments_.push_back(std::move(engineSwitch));
    for (QByteArray& argument : arguments_)
        argumentPointers_.push_back(argument.data());
    argumentCount_ = static_cast<int>(argumentPointers_.size());
    argumentPointers_.push_back(nullptr); // argv ends in a null pointer
}

EngineGround::~EngineGround() {
    setEngineShareContext(nullptr);
    if (!settled_)
        restoreGlIntegration();
}

void EngineGround::settleGraphics() {
    if (settled_)
        return;
    settled_ = true;
    // Elsewhere the variable means nothing, and the question could load that platform's GL now.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        static_cast<void>(QOpenGLContext::supportsThreadedOpenGL());
    restoreGlIntegration();
}

void EngineGround::restoreGlIntegration() {
    if (glIntegrationWasSet_)
        qputenv(glIntegrationVariable, glIntegrationWas_);
    else
        qunsetenv(glIntegrationVariable);
}

std::vector<QByteArray> bannerEngineSwitches() {
    return {"--renderer-process-limit=1",
            "--js-flags=--max-old-space-size=" + QByteArray::number(javaScriptHeapMiB)};
}

void setEngineShareContext(QOpenGLContext* context) { qt_gl_set_global_share_context(context); }

} // namespace zelvano::webview
