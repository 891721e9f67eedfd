// An attachment's bytes in base64 straight from its file into the message being written: GMime lays
// out the parts, this fills the attachment bodies in one pass (GMime's stream filters take several
// times longer on a 10 MB file).
#pragma once

#include <string>

namespace orv::outgoing {

// Appends the file in base64, 76 characters a line, every line ended by newline. Throws ComposeError
// when the file cannot be read.
void appendBase64File(std::string &out, const std::string &path, const std::string &newline);

} // namespace orv::outgoing
