// Fuzz target of the bounce reader: any message bytes, read as the classifier reads them, must be
// decided without a crash, a hang or unbounded growth, and what it names must be sound: each
// recipient a well-formed address, named once, and none for a message that reports nothing.
#include "bounce_input.h"

#include "core/address.h"
#include "incoming/bounce/bounce_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "bounce_fuzz: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace orv;
    // the first byte says whether the failure phrase applied and whether the message is read from
    // its lines alone (as when it could not be parsed); the rest is the message
    const bool phrase = size > 0 && (data[0] & 1);
    const bool linesOnly = size > 0 && (data[0] & 2);
    std::string bytes(reinterpret_cast<const char *>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    test::ParsedBounce parsed = test::parseBounce(bytes);
    parsed.input.phraseApplies = phrase;
    if (linesOnly)
        parsed.input.message = nullptr;
    incoming::BounceFinding found = incoming::readBounce(parsed.input, test::fixtureContext());
    incoming::bounce::AddressSet seen;
    for (const auto &address : found.recipients) {
        // plain, or with a quoted or internationalised local part as the list sent to it
        check(core::CheckAddress(address).valid || incoming::bounce::bareAddress(address) == address ||
                  incoming::bounce::firstUtf8Address(address) == address,
              "a recipient is not a well-formed address");
        check(seen.add(address), "a recipient is named twice");
    }
    check(found.kind != incoming::BounceKind::None || found.recipients.empty(),
          "recipients without a report");
    check(found.kind == incoming::BounceKind::None || !found.rule.empty(), "a report without its rule");
    return 0;
}
