// Path and file helpers shared by every subsystem.
#include "core/files.h"

#include <cstdio>

namespace orv::core {

bool AppendLine(const std::string &file, const std::string &line, bool restart) {
    std::FILE *f = std::fopen(file.c_str(), restart ? "wb" : "ab");
    if (!f)
        return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace orv::core
