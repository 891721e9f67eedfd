// Saving a posting's attachments for the forwarder.
#include "incoming/postings/posting_attachments.h"

#include "core/gobject_ref.h"

#include <gmime/gmime.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace orv::incoming {

namespace {
constexpr size_t kMaxName = 100;

// Holds the leaf parts that the walk over the message collects, in the order
// g_mime_message_foreach visits them, which is the order paths() keeps.
struct Collect {
    std::vector<GMimePart *> parts;
};

void visit(GMimeObject *, GMimeObject *part, gpointer data) {
    // Multiparts and embedded message parts are passed over; only leaf parts carry content that
    // can be saved as a file.
    if (!GMIME_IS_PART(part))
        return;
    GMimePart *p = GMIME_PART(part);
    if (g_mime_part_get_filename(p) != nullptr || g_mime_part_is_attachment(p))
        static_cast<Collect *>(data)->parts.push_back(p);
}
} // namespace

std::string sanitisedAttachmentName(const std::string &name) {
    // With no separator find_last_of gives npos and the whole name is kept; "a/b\\c.txt" keeps
    // "c.txt".
    std::string base =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    std::string clean;
    for (unsigned char c : base)
        if (c >= 0x20 && c != 0x7f)
            clean += static_cast<char>(c);
    // Dropping leading dots and blanks turns "." or ".." into "" and ".hidden" into "hidden", so
    // no name points at a parent folder or makes a hidden file.
    size_t start = clean.find_first_not_of(". ");
    clean = start == std::string::npos ? std::string() : clean.substr(start);
    if (clean.size() > kMaxName) {
        size_t cut = kMaxName;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a
        // character's lead byte: with a two-byte character at bytes 99 and 100, cut becomes 99.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 character
        clean.resize(cut);
    }
    // Runs after the cut, since the cut can leave blanks at the end.
    while (!clean.empty() && clean.back() == ' ')
        clean.pop_back();
    return clean.empty() ? "attachment" : clean;
}

PostingAttachments::PostingAttachments(GMimeMessage *message) {
    if (!message)
        return;
    Collect c;
    g_mime_message_foreach(message, visit, &c);
    if (c.parts.empty())
        return;
    std::string tmpl = std::string(g_get_tmp_dir()) + "/orvantis-posting-XXXXXX";
    if (!::mkdtemp(tmpl.data())) // mode 0700
        throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    folder_ = tmpl + "/";
    std::set<std::string> used;
    try {
        for (GMimePart *p : c.parts) {
            const char *fn = g_mime_part_get_filename(p);
            std::string name = sanitisedAttachmentName(fn ? fn : "");
            // Two attachments of the same name are both kept: the later one numbered.
            std::string unique = name;
            // The number goes in front so the extension stays: a second "a.txt" becomes "2-a.txt",
            // a third "3-a.txt".
            for (int k = 2; used.count(unique); ++k)
                unique = std::to_string(k) + "-" + name;
            used.insert(unique);
            std::string path = folder_ + unique;
            GError *err = nullptr;
            // O_EXCL makes the open fail rather than write into a file already at that path.
            core::GObjectRef<GMimeStream> out(
                g_mime_stream_fs_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600, &err));
            if (!out) {
                std::string why = err ? err->message : "unknown error";
                g_clear_error(&err);
                throw std::runtime_error("cannot save the attachment " + unique + ": " + why);
            }
            GMimeDataWrapper *content = g_mime_part_get_content(p);
            gint64 written = content ? g_mime_data_wrapper_write_to_stream(content, out.get()) : 0;
            int flushed = g_mime_stream_flush(out.get());
            // The stream is closed before the check, so the file is closed even when the write or
            // the flush failed.
            out.reset();
            if (written < 0 || flushed != 0)
                throw std::runtime_error("cannot save the attachment " + unique);
            paths_.push_back(path);
        }
    } catch (...) {
        // A constructor that throws runs no destructor, so the partly filled folder is removed
        // here before the error goes on.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        throw;
    }
}

PostingAttachments::~PostingAttachments() {
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

} // namespace orv::incoming
