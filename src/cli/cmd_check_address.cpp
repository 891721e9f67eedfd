// `orvantis check-address [--strict] ADDRESS...`: the address check with its code and text, one line
// per address.
#include "cli/commands.h"
#include "core/address.h"
#include "core/settings_files.h"

#include <iostream>

namespace orv::cli {

Work checkAddressRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {}, {"--strict"});
    args.requirePositional(1, static_cast<size_t>(-1));
    const bool strict = args.flag("--strict");
    return [=](CommandContext &ctx) -> int {
        // The strict form reads only the exception list, where the settings store reads it (Except.txt of
        // the settings folder, else of the home); without the file the store's default list stays.
        std::vector<std::string> exceptions;
        if (strict) {
            exceptions = ctx.app.settings.Except;
            std::vector<std::string> items;
            if (core::readLineList(ctx.app.settings.SettingsFolder("Except.txt", true), items) ==
                core::FileRead::Ok)
                exceptions = std::move(items);
        }
        for (const auto &address : args.positional()) {
            core::AddressCheck r = core::validemailaddress(address, strict, exceptions);
            std::cout << address << '\t' << r.code << '\t'
                      << (r.valid ? "OK" : core::GetEmailErrorCode(r.code)) << '\n';
        }
        return ExitOk;
    };
}

std::string checkAddressUsage() {
    return "Usage: orvantis check-address [--strict] ADDRESS...\n"
           "Checks each address and prints one line per address: the address, a tab, the error\n"
           "code, a tab and the code's text (0 and \"OK\" for a valid address).\n"
           "  --strict   also refuse addresses holding an item of the exception list\n"
           "             (Except.txt of the settings folder; by default \"__\" and \"hotmial\")\n";
}

} // namespace orv::cli
