// The merge of a shared list file: this program's additions and removals applied to what the file
// holds now, so that another program's additions survive.
#include "core/shared_list.h"

#include <gtest/gtest.h>

using orv::core::mergeSharedList;
using List = std::vector<std::string>;

TEST(SharedList, MergeKeepsOtherProgramsChanges) {
    struct Case {
        const char *what;
        List loaded, ours, current, expected;
    } cases[] = {
        {"both added", {"default"}, {"cats", "default"}, {"default", "dogs"}, {"cats", "default", "dogs"}},
        {"we removed", {"a", "b"}, {"a"}, {"a", "b", "c"}, {"a", "c"}},
        {"they removed", {"a", "b"}, {"a", "b"}, {"a"}, {"a"}},
        {"same addition ignoring case", {}, {"News"}, {"news"}, {"news"}},
        {"nothing changed", {"x"}, {"x"}, {"x"}, {"x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeSharedList(c.loaded, c.ours, c.current), c.expected) << c.what;
}
