// Preloaded into a test's child: only numeric addresses resolve, as on a network where nothing
// but the proxy can look host names up. No name server is ever asked.
#include <dlfcn.h>
#include <netdb.h>

extern "C" __attribute__((visibility("default"))) int
getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto resolve = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    addrinfo numericOnly = hints ? *hints : addrinfo{};
    numericOnly.ai_flags |= AI_NUMERICHOST;
    return resolve(node, service, &numericOnly, result);
}
