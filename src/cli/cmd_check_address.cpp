// `orvantis check-address [--strict] ADDRESS...`: the address check with its code and text, one line
// per address.
#include "cli/command.h"
#include "core/address.h"

#include <fstream>
#include <iostream>

namespace orv::cli {

namespace {
// Except.txt of the home's settings folder, one item a line; the default list when there is none.
std::vector<std::string> exceptionList(const std::string &home) {
    std::ifstream in(home + "Config/Except.txt", std::ios::binary);
    if (!in)
        return core::defaultExceptionList();
    std::vector<std::string> items;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        items.push_back(line);
    }
    return items;
}

int run(CliContext &ctx, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--strict"});
    args.requirePositional(1, static_cast<size_t>(-1));
    const bool strict = args.flag("--strict");
    const std::vector<std::string> exceptions = strict ? exceptionList(ctx.home) : std::vector<std::string>{};
    for (const auto &address : args.positional()) {
        core::AddressCheck r = core::validemailaddress(address, strict, exceptions);
        std::cout << address << '\t' << r.code << '\t' << (r.valid ? "OK" : core::GetEmailErrorCode(r.code))
                  << '\n';
    }
    return ExitOk;
}

CommandRegistrar reg({"check-address", "check e-mail addresses and show their error codes",
                      "Usage: orvantis check-address [--strict] ADDRESS...\n"
                      "Checks each address and prints one line per address: the address, a tab, the error\n"
                      "code, a tab and the code's text (0 and \"OK\" for a valid address).\n"
                      "  --strict   also refuse addresses holding an item of the exception list\n"
                      "             (Except.txt of the settings folder; by default \"__\" and \"hotmial\")\n",
                      run});
} // namespace

} // namespace orv::cli
