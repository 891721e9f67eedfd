// The mail-store choice: its checks, where it is kept, and the test that opens the store.
#include "options/mail_store_choice.h"

#include "core/text.h"
#include "store/folder_paths.h"
#include "store/mail_store.h"

#include <exception>
#include <fstream>
#include <sys/stat.h>

namespace orv::options {

namespace {
// True only when stat succeeds and reports a directory, so a missing path, an unreadable one and a
// plain file all give false.
bool isDirectory(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Maildir root a choice stands for, as openMailStore resolves it.
std::string maildirRoot(const core::MailStoreSettings &store, const std::string &appPath) {
    // Every result is used by testMailStore with "cur", "new" and "tmp" appended directly, so each
    // form is expected to end in a separator. appPath is used as given; with appPath "/home/orv/",
    // an empty Path gives "/home/orv/Mail/" and "%" gives "/home/orv/".
    if (store.Path.empty())
        return appPath + "Mail/";
    if (store.Path == "%")
        return appPath;
    return core::withSlash(store.Path);
}

// A host name or address as typed: no blanks, slashes or control characters (it goes into a URL).
bool plausibleHost(const std::string &host) {
    // Refuses space, tab, slash, backslash and '@', so "user@host" is rejected. An empty string
    // passes here; mailStoreProblem rejects an empty host before calling this.
    return host.find_first_of(" \t/\\@") == std::string::npos && !core::hasControlChars(host);
}

// At most this many folder paths are listed in the test's message; the rest are counted.
constexpr size_t kListedFolders = 25;
} // namespace

// Pairs the [MailStore] section with the password, which is held outside it.
MailStoreChoice mailStoreChoiceOf(const core::Settings &settings) {
    return {settings.MailStore, settings.MailStorePassword};
}

// The checks run in order and the first failure is returned. The name is checked for both store
// types. A Maildir path may be empty or "%"; otherwise only its leading '/' is checked here, and
// whether it exists is left to testMailStore. For IMAP, host and user are judged trimmed; the
// password may be empty but may not hold control characters.
std::optional<std::string> mailStoreProblem(const MailStoreChoice &choice) {
    const core::MailStoreSettings &s = choice.store;
    if (core::trim(s.Name).empty() || s.Name.find('/') != std::string::npos || core::hasControlChars(s.Name))
        return "Please specify a name for the mail store (without \"/\").";
    if (s.Type == core::MailStoreType::Maildir) {
        if (!s.Path.empty() && s.Path != "%" && s.Path.front() != '/')
            return "The Maildir folder must be given as a full path (starting with \"/\").";
        if (core::hasControlChars(s.Path))
            return "The Maildir folder's name holds characters that cannot be used.";
        return std::nullopt;
    }
    if (core::trim(s.Host).empty())
        return "Please specify the IMAP server.";
    // The message quotes the host as typed, untrimmed.
    if (!plausibleHost(core::trim(s.Host)))
        return "The IMAP server \"" + s.Host + "\" is not a valid host name.";
    if (s.Port < 1 || s.Port > 65535)
        return "The IMAP port must be a number from 1 to 65535.";
    if (core::trim(s.User).empty())
        return "Please specify the user name of the IMAP account.";
    if (core::hasControlChars(s.User) || core::hasControlChars(choice.password))
        return "The user name or password holds characters that cannot be used.";
    // Opening a stream is the readability test; an empty CAFile means none is named and is not
    // checked.
    if (!s.CAFile.empty() && !std::ifstream(s.CAFile).good())
        return "The certificate file " + s.CAFile + " cannot be read.";
    return std::nullopt;
}

// The whole section is copied first, then Host and User are replaced by the trimmed text that
// mailStoreProblem judged.
void applyMailStoreChoice(core::Settings &settings, const MailStoreChoice &choice) {
    settings.MailStore = choice.store;
    settings.MailStore.Host = core::trim(choice.store.Host);
    settings.MailStore.User = core::trim(choice.store.User);
    settings.MailStorePassword = choice.password;
}

// No connection or filesystem access is tried for a choice mailStoreProblem refuses. A Maildir
// choice is checked on disk before the store is opened. Any std::exception from opening or listing
// becomes the message with ok left false, so ok is true only after the folder list was read in
// full.
MailStoreTest testMailStore(const MailStoreChoice &choice, const std::string &appPath) {
    MailStoreTest out;
    if (auto problem = mailStoreProblem(choice)) {
        out.message = *problem;
        return out;
    }
    if (choice.store.Type == core::MailStoreType::Maildir) {
        const std::string root = maildirRoot(choice.store, appPath);
        if (!isDirectory(root)) {
            out.message = "The folder " + root + " does not exist.";
            return out;
        }
        // A root holding only some of cur, new and tmp is refused the same way as one holding
        // none.
        if (!isDirectory(root + "cur") || !isDirectory(root + "new") || !isDirectory(root + "tmp")) {
            out.message =
                "The folder " + root + " is not a Maildir folder: it has no cur, new and tmp folders.";
            return out;
        }
    }
    try {
        auto store = store::openMailStore(choice.store, choice.password, appPath);
        for (const store::StoreFolder &f : store->folders())
            out.folders.push_back(
                store::folderPathOf(choice.store.Name, f.folder.empty() ? "INBOX" : f.folder));
    } catch (const std::exception &e) {
        out.message = std::string("The mail store could not be opened.\n\n") + e.what();
        return out;
    }
    out.ok = true;
    // One folder reads "1 folder:", and any other count, 0 included, reads "folders:".
    out.message = "The mail store was opened. It holds " + std::to_string(out.folders.size()) +
                  (out.folders.size() == 1 ? " folder:" : " folders:");
    for (size_t i = 0; i < out.folders.size() && i < kListedFolders; ++i)
        out.message += "\n" + out.folders[i];
    if (out.folders.size() > kListedFolders)
        out.message += "\n... and " + std::to_string(out.folders.size() - kListedFolders) + " more";
    return out;
}

} // namespace orv::options
