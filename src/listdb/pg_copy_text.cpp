// COPY's text format for one value.
#include "listdb/pg_copy_text.h"

namespace orv::listdb {

// Appends in place without clearing out; separators between columns and rows are left to the
// caller.
void appendCopyValue(std::string &out, const std::optional<std::string> &value, bool binary) {
    if (!value) {
        out += "\\N";
        return;
    }
    if (binary) {
        static const char *kHex = "0123456789abcdef";
        // Two backslashes and x: COPY's own unescaping reduces them to bytea's \x prefix, after
        // which a byte 0xA5 appends "a5".
        out += "\\\\x";
        for (unsigned char c : *value) {
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        return;
    }
    // Escaped tabs and line ends keep a value from reading as a column or row separator; other
    // bytes pass unchanged.
    for (char c : *value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace orv::listdb
