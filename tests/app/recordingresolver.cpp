// Preloaded into the real program: a resolver that knows no host. Every lookup is written to the
// program's error output, with the values that the variables named in ZELVANO_RESOLVER_SHOWS
// (separated by commas) have in the program's environment at that moment. The banner asks for its
// host once the window's first frame is on screen, after everything else that follows that frame.
#include <netdb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char shownVariables[] = "ZELVANO_RESOLVER_SHOWS";

std::string shownValues() {
    std::string text;
    const char* names = std::getenv(shownVariables);
    std::string rest = names ? names : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string name = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        if (name.empty())
            continue;
        const char* value = std::getenv(name.c_str());
        text.append("; ").append(name);
        if (value)
            text.append("=").append(value);
        else
            text.append(" unset");
    }
    return text;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char*,
                                                                  const addrinfo*, addrinfo**) {
    std::fprintf(stderr, "recording-resolver: asked for %s%s\n", node ? node : "(none)",
                 shownValues().c_str());
    std::fflush(stderr);
    return EAI_NONAME;
}
