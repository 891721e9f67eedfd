// The IMAP mail store: folders, messages by UID and the after-process actions over one connection.
#include "store/imap_store.h"

#include "core/settings.h"

#include <algorithm>
#include <map>

namespace orv::store {

namespace {

// A message id of this store is a UID: digits only, so it can go into a command line as it stands.
bool isUid(const std::string &id) {
    // Digits only, at most ten of them and not zero, since IMAP UIDs start at 1; a UID is at most
    // ten digits.
    return !id.empty() && id.size() <= 10 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoul(id) > 0;
}

// Matches on decimal text, so the FETCH answer must carry the same UID as the id that was asked
// for.
bool fetchedUid(const ImapReply &r, const std::string &uid) {
    for (const auto &f : r.fetched)
        if (std::to_string(f.uid) == uid)
            return true;
    return false;
}

// Only ASCII letters change, which is enough to compare a name with INBOX, whose case IMAP
// ignores.
std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The ids as UID sets ("3:5,9"), each short enough for a command line (servers take 8,000 octets at
// least). Only UIDs next to each other make a range: a message between two asked for is never in it.
std::vector<std::string> uidSets(const std::vector<std::string> &ids) {
    // For ids {"9","4","3","x","5","4"}, "x" is dropped and sort plus unique leave [3,4,5,9]. The
    // runs then give "3:5,9".
    std::vector<std::uint32_t> uids;
    for (const std::string &id : ids)
        if (isUid(id))
            uids.push_back(static_cast<std::uint32_t>(std::stoul(id)));
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    std::vector<std::string> sets;
    std::string set;
    for (size_t i = 0; i < uids.size();) {
        size_t j = i;
        // Grows j across the run of consecutive UIDs that starts at i.
        while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1)
            ++j;
        std::string part = std::to_string(uids[i]) + (j > i ? ":" + std::to_string(uids[j]) : "");
        // A set is closed before a part would push it past 4000 characters, which leaves room for
        // the command words. A part is never split, and an empty set is never pushed.
        if (!set.empty() && set.size() + part.size() > 4000) {
            sets.push_back(set);
            set.clear();
        }
        set += (set.empty() ? "" : ",") + part;
        i = j + 1;
    }
    if (!set.empty())
        sets.push_back(set);
    return sets;
}

// Whether the UID is in a set as uidSets() writes it.
bool inUidSet(std::uint32_t uid, const std::string &set) {
    // Walks the comma-separated parts, each either "low" or "low:high". For UID 4 in "3:5,9", the
    // part "3:5" gives low 3 and high 5, so the result is true. Other text can make stoul throw.
    size_t at = 0;
    while (at < set.size()) {
        size_t comma = set.find(',', at);
        std::string part = set.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t colon = part.find(':');
        unsigned long low = std::stoul(part.substr(0, colon));
        unsigned long high = colon == std::string::npos ? low : std::stoul(part.substr(colon + 1));
        if (uid >= low && uid <= high)
            return true;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return false;
}

// {"Lists","Archive"} gives "Lists/Archive"; an empty list gives "".
std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : "/") + n;
    return out;
}

} // namespace

ImapStore::ImapStore(ImapAccount account) : account_(std::move(account)) {}

ImapStore::~ImapStore() = default;

// Once broken_ holds a reason, every call throws it again without trying to connect. The
// connection is stored only after connect() returns, so a connect that throws leaves connection_
// empty. A new connection has no folder selected, so selected_ is cleared.
ImapConnection &ImapStore::connection() {
    if (!broken_.empty())
        throw ImapConnectionError(broken_);
    if (!connection_) {
        auto c = std::make_unique<ImapConnection>(account_);
        c->connect();
        connection_ = std::move(c);
        selected_.clear();
    }
    return *connection_;
}

// Runs the work on the connection. When an ImapConnectionError is thrown, even by the connect
// itself, the reason is kept in broken_ and the connection is dropped before the rethrow. Any
// other exception passes through with the connection kept.
template <typename F> auto ImapStore::guarded(F &&work) -> decltype(work(std::declval<ImapConnection &>())) {
    try {
        return work(connection());
    } catch (const ImapConnectionError &e) {
        broken_ = e.what();
        connection_.reset();
        throw;
    }
}

void ImapStore::select(ImapConnection &c, const std::string &folder) {
    // Empty, "inbox" or "Inbox" all become "INBOX", so one folder has one name for the skip check
    // and for listed_.
    const std::string f = folder.empty() || upper(folder) == "INBOX" ? "INBOX" : folder;
    if (selected_ == f)
        return;
    selected_.clear(); // a refused SELECT leaves no folder selected
    // If the SELECT throws, selected_ stays empty, so the next call sends SELECT again.
    selectedValidity_ = c.run("SELECT " + c.mailbox(f), "The folder " + f + " cannot be read").uidValidity;
    selected_ = f;
}

// True when items() never listed the folder, when the server gave no UIDVALIDITY, or when it is
// unchanged. Listed at 100 and now 101 gives false.
bool ImapStore::selectListed(ImapConnection &c, const std::string &folder) {
    select(c, folder);
    auto listed = listed_.find(selected_);
    return listed == listed_.end() || !selectedValidity_ || listed->second == selectedValidity_;
}

// "a\nb\r\n" becomes "a\r\nb\r\n". An LF that already follows a CR is kept as it is. The reserve
// allows roughly one added CR per 40 bytes.
std::string ImapStore::appendMessage(const std::string &folder, const std::string &bytes) {
    std::string crlf;
    crlf.reserve(bytes.size() + bytes.size() / 40);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            crlf += '\r';
        crlf += bytes[i];
    }
    return guarded([&](ImapConnection &c) {
        // folderExists() is itself guarded, and it runs on the same connection.
        if (!folderExists(folder))
            c.create(folder);
        ImapReply r = c.append(folder, crlf);
        // A zero appendUid means the server gave no UID, so the ";UID=" part is left out.
        return "imap://" + account_.host + ":" + std::to_string(account_.port) + "/" + folder +
               (r.appendUid ? ";UID=" + std::to_string(r.appendUid) : "");
    });
}

std::vector<StoreFolder> ImapStore::folders() {
    return guarded([&](ImapConnection &c) {
        // Keyed by the name parts, the map sorts parents before their children. It also keeps one
        // entry per folder even when the server lists a folder twice.
        std::map<std::vector<std::string>, bool> found; // names -> selectable
        found[{"INBOX"}] = true;
        for (ImapListed &l : c.list()) {
            // Servers may report the inbox in any case. Renaming it makes it merge with the INBOX
            // entry above.
            if (upper(l.names[0]) == "INBOX")
                l.names[0] = "INBOX";
            for (size_t k = 1; k < l.names.size(); ++k)
                found.try_emplace(std::vector<std::string>(l.names.begin(), l.names.begin() + k), false);
            found[l.names] = l.selectable;
        }
        std::vector<StoreFolder> out;
        for (const auto &entry : found)
            out.push_back({joined(entry.first), false});
        return out;
    });
}

bool ImapStore::folderExists(const std::string &folder) {
    const std::string f = folder.empty() || upper(folder) == "INBOX" ? "INBOX" : folder;
    return guarded([&](ImapConnection &c) {
        for (ImapListed &l : c.list()) {
            if (upper(l.names[0]) == "INBOX")
                l.names[0] = "INBOX";
            // Matches the joined names against the normalised folder. A listed folder that cannot
            // be selected counts as missing.
            if (joined(l.names) == f)
                return l.selectable;
        }
        // INBOX counts as existing even when the LIST does not return it.
        return f == "INBOX";
    });
}

std::string ImapStore::draftsFolder() {
    return guarded([&](ImapConnection &c) {
        std::vector<std::string> marked;
        for (ImapListed &l : c.list()) {
            if (upper(l.names[0]) == "INBOX")
                l.names[0] = "INBOX";
            if (l.drafts && l.selectable)
                marked.push_back(joined(l.names));
        }
        // Sorting makes the choice among several \Drafts folders independent of the order in which
        // the server lists them.
        std::sort(marked.begin(), marked.end());
        return marked.empty() ? std::string("Drafts") : marked.front();
    });
}

std::string ImapStore::createFolder(const std::string &parent, const std::string &name) {
    if (name.empty() || name.find('/') != std::string::npos)
        throw MailStoreError("A folder name cannot be empty or hold \"/\"");
    // Parent "Lists" with name "Archive" gives "Lists/Archive". An empty or INBOX parent puts the
    // folder at the top.
    const std::string folder = (parent.empty() || upper(parent) == "INBOX") ? name : parent + "/" + name;
    return guarded([&](ImapConnection &c) {
        // Compares against every listed name, including parents that cannot be selected, so such a
        // parent cannot be created a second time.
        for (const StoreFolder &f : folders())
            if (f.folder == folder)
                throw MailStoreError("A folder of that name already exists");
        c.create(folder);
        return folder;
    });
}

std::vector<StoreItem> ImapStore::items(const std::string &folder) {
    return guarded([&](ImapConnection &c) {
        select(c, folder);
        // The UIDVALIDITY seen now is what selectListed() later compares against, so ids from this
        // listing are checked against it.
        listed_[selected_] = selectedValidity_;
        // One FETCH of the flags and sizes of all: the sizes let a pass bound what it reads ahead.
        ImapReply all =
            c.run("UID FETCH 1:* (FLAGS RFC822.SIZE)", "The folder " + folder + " cannot be read");
        // Only answers with both a UID and flags are counted. The map orders by UID and holds
        // pointers into the reply all, which lives until the function returns.
        std::map<std::uint32_t, const ImapReply::Fetched *> byUid;
        for (const ImapReply::Fetched &f : all.fetched)
            if (f.uid && f.hasFlags)
                byUid[f.uid] = &f;
        std::vector<StoreItem> out;
        out.reserve(byUid.size());
        for (const auto &[uid, f] : byUid)
            if (!f->deleted)
                out.push_back({std::to_string(uid), !f->seen, f->size});
        return out;
    });
}

std::optional<std::string> ImapStore::readItem(const std::string &folder, const std::string &id) {
    // An id that is not a UID returns nullopt before any connection is made.
    if (!isUid(id))
        return std::nullopt;
    return guarded([&](ImapConnection &c) -> std::optional<std::string> {
        if (!selectListed(c, folder))
            return std::nullopt;
        ImapReply r = c.run("UID FETCH " + id + " BODY.PEEK[]", "The message cannot be read");
        // The reply may hold other FETCH answers, so the body is taken only from the one for this
        // UID.
        for (ImapReply::Fetched &f : r.fetched)
            if (f.hasBody && std::to_string(f.uid) == id)
                return std::move(f.body);
        return std::nullopt; // taken away meanwhile
    });
}

// Whether the message is in the selected folder and not flagged \Deleted (which counts as gone, as
// items() has it).
bool ImapStore::live(ImapConnection &c, const std::string &uid) {
    // No answer for this UID means the message is gone from the folder.
    for (const auto &f : c.run("UID FETCH " + uid + " (FLAGS)", "The message cannot be read").fetched)
        if (std::to_string(f.uid) == uid)
            return !f.deleted;
    return false;
}

void ImapStore::expunge(ImapConnection &c, const std::string &uids) {
    // Both commands take the same text, which is either one UID or a set from uidSets().
    c.run("UID STORE " + uids + " +FLAGS.SILENT (\\Deleted)", "The message cannot be deleted");
    if (c.hasCapability("UIDPLUS"))
        c.run("UID EXPUNGE " + uids, "The message cannot be deleted");
}

bool ImapStore::moveItem(const std::string &folder, const std::string &id, const std::string &target) {
    if (!isUid(id))
        return false;
    return guarded([&](ImapConnection &c) {
        if (!selectListed(c, folder))
            return false;
        const std::string to = c.mailbox(target), refused = "The message cannot be moved to " + target;
        if (c.hasCapability("MOVE")) {
            ImapReply r = c.run("UID MOVE " + id + " " + to, refused);
            // A UID no longer in the folder brings neither a COPYUID nor an expunge, so the result
            // is false.
            return r.copyUid || r.expunged > 0;
        }
        // Checking first keeps a gone message, or one already flagged \Deleted, from being copied.
        if (!live(c, id))
            return false;
        c.run("UID COPY " + id + " " + to, refused);
        // Flagging follows the COPY, so the source is marked \Deleted only after the copy command
        // has returned.
        expunge(c, id);
        return true;
    });
}

bool ImapStore::markRead(const std::string &folder, const std::string &id) {
    if (!isUid(id))
        return false;
    return guarded([&](ImapConnection &c) {
        if (!selectListed(c, folder))
            return false;
        // The server answers with the flags only when they changed.
        ImapReply r = c.run("UID STORE " + id + " +FLAGS (\\Seen)", "The message cannot be marked read");
        // A message that was already \Seen brings no FETCH, so live() tells "already read" (true)
        // apart from "gone" (false).
        return fetchedUid(r, id) || live(c, id);
    });
}

bool ImapStore::deleteItem(const std::string &folder, const std::string &id) {
    if (!isUid(id))
        return false;
    return guarded([&](ImapConnection &c) {
        if (!selectListed(c, folder))
            return false;
        if (!live(c, id))
            return false;
        expunge(c, id);
        return true;
    });
}

// Returns decimal ids, which uidSets() can group again.
std::vector<std::string> ImapStore::liveOf(ImapConnection &c, const std::string &uids) {
    std::vector<std::string> out;
    // A server may add the flags of other messages that another program changed meanwhile
    // (RFC 3501 7.4.2): only the messages of the set count.
    for (const auto &f : c.run("UID FETCH " + uids + " (FLAGS)", "The messages cannot be read").fetched)
        if (f.uid && f.hasFlags && !f.deleted && inUidSet(f.uid, uids))
            out.push_back(std::to_string(f.uid));
    return out;
}

std::vector<std::optional<std::string>> ImapStore::readItems(const std::string &folder,
                                                             const std::vector<std::string> &ids) {
    // Every slot starts as nullopt. Ids that are not UIDs, and those the server does not return,
    // stay that way.
    std::vector<std::optional<std::string>> out(ids.size());
    const std::vector<std::string> sets = uidSets(ids);
    // With no valid UID, nothing connects.
    if (sets.empty())
        return out;
    return guarded([&](ImapConnection &c) {
        if (!selectListed(c, folder))
            return out;
        std::map<std::uint32_t, std::string> bodies;
        for (const std::string &set : sets)
            for (ImapReply::Fetched &f :
                 c.run("UID FETCH " + set + " BODY.PEEK[]", "The messages cannot be read").fetched)
                if (f.hasBody && f.uid)
                    bodies[f.uid] = std::move(f.body);
        // For ids {"5","x","5"} the only set is "5", and out becomes [body, nullopt, body].
        for (size_t k = 0; k < ids.size(); ++k) {
            if (!isUid(ids[k]))
                continue;
            auto found = bodies.find(static_cast<std::uint32_t>(std::stoul(ids[k])));
            if (found != bodies.end())
                out[k] = found->second; // copied: the same id may be asked for twice
        }
        return out;
    });
}

// The frame of the actions on many items: the folder selected once, one command per UID set.
template <typename F>
void ImapStore::forEachUidSet(const std::string &folder, const std::vector<std::string> &ids, F &&act) {
    // With no valid UID there is no connection. When the folder fails selectListed(), nothing is
    // done and no error is raised.
    const std::vector<std::string> sets = uidSets(ids);
    if (sets.empty())
        return;
    guarded([&](ImapConnection &c) {
        if (!selectListed(c, folder))
            return;
        for (const std::string &set : sets)
            act(c, set);
    });
}

void ImapStore::moveItems(const std::string &folder, const std::vector<std::string> &ids,
                          const std::string &target) {
    forEachUidSet(folder, ids, [&](ImapConnection &c, const std::string &set) {
        const std::string to = c.mailbox(target), refused = "The messages cannot be moved to " + target;
        if (c.hasCapability("MOVE")) {
            c.run("UID MOVE " + set + " " + to, refused);
            return;
        }
        // Filters the set to live messages and regroups them. For "3:5" with 4 flagged \Deleted,
        // the live ids {3,5} become "3,5".
        for (const std::string &l : uidSets(liveOf(c, set))) {
            c.run("UID COPY " + l + " " + to, refused);
            expunge(c, l);
        }
    });
}

void ImapStore::markReadItems(const std::string &folder, const std::vector<std::string> &ids) {
    forEachUidSet(folder, ids, [](ImapConnection &c, const std::string &set) {
        // SILENT suppresses the flag answers, and no check is made for gone messages.
        c.run("UID STORE " + set + " +FLAGS.SILENT (\\Seen)", "The messages cannot be marked read");
    });
}

void ImapStore::deleteItems(const std::string &folder, const std::vector<std::string> &ids) {
    // Unlike deleteItem(), there is no live() check: the set goes to expunge() as it stands.
    forEachUidSet(folder, ids, [this](ImapConnection &c, const std::string &set) { expunge(c, set); });
}

ImapAccount imapAccountOf(const core::Settings &s) {
    // Forwards the [MailStore] section and its password to the overload below.
    return imapAccountOf(s.MailStore, s.MailStorePassword);
}

ImapAccount imapAccountOf(const core::MailStoreSettings &store, const std::string &password) {
    ImapAccount a;
    a.host = store.Host;
    a.port = store.Port;
    // None and StartTls map one to one, and every other value becomes Tls.
    a.security = store.Security == core::MailStoreSecurity::None       ? ImapSecurity::None
                 : store.Security == core::MailStoreSecurity::StartTls ? ImapSecurity::StartTls
                                                                       : ImapSecurity::Tls;
    a.user = store.User;
    a.password = password;
    a.caFile = store.CAFile;
    return a;
}

} // namespace orv::store
