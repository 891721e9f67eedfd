// Fuzz target for the text splitters (SplitToList, SplitDelimitedLine): any text with any separator
// of one to four bytes ends, and gives no more pieces than the text has room for.
#include "core/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t sepLen = 1 + (data[0] & 3);
    const bool stripQuotes = data[0] & 4, keepEmpty = data[0] & 8;
    if (size < 1 + sepLen)
        return 0;
    const std::string separator(reinterpret_cast<const char *>(data + 1), sepLen);
    const std::string text(reinterpret_cast<const char *>(data + 1 + sepLen), size - 1 - sepLen);
    const std::size_t most = text.size() / sepLen + 2;
    for (auto pieces : {orv::core::SplitToList(text, separator, stripQuotes, keepEmpty),
                        orv::core::SplitDelimitedLine(text, separator, stripQuotes, keepEmpty)}) {
        if (pieces.size() > most)
            std::abort();
        for (const auto &p : pieces)
            if (p.size() > text.size())
                std::abort();
    }
    return 0;
}
