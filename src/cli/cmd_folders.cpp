// `orvantis folders`: the mail store's folder tree, one "//" path a line.
#include "cli/commands.h"
#include "store/folder_paths.h"

#include <iostream>

namespace orv::cli {

// Takes no options and no positional arguments.
Work foldersRun(CommandContext &, const std::vector<std::string> &raw) {
    Args args(raw, {}, {});
    args.requirePositional(0, 0);
    return [=](CommandContext &ctx) mutable -> int {
        const core::Settings &set = ctx.app.settings;
        // Opening the store and walking its tree are both in the try, so a MailStoreError from
        // either gives exit 1 with the reason; other exceptions are not caught here.
        try {
            auto store = store::openMailStore(set);
            for (const store::FolderNode &node : store::folderTree(*store, set.MailStore.Name))
                std::cout << node.path << (node.contacts ? "*" : "") << '\n';
        } catch (const store::MailStoreError &e) {
            std::cerr << "orvantis folders: " << e.what() << '\n';
            return ExitFailed;
        }
        return ExitOk;
    };
}

// Help text for the command.
std::string foldersUsage() {
    return "Usage: orvantis folders\n\n"
           "Prints the folder tree of the mail store ([MailStore] settings), one folder a line as a\n"
           "path of names joined by \"//\", the store's name first (\"Mail//Lists//Archive\"). A folder\n"
           "of vCard files (contacts) ends with \"*\". These paths are what MailingListFolder,\n"
           "UserSendingFolder and MoveFolder hold.\n\n"
           "Exit status: 0, or 1 when the mail store cannot be read (the reason on standard error).\n";
}

} // namespace orv::cli
