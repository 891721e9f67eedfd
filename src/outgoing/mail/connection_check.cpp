// The connection test before SMTP and relay sendings: the host name resolved to a non-loopback
// address means a network is there.
#include "outgoing/mail/mail_send.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace orv::outgoing {

namespace {
bool HasLocalAddress() {
    char host[65] = {};
    if (::gethostname(host, 64) != 0)
        return false;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res)
        return false;
    std::string last;
    for (addrinfo *p = res; p; p = p->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        auto *in = reinterpret_cast<sockaddr_in *>(p->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            last = text;
    }
    ::freeaddrinfo(res);
    return !last.empty() && last != "127.0.0.1";
}
} // namespace

bool IsConnectedToInternet() {
    return HasLocalAddress();
}

} // namespace orv::outgoing
