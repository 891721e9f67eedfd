// Pictures an HTML body shows: the attached pictures that are the source of an <img> of the body go
// inline (multipart/related, the <img> pointing at the part's Content-ID) instead of as loose
// attachments, so that mail programs show them in place.
#pragma once

#include <string>
#include <vector>

namespace orv::outgoing {

struct InlineSplit {
    std::string html;                     // the body, the matched sources now "cid:ID"
    std::vector<std::string> inlineFiles; // the pictures shown, in attachment order
    std::vector<std::string> contentIds;  // one per inline file, without angle brackets
    std::vector<std::string> attachments; // every other file, in order
};

// An attachment goes inline when it is a picture (.png, .gif, .jpg, .jpeg) and an <img> of html has
// its file name or its full path (also as a file:// address) as src. Content-IDs are
// "imageN." + idSuffix, idSuffix being "unique@domain".
InlineSplit splitInlineImages(const std::string &html, const std::vector<std::string> &attachments,
                              const std::string &idSuffix);

} // namespace orv::outgoing
