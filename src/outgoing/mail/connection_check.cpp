// The connection test before SMTP and relay sendings: the host name resolved to a non-loopback
// address means a network is there.
#include "outgoing/mail/mail_send.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace orv::outgoing {

HostLookup systemHostLookup() {
    HostLookup l;
    l.hostName = []() -> std::optional<std::string> {
        char host[65] = {};
        if (::gethostname(host, 64) != 0)
            return std::nullopt;
        return std::string(host);
    };
    l.addressesOf = [](const std::string &name) {
        std::vector<std::string> out;
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res)
            return out;
        for (addrinfo *p = res; p; p = p->ai_next) {
            char text[INET_ADDRSTRLEN] = {};
            auto *in = reinterpret_cast<sockaddr_in *>(p->ai_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                out.emplace_back(text);
        }
        ::freeaddrinfo(res);
        return out;
    };
    return l;
}

bool HasLocalAddress(const HostLookup &lookup) {
    std::optional<std::string> host = lookup.hostName();
    if (!host || host->empty())
        return false;
    std::vector<std::string> addresses = lookup.addressesOf(*host);
    if (addresses.empty())
        return false;
    const std::string &last = addresses.back();
    return !last.empty() && last != "127.0.0.1";
}

bool IsConnectedToInternet(const HostLookup &lookup) {
    // With no dial-up state to consult the first evaluation decides: one resolution per call, and
    // a later call resolves again, so a network that came up meanwhile is seen.
    return HasLocalAddress(lookup);
}

} // namespace orv::outgoing
