// The attachment list as the mail log and the schedule list store it: one file name a line, joined
// by CR LF; reading skips empty lines.
#pragma once

#include <string>
#include <vector>

namespace orv::outgoing {

inline std::string attachmentListText(const std::vector<std::string> &files) {
    std::string out;
    for (const auto &f : files)
        out += (out.empty() ? "" : "\r\n") + f;
    return out;
}

inline std::vector<std::string> attachmentListOf(const std::string &text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

} // namespace orv::outgoing
