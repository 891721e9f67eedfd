// The mail-network module: the IMAP client (vmime) and the SMTP client (libcurl) with their TLS and
// login libraries, loaded on first need, so that work without a mail server (every small command)
// starts without loading them.
#pragma once

#include <stdexcept>
#include <string>

namespace orv::core {

// The module could not be found or loaded; the text says where it was looked for and why.
struct MailNetworkMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The address of a function the module exports (extern "C"); loads the module on the first call.
// Throws MailNetworkMissing.
void *mailNetworkSymbol(const char *name);

template <typename Signature> Signature *mailNetworkFunction(const char *name) {
    return reinterpret_cast<Signature *>(mailNetworkSymbol(name));
}

} // namespace orv::core
