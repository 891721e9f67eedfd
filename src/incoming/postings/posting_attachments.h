// The attachments of a posting saved as files for forwarding: in a private temporary folder (mode
// 0700) under names cut to a plain file name, the folder removed with the object.
#pragma once

#include <string>
#include <vector>

typedef struct _GMimeMessage GMimeMessage;

namespace orv::incoming {

class PostingAttachments {
public:
    // Saves every attachment of the message (parts with a file name or disposition "attachment").
    // Throws std::runtime_error when the folder or a file cannot be written.
    explicit PostingAttachments(GMimeMessage *message);
    ~PostingAttachments();
    PostingAttachments(const PostingAttachments &) = delete;
    PostingAttachments &operator=(const PostingAttachments &) = delete;

    // lbxAttach: the saved files' paths, in the message's order.
    const std::vector<std::string> &paths() const { return paths_; }
    const std::string &folder() const { return folder_; }

private:
    std::string folder_;
    std::vector<std::string> paths_;
};

// A file name that cannot leave its folder: the part after the last "/" or "\", control characters
// and leading dots and blanks dropped, cut to 100 bytes (whole UTF-8 characters); "attachment" when
// nothing is left.
std::string sanitisedAttachmentName(const std::string &name);

} // namespace orv::incoming
