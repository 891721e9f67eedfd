// Group rules: supported names, the group list, and the operator's questions about unknown groups.
#include "listdb/group_rules.h"

#include "core/operator.h"
#include "core/settings.h"
#include "core/settings_files.h"
#include "core/text.h"

#include <algorithm>
#include <cctype>

namespace orv::listdb {

using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
using core::lowerAscii;

// The byte where the character after the first `count` characters starts (the size when none).
size_t afterCharacters(const std::string &text, size_t count) {
    // Walks the bytes and counts only those that start a UTF-8 character (not of the form
    // 10xxxxxx). For example, with "héllo" and count 2, the starts at bytes 0 and 1 are counted,
    // byte 2 continues é, and the start at byte 3 breaks the loop, so 3 is returned.
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts && seen++ == count)
            break;
    }
    return at;
}
} // namespace

// The cut lands at the end of the text only when there is no 51st character start, so a name of at
// most kMailGroupMaxLength characters passes whatever its byte length.
bool mailGroupAcceptable(const std::string &name) {
    return afterCharacters(name, kMailGroupMaxLength) == name.size() && !core::hasControlChars(name);
}

// The cut is made on a character boundary, so a multi-byte character is never split before the
// "...".
std::string shortenedGroup(const std::string &name) {
    const size_t cut = afterCharacters(name, kMailGroupMaxLength);
    return cut == name.size() ? name : name.substr(0, cut) + "...";
}

bool GroupRules::SupportedGroup(const std::string &Name) const {
    const auto &cats = settings_.Cats;
    return std::any_of(cats.begin(), cats.end(),
                       [&](const std::string &c) { return core::sameText(c, Name); });
}

// Relies on Cats already being sorted by core::listItemLess; upper_bound keeps that order and puts
// a new name after any that compare equal.
void GroupRules::AddToGroupList(const std::string &Name) {
    std::string name = lowerAscii(Name);
    // The lowered name is checked against the list, so a name that differs from an entry only in
    // letter case is not added again.
    if (SupportedGroup(name) || core::hasControlChars(name))
        return; // a name with a line break would become two groups of the list file
    // The group list is a sorted list: a new name takes its place in the order.
    auto &cats = settings_.Cats;
    cats.insert(std::upper_bound(cats.begin(), cats.end(), name, core::listItemLess), name);
    // Called only when a name was actually inserted, and only if a listener has been set.
    if (groupAdded)
        groupAdded(name);
}

bool GroupRules::CheckGroup(std::string &Name, GroupPurpose Purpose) {
    if (SupportedGroup(Name))
        return true;
    std::string question;
    if (Purpose == GroupForRemoval)
        question =
            "An entry being removed from your database specifies an unsupported Group Name, \"" + Name +
            "\".  Which group should they be removed from?\n(Clear field to remove user from all groups)";
    else if (Purpose == GroupForAdding)
        question = "An entry being added to your database specifies an unsupported Group Name, \"" + Name +
                   "\".  Do you want to add it to your Group List?";
    else
        question = "You have specified an unsupported Group Name, " + Name +
                   ".  Do you want to add it to your Group List?";
    std::string chosen;
    // A blank answer is allowed only for removal, where the question says a cleared field means
    // every group; CheckSupported is false, so the operator's answer is not checked against the
    // list again.
    if (!GetGroup_bool(question, Name, chosen, Purpose == GroupForRemoval, false))
        return false;
    // Reached only on OK; on Cancel, Name keeps the caller's value.
    Name = chosen;
    // A group chosen for removal is not added, which also keeps a blank answer out of the list.
    if (Purpose != GroupForRemoval)
        AddToGroupList(Name);
    return true;
}

bool GroupRules::GetGroup_bool(const std::string &Heading, const std::string &Initial, std::string &Group,
                               bool AllowBlank, bool CheckSupported) {
    std::string text = Initial;
    // Repeats until the operator cancels or an answer passes every check; a rejected answer is
    // shown again as the next initial text.
    for (;;) {
        auto answer = op_.chooseGroup(Heading, text, settings_.Cats, AllowBlank);
        if (!answer) {
            Group.clear();
            return false;
        }
        text = core::trim(*answer);
        if (!AllowBlank && text.empty()) {
            op_.messageBox(BoxKind::Information, Buttons::Ok, "You have not specified a group.");
            continue;
        }
        if (!CheckGroupFormatting(text))
            continue;
        // CheckGroup_Tcombo may replace text with the names the operator settled on, and that
        // replaced text is what goes into Group.
        if (CheckSupported && !CheckGroup_Tcombo(text, true))
            continue;
        Group = text;
        return true;
    }
}

bool GroupRules::CheckGroupFormatting(const std::string &Name) {
    // The search starts at index 1, so a comma or space in the first character is not caught here.
    if (Name.find(',', 1) != std::string::npos) {
        op_.messageBox(
            BoxKind::Information, Buttons::Ok,
            "The group you have entered contains a comma.  Commas are not permitted in group names.");
        return false;
    }
    if (Name.find(' ', 1) != std::string::npos)
        return op_.messageBox(
                   BoxKind::Confirmation, Buttons::YesNo,
                   "The group you have entered contains a space.  Are you sure you want to continue?") ==
               Answer::Yes;
    return true;
}

bool GroupRules::CheckGroup_Tcombo(std::string &ComboText, bool AllowList) {
    if (ComboText.find(',') == std::string::npos) {
        // Works on a copy, so a cancelled CheckGroup leaves ComboText unchanged (CheckGroup
        // changes the name only on OK).
        std::string name = ComboText;
        bool ok = CheckGroup(name, GroupFromOperator);
        ComboText = name;
        return ok;
    }
    if (!AllowList) {
        op_.messageBox(BoxKind::Information, Buttons::Ok, "Group names cannot contain commas!");
        return false;
    }
    std::string joined;
    // Each piece is checked on its own and may be replaced; the first cancel returns before
    // ComboText is written, so a half-checked list is never stored.
    for (std::string piece : core::SplitToList(ComboText, ",", false, false)) {
        if (!CheckGroup(piece, GroupFromOperator))
            return false;
        // The accepted names are joined with "," and no spaces.
        joined += (joined.empty() ? "" : ",") + piece;
    }
    ComboText = joined;
    return true;
}

} // namespace orv::listdb
