// `orvantis harvest FOLDER`, `harvest-contacts`, `harvest-files DIR`: the addresses of a mail folder,
// of the contacts, or of text files collected and either printed or added, removed or bounced
// (the "Enter Addresses" action through the import line loop).
#include "cli/commands.h"
#include "incoming/harvest/address_harvest.h"
#include "views/enter_addresses.h"

#include <functional>
#include <iostream>
#include <memory>

namespace orv::cli {

namespace {

// Appended to each of the three usage texts below, since all three commands take the same actions.
const char *kActions =
    "Without an action the collected lines are printed, one a line (\"name <address>\" or the bare\n"
    "address). With one, they are processed as the \"Enter Addresses\" dialog does (the reason \"Manual\n"
    "insertion of addresses\", acknowledgements by AckManualEntries) and the numbers are printed:\n"
    "  --add GROUP        add to the list in GROUP (checked as typed groups are)\n"
    "  --remove [GROUP]   remove from GROUP, or from every group without one\n"
    "  --bounce           process each address as undeliverable\n";

// Usage of `orvantis harvest`, ending with the shared action text.
std::string harvestText() {
    return std::string(
               "Usage: orvantis harvest FOLDER [--from] [--recipients] [--body] [--subfolders] [ACTION]\n\n"
               "Collects the addresses of the messages of a mail folder (a \"//\" path as `orvantis\n"
               "folders` prints it), newest first: --from the senders (the default when no source is\n"
               "named; found by SenderAddressMethod), --recipients the To, Cc and Bcc addresses, --body the\n"
               "addresses written in the text. A contacts folder (\"*\") gives its contacts' first\n"
               "addresses. --subfolders adds every folder below, parents first; each folder's lines are\n"
               "sorted without duplicates, so an address found in two folders stands twice. With\n"
               "RetrieveMethod 1 only the inbox can be read (FOLDER may be left out): its messages are\n"
               "read without being marked read and none is touched.\n\n") +
           kActions;
}

std::string contactsText() {
    return std::string(
               "Usage: orvantis harvest-contacts [ACTION]\n\n"
               "Collects the contacts by ContactRetrieveMethod: 0 the first contacts folder of the mail\n"
               "store (a folder of vCard files), 1 the address book AddressBookFile (a .vcf file; empty:\n"
               "AddressBook.vcf in the settings folder; groups and contacts without an address left out),\n"
               "2 none.\n\n") +
           kActions;
}

std::string filesText() {
    return std::string(
               "Usage: orvantis harvest-files DIR [--ext .txt] [ACTION]\n\n"
               "Collects the addresses written in the files of DIR (not its sub-folders) whose extension\n"
               "is --ext (default .txt; \"*\" or \".*\" every file), in one sorted list without "
               "duplicates.\n\n") +
           kActions;
}

// any stays false when no action was given, and the collected lines are then only printed; choice
// is what the dialog gets.
struct Action {
    bool any = false;
    views::EnterAddressesChoice choice;
};

// Takes --remove's optional group out of the arguments ("--remove GROUP" once the positional
// arguments are given, or "--remove=GROUP").
std::vector<std::string> takeRemove(const std::vector<std::string> &raw, size_t positionals, bool &remove,
                                    std::string &group) {
    // --remove's optional group cannot go through Args, which knows only --add and --ext as taking
    // values, so it is taken out here first.
    std::vector<std::string> out;
    // Counts the positional arguments met so far; a word after a flag that takes a value is not
    // counted.
    size_t seen = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string &a = raw[i];
        if (a == "--remove") {
            remove = true;
            // The next word is the group only once every positional argument has been seen. With
            // positionals 1, "Inbox --remove Sales" gives the group Sales, while "--remove Inbox"
            // keeps Inbox as the folder. With 0, the next word is always the group.
            if (i + 1 < raw.size() && raw[i + 1].rfind("-", 0) != 0 && seen >= positionals)
                group = raw[++i];
            continue;
        }
        if (a.rfind("--remove=", 0) == 0) {
            remove = true;
            group = a.substr(9);
            continue;
        }
        if (a.rfind("-", 0) != 0 && (out.empty() || out.back() != "--add") &&
            (out.empty() || out.back() != "--ext"))
            ++seen;
        out.push_back(a);
    }
    return out;
}

// More than one action counted is a usage error; --remove without a group sets rdbremoveall,
// removal from every group.
Action actionOf(const Args &args, bool remove, const std::string &removeGroup) {
    Action a;
    int n = (args.value("--add") ? 1 : 0) + (remove ? 1 : 0) + (args.flag("--bounce") ? 1 : 0);
    if (n > 1)
        throw UsageError("--add, --remove and --bounce exclude each other");
    if (auto g = args.value("--add")) {
        a.any = true;
        a.choice.action = views::EnterAction::Add;
        a.choice.edtcategory = *g;
    } else if (remove) {
        a.any = true;
        a.choice.action = views::EnterAction::Remove;
        a.choice.rdbremoveall = removeGroup.empty();
        a.choice.edtremovecat = removeGroup;
    } else if (args.flag("--bounce")) {
        a.any = true;
        a.choice.action = views::EnterAction::Bounce;
    }
    return a;
}

// The "Enter Addresses" action, or the lines printed.
int finish(CommandContext &ctx, std::vector<std::string> &lines, Action &action) {
    // Without an action the lines are printed and ExitOk is returned as it is.
    if (!action.any) {
        for (const std::string &l : lines)
            std::cout << l << '\n';
        return ExitOk;
    }
    views::Importer importer(*ctx.app.entries, ctx.progress());
    views::TdlgEnterMore dialog(importer);
    views::ImportResult r;
    // false means no group was accepted; nothing was processed, so the save is skipped.
    if (!dialog.btnOKClick(lines, action.choice, &r)) {
        std::cerr << "orvantis: the addresses were not processed (no group accepted)\n";
        return ctx.skipSave(ExitFailed);
    }
    std::cout << "processed\t" << r.processed << "\nfailed\t" << r.failed << '\n';
    // A cancelled or stopped run fails, but its exit code does not go through skipSave, unlike the
    // refusal above.
    return r.cancelled || r.stopped ? ExitFailed : ExitOk;
}

// The store error is printed here, and nullptr tells the caller, which ends with
// skipSave(ExitFailed).
std::unique_ptr<store::MailStore> openStore(CommandContext &ctx) {
    try {
        return store::openMailStore(ctx.app.settings);
    } catch (const store::MailStoreError &e) {
        std::cerr << "An error was encountered accessing your Mail Software: " << e.what() << "\n";
        return nullptr;
    }
}

// Runs one collection from the mail store and hands what it found to the chosen action.
int collectAndFinish(CommandContext &ctx, incoming::AddressHarvest &h, Action &action,
                     const std::function<bool()> &collect) {
    // Store errors from the collection end here with a message; a false from collect ends with no
    // message added here.
    bool ok = false;
    try {
        ok = collect();
    } catch (const store::MailStoreError &e) {
        std::cerr << "An error was encountered accessing your Mail Software: " << e.what() << "\n";
        return ctx.skipSave(ExitFailed);
    }
    if (!ok)
        return ctx.skipSave(ExitFailed);
    // Nothing found is not an error: a message through ctx.op, ExitOk, and no save.
    if (h.memin.empty()) {
        ctx.op.inform("No e-mail addresses were found in specified folder");
        return ctx.skipSave(ExitOk);
    }
    return finish(ctx, h.memin, action);
}

} // namespace

// The action is read while parsing and sets ctx.needs: ListWrite when addresses will be added,
// removed or bounced, otherwise only Settings.
Work harvestRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    bool remove = false;
    std::string removeGroup;
    Args args(takeRemove(raw, 1, remove, removeGroup), {"--add"},
              {"--from", "--recipients", "--body", "--subfolders", "--bounce"});
    // FOLDER is optional here because whether it is needed depends on the settings, which the Work
    // checks through mailNeedsFolder.
    args.requirePositional(0, 1);
    Action action = actionOf(args, remove, removeGroup);
    ctx.needs = action.any ? Needs::ListWrite : Needs::Settings;
    return [=](CommandContext &ctx) mutable -> int {
        core::Settings &set = ctx.app.settings;
        const bool needsFolder = incoming::AddressHarvest::mailNeedsFolder(set);
        if (needsFolder && args.positional().empty())
            throw UsageError("FOLDER is missing");
        auto store = openStore(ctx);
        if (!store)
            return ctx.skipSave(ExitFailed);
        incoming::AddressHarvest h({set, ctx.app.logs, ctx.op, ctx.progress(), store.get()});
        h.sources.chkfrom = args.flag("--from");
        h.sources.CHKRECIPIENTS = args.flag("--recipients");
        h.sources.chkbody = args.flag("--body");
        // No source flag given means senders only, the default the usage text names.
        if (!h.sources.any())
            h.sources.chkfrom = true;
        // When the settings need no folder, a given FOLDER is not used and an empty name is
        // passed.
        const std::string folder = needsFolder ? args.positional()[0] : std::string();
        return collectAndFinish(ctx, h, action,
                                [&] { return h.harvestMail(folder, args.flag("--subfolders")); });
    };
}

// Takes no positional argument, so a word after --remove is always its group.
Work harvestContactsRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    bool remove = false;
    std::string removeGroup;
    Args args(takeRemove(raw, 0, remove, removeGroup), {"--add"}, {"--bounce"});
    args.requirePositional(0, 0);
    Action action = actionOf(args, remove, removeGroup);
    ctx.needs = action.any ? Needs::ListWrite : Needs::Settings;
    return [=](CommandContext &ctx) mutable -> int {
        core::Settings &set = ctx.app.settings;
        std::unique_ptr<store::MailStore> store;
        // The mail store is opened only when contactsNeedStore says so; otherwise a null store
        // pointer goes into the harvest.
        if (incoming::AddressHarvest::contactsNeedStore(set) && !(store = openStore(ctx)))
            return ctx.skipSave(ExitFailed);
        incoming::AddressHarvest h({set, ctx.app.logs, ctx.op, ctx.progress(), store.get()});
        return collectAndFinish(ctx, h, action, [&] { return h.harvestContacts(); });
    };
}

Work harvestFilesRun(CommandContext &ctx, const std::vector<std::string> &raw) {
    bool remove = false;
    std::string removeGroup;
    Args args(takeRemove(raw, 1, remove, removeGroup), {"--add", "--ext"}, {"--bounce"});
    args.requirePositional(1, 1);
    Action action = actionOf(args, remove, removeGroup);
    std::string ext = args.valueOr("--ext", ".txt");
    // Turns --ext into a file mask: "*", ".*" or "*.*" give "*.*", "*.log" is kept, ".log" and
    // "log" both become "*.log".
    std::string masks = (ext == "*" || ext == ".*" || ext == "*.*") ? "*.*"
                        : ext.rfind("*.", 0) == 0                   ? ext
                        : ext.rfind('.', 0) == 0                    ? "*" + ext
                                                                    : "*." + ext;
    ctx.needs = action.any ? Needs::ListWrite : Needs::Settings;
    return [=](CommandContext &ctx) mutable -> int {
        incoming::FileHarvestEnd end;
        // No lines come back when the harvest ended early; end tells why, and NoAddresses is
        // ExitOk while every other reason fails, both without a save.
        auto lines = incoming::harvestFileFolder(ctx.op, ctx.progress(), ctx.app.settings,
                                                 args.positional()[0], masks, end);
        if (!lines)
            return ctx.skipSave(end == incoming::FileHarvestEnd::NoAddresses ? ExitOk : ExitFailed);
        return finish(ctx, *lines, action);
    };
}

// The three usage getters return the texts built above.
std::string harvestUsage() {
    return harvestText();
}
std::string harvestContactsUsage() {
    return contactsText();
}
std::string harvestFilesUsage() {
    return filesText();
}

} // namespace orv::cli
