#include "modulefinder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

// A build whose programs are not run from its tree, a package's, names none of its folders.
#ifndef ZELVANO_BUILD_TREE
#define ZELVANO_BUILD_TREE ""
#define ZELVANO_HOSTCHECK_BUILD_DIR ""
#define ZELVANO_WEBVIEW_BUILD_DIR ""
#endif

namespace {

bool isInside(const QString& dir, const QString& tree) {
    if (tree.isEmpty())
        return false;
    const QString relative = QDir(tree).relativeFilePath(dir);
    return !relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative);
}

struct ModuleFile {
    const char* name;
    const char* buildDir;
};

ModuleFile fileOf(Module module) {
    switch (module) {
    case Module::HostCheck:
        return {ZELVANO_HOSTCHECK_FILE, ZELVANO_HOSTCHECK_BUILD_DIR};
    case Module::WebView:
        break;
    }
    return {ZELVANO_WEBVIEW_FILE, ZELVANO_WEBVIEW_BUILD_DIR};
}

// The installed layout first; the build tree only for a program that runs from it, so an
// installed program never picks up a module from somebody's build folder.
QStringList folders(const ModuleFile& file) {
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList found{QDir::cleanPath(programDir + QLatin1Char('/') +
                                      QLatin1String(ZELVANO_MODULES_FROM_BINDIR))};
    if (isInside(programDir, QStringLiteral(ZELVANO_BUILD_TREE)))
        found << QString::fromUtf8(file.buildDir);
    return found;
}

} // namespace

QFunctionPointer findModuleFunction(Module module, const char* name) {
    const ModuleFile file = fileOf(module);
    for (const QString& folder : folders(file)) {
        QLibrary library(QDir(folder).filePath(QString::fromUtf8(file.name)));
        // Kept loaded for the rest of the run: what the function makes lives in it.
        if (QFunctionPointer function = library.resolve(name))
            return function;
    }
    return nullptr;
}
