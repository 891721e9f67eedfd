// Harvesting addresses from the text files of a file folder.
#include "core/files.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "incoming/classify/word_lists.h"
#include "incoming/harvest/address_harvest.h"
#include "incoming/reader/message_reader.h"

#include <fstream>
#include <sstream>

namespace orv::incoming {

std::optional<std::vector<std::string>> harvestFileFolder(core::Operator &op, core::Progress &progress,
                                                          const core::Settings &settings,
                                                          const std::string &folder, const std::string &masks,
                                                          FileHarvestEnd &end) {
    // Preset so that an early return after ListFolderFiles reports a missing folder; each later
    // exit overwrites it.
    end = FileHarvestEnd::MissingFolder;
    std::vector<std::string> files;
    if (!core::ListFolderFiles(op, folder, masks, true, false, files))
        return std::nullopt; // "Unable to change to the directory, ..." told already
    if (files.empty()) {
        op.warn("No files of the specified type could be found in the folder, " + folder + "!");
        end = FileHarvestEnd::NoFiles;
        return std::nullopt;
    }
    std::vector<std::string> found;
    {
        core::ProgressGuard closeProgress(progress);
        int done = 0;
        // Progress and cancel are checked before each file. A cancel discards every address
        // collected so far.
        for (const std::string &file : files) {
            progress.showprogress(true, done++, static_cast<int>(files.size()), "Processing Files", true,
                                  true);
            if (progress.CancelledInWindow()) {
                end = FileHarvestEnd::Cancelled;
                return std::nullopt;
            }
            // The file is read whole in binary mode, so its bytes reach splitLines unchanged.
            std::ifstream in(file, std::ios::binary);
            if (!in)
                continue; // gone or unreadable: the other files still count
            std::ostringstream text;
            text << in.rdbuf();
            // The addresses of all files pool into one list, with settings.Except passed along.
            extractemailaddresses(splitLines(text.str()), found, settings.Except);
        }
    }
    // One sort over the whole pool removes duplicates across files. Only an empty result after
    // that counts as NoAddresses.
    sortUnique(found);
    if (found.empty()) {
        op.inform("No e-mail addresses were found in files of the folder, " + folder);
        end = FileHarvestEnd::NoAddresses;
        return std::nullopt;
    }
    end = FileHarvestEnd::Lines;
    return found;
}

} // namespace orv::incoming
