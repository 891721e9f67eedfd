// What the list view's row commands change on entries: the one-column changes of the batch commands
// and the special-search buttons, a value as the grid's editor hands it over, and what a command
// reads of an entry before it changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace orv::listdb {

// The one-column changes of the batch commands and the special-search buttons.
enum class FlagChange { ResetBounces, SendRightsOn, SendRightsOff, MarkViewed, TagOn, TagOff };
inline constexpr std::size_t kFlagChanges = 6;

// The column a change sets and the value it sets it to (a check box: 1 ticked, 0 not).
struct FlagColumn {
    const char *column;
    int value;
};
// In FlagChange order.
inline constexpr FlagColumn kFlagColumns[kFlagChanges] = {
    {"Bounces", 0}, {"SendRights", 1}, {"SendRights", 0}, {"NewUser", 0}, {"Tagged", 1}, {"Tagged", 0},
};
inline const FlagColumn &flagColumn(FlagChange change) {
    return kFlagColumns[static_cast<std::size_t>(change)];
}

// A value as the grid's editor hands it over: empty (NULL), a check box, a number or a text.
using FieldValue = std::variant<std::nullptr_t, bool, std::int64_t, std::string>;

// What a row command reads of an entry: its address, group and name ("" for NULL).
struct EntryHead {
    std::int64_t index = 0;
    std::string item, category, name;
};

} // namespace orv::listdb
