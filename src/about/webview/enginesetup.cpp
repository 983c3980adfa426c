#include "enginesetup.h"

#include <QCoreApplication>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace zelvano::webview {

EngineGround::EngineGround(const char* programName) {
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

EngineGround::~EngineGround() { setEngineShareContext(nullptr); }

std::vector<QByteArray> bannerEngineSwitches() {
    return {"--renderer-process-limit=1",
            "--js-flags=--max-old-space-size=" + QByteArray::number(javaScriptHeapMiB)};
}

void setEngineShareContext(QOpenGLContext* context) { qt_gl_set_global_share_context(context); }

} // namespace zelvano::webview
