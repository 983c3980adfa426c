// Where the program finds the banner's modules. They are loaded at run time, never linked, so
// that a game maps the network and the web engine only when it needs them.
#pragma once

#include <QFunctionPointer>

enum class Module {
    HostCheck, // asks whether the banner page is there (links the network library)
    WebView,   // shows it (links the web engine)
};

// Loads the module from its installed folder, or, for a program run from its build tree, from
// the build tree, and returns its function of that name; nullptr where neither has it. The module
// stays loaded for the rest of the run. Mapping its libraries takes long enough to be felt, so
// this is called off the window's thread.
QFunctionPointer findModuleFunction(Module module, const char* name);

// The same, typed: the function's type is the module's interface.
template <typename Function> Function findModuleFunction(Module module, const char* name) {
    return reinterpret_cast<Function>(findModuleFunction(module, name));
}
