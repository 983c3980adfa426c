// Preloaded into a test's child: every host name is the loopback address, so the child reaches a
// named host, as the program reaches its banner host, without asking any name server.
#include <netdb.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Answer {
    addrinfo info;
    sockaddr_in address;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int
getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    if (hints && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET)
        return EAI_FAMILY;
    auto* answer = static_cast<Answer*>(std::calloc(1, sizeof(Answer)));
    if (!answer)
        return EAI_MEMORY;
    answer->address.sin_family = AF_INET;
    answer->address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    answer->address.sin_port = htons(service ? static_cast<uint16_t>(std::atoi(service)) : 0);
    answer->info.ai_family = AF_INET;
    answer->info.ai_socktype = hints && hints->ai_socktype ? hints->ai_socktype : SOCK_STREAM;
    answer->info.ai_addr = reinterpret_cast<sockaddr*>(&answer->address);
    answer->info.ai_addrlen = sizeof(answer->address);
    if (hints && (hints->ai_flags & AI_CANONNAME))
        answer->info.ai_canonname = strdup(node ? node : "localhost");
    *result = &answer->info;
    return 0;
}

extern "C" __attribute__((visibility("default"))) void freeaddrinfo(addrinfo* info) {
    if (!info)
        return;
    std::free(info->ai_canonname);
    std::free(info); // the answer starts with its addrinfo
}
