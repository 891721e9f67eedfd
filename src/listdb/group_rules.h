// The group rules: which group names the list supports, adding names to the group list, and the
// questions and the "Choose Group" dialog that settle a group the list does not know yet.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orv::core {
class Settings;
class Operator;
} // namespace orv::core

namespace orv::listdb {

// The longest group name a message may name, in characters (the width of the group field).
inline constexpr size_t kMailGroupMaxLength = 50;
// Whether a group named in a message may be used: at most kMailGroupMaxLength characters (UTF-8),
// no control characters.
bool mailGroupAcceptable(const std::string &name);
// The name as logged: its first kMailGroupMaxLength characters followed by "..." when longer.
std::string shortenedGroup(const std::string &name);

// Purposes of CheckGroup: the question it asks depends on why the group is wanted.
enum GroupPurpose : int { GroupForRemoval = -1, GroupForAdding = 1, GroupFromOperator = 5 };

class GroupRules {
public:
    GroupRules(core::Settings &settings, core::Operator &op) : settings_(settings), op_(op) {}

    // Told every name added to the group list (the desktop's group check list follows it).
    std::function<void(const std::string &)> groupAdded;

    // Whether the name is in the group list, letter case ignored.
    bool SupportedGroup(const std::string &Name) const;
    // Adds the name in lower case to the group list (once: a name already there is not repeated).
    void AddToGroupList(const std::string &Name);

    // A supported name passes unchanged; otherwise the operator is asked (with the question of the
    // purpose) and may replace it. Returns false when the operator cancels.
    bool CheckGroup(std::string &Name, GroupPurpose Purpose);

    // The "Choose Group" dialog with its OK checks; false (and Group empty) on Cancel.
    bool GetGroup_bool(const std::string &Heading, const std::string &Initial, std::string &Group,
                       bool AllowBlank, bool CheckSupported);
    // The same with a blank group not allowed.
    bool GetGroup(const std::string &Heading, const std::string &Initial, std::string &Group,
                  bool CheckSupported) {
        return GetGroup_bool(Heading, Initial, Group, false, CheckSupported);
    }

    // No comma after the first character; a blank there needs the operator's consent.
    bool CheckGroupFormatting(const std::string &Name);

    // The group check of a typed group (the combo box's text, replaced by the accepted names). With
    // AllowList a comma-separated list is checked name by name.
    bool CheckGroup_Tcombo(std::string &ComboText, bool AllowList);

    core::Settings &settings() { return settings_; }
    core::Operator &op() { return op_; }

private:
    core::Settings &settings_;
    core::Operator &op_;
};

} // namespace orv::listdb
