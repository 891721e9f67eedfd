// Lists: the list table and its overrides read from the header, and list paragraphs (\ls with
// \ilvl, or an old-style \pn group) written as nested <UL> and <OL> lists with their items.
#include "outgoing/rtf2html/converter.h"

#include <algorithm>

namespace orv::outgoing::rtf {

namespace {
constexpr int kMaxListLevel = 8; // levels 0 to 8, as writers define them

bool isLower(int c) {
    return c >= 'a' && c <= 'z';
}

// The number type of a \levelnfc code; false for bullets and levels without a number.
bool numberType(long long nfc, char &type) {
    switch (nfc) {
    case 23:  // bullet
    case 255: // no number
        return false;
    case 1:
        type = 'I';
        break;
    case 2:
        type = 'i';
        break;
    case 3:
        type = 'A';
        break;
    case 4:
        type = 'a';
        break;
    default: // decimal, ordinals and the numbers of other scripts
        type = '1';
    }
    return true;
}
} // namespace

void Converter::readTableGroup(const std::function<void(size_t depth)> &opened,
                               const std::function<void(size_t depth)> &closing,
                               const std::function<void(size_t depth, const Word &w)> &word) {
    size_t depth = 0; // 0: the table's own group
    for (;;) {
        const int c = in_->get();
        if (c < 0)
            return;
        if (c == '{') {
            if (depth >= 2) { // a group inside an item's sub-group
                if (!skipGroupRest())
                    return;
                continue;
            }
            opened(++depth);
            continue;
        }
        if (c == '}') {
            if (depth == 0) {
                groupEnded();
                return;
            }
            closing(depth--);
            continue;
        }
        if (c != '\\' || !isLower(in_->peek())) {
            if (c == '\\' && in_->peek() >= 0)
                in_->get();
            continue;
        }
        word(depth, readWord());
    }
}

// {\*\listtable {\list ... {\listlevel \levelnfcN ... \levelstartatN ...}... \listidN} ...}: for
// each list its levels in order. Groups inside a level (its text and number places) are skipped.
void Converter::readListTable() {
    std::vector<ListLevel> levels;
    long long listId = 0;
    bool haveId = false;
    ListLevel level;
    bool inLevel = false;
    readTableGroup(
        [&](size_t depth) {
            if (depth == 1) {
                levels.clear();
                haveId = false;
            }
        },
        [&](size_t depth) {
            if (depth == 2 && inLevel && levels.size() <= kMaxListLevel)
                levels.push_back(level);
            if (depth == 1 && haveId) // the list's id may stand before or after its levels
                listDefs_[listId] = std::move(levels);
            inLevel = false;
        },
        [&](size_t depth, const Word &w) {
            if (depth == 2 && w.name == "listlevel") {
                inLevel = true;
                level = ListLevel{};
            } else if (inLevel && w.name == "levelnfc") {
                level.numbered = numberType(numberOr(w.param, 0), level.type);
            } else if (inLevel && w.name == "levelstartat") {
                level.start = std::max<long long>(numberOr(w.param, 1), 0);
            } else if (depth == 1 && w.name == "listid") {
                listId = numberOr(w.param, 0);
                haveId = true;
            }
        });
}

// {\*\listoverridetable {\listoverride \listidN ... {\lfolevel \listoverridestartat \levelstartatN}
// \lsM} ...}: which list each \ls number stands for, and the levels whose start it changes.
void Converter::readListOverrideTable() {
    long long listId = 0, ls = 0;
    int lfoLevel = -1;
    bool startOverride = false;
    std::vector<std::pair<int, long long>> starts;
    readTableGroup(
        [&](size_t depth) {
            if (depth == 1) {
                listId = ls = 0;
                lfoLevel = -1;
                starts.clear();
            }
        },
        [&](size_t depth) {
            if (depth == 1 && ls != 0) {
                listOverrides_[ls] = listId;
                for (const auto &[lvl, start] : starts)
                    overrideStarts_[{ls, lvl}] = start;
            }
        },
        [&](size_t depth, const Word &w) {
            if (depth == 1 && w.name == "listid") {
                listId = numberOr(w.param, 0);
            } else if (depth == 1 && w.name == "ls") {
                ls = numberOr(w.param, 0);
            } else if (depth == 2 && w.name == "lfolevel") {
                ++lfoLevel;
                startOverride = false;
            } else if (depth == 2 && w.name == "listoverridestartat") {
                startOverride = true;
            } else if (depth == 2 && startOverride && w.name == "levelstartat" && lfoLevel <= kMaxListLevel) {
                starts.emplace_back(lfoLevel, std::max<long long>(numberOr(w.param, 1), 0));
            }
        });
}

ListLevel Converter::listLevel(long long ls, int level) const {
    ListLevel found; // a list missing from the table: bullets
    if (const auto o = listOverrides_.find(ls); o != listOverrides_.end())
        if (const auto d = listDefs_.find(o->second); d != listDefs_.end() && !d->second.empty())
            found = d->second[std::min<size_t>(level, d->second.size() - 1)];
    if (const auto s = overrideStarts_.find({ls, level}); s != overrideStarts_.end())
        found.start = s->second;
    return found;
}

std::optional<ListItem> Converter::paragraphList() const {
    if (par_.ls > 0) {
        const int level = std::clamp(par_.ilvl, 0, kMaxListLevel);
        return ListItem{par_.ls, level, listLevel(par_.ls, level)};
    }
    if (par_.pnKind != 0)
        return ListItem{kOldStyleList, 0, ListLevel{par_.pnKind == 2, par_.pnType, par_.pnStart}};
    return std::nullopt;
}

std::string Converter::closeListsTo(size_t depth) {
    std::string s;
    while (par_.lists.size() > depth) {
        const OpenList &open = par_.lists.back();
        if (open.itemOpen)
            s += "</LI>";
        s += open.format.numbered ? "</OL>" : "</UL>";
        par_.lists.pop_back();
    }
    return s;
}

std::string Converter::openList(const ListItem &item) {
    if (!item.format.numbered) {
        par_.lists.push_back(OpenList{item.key, item.level, item.format});
        return "<UL>";
    }
    // a list that goes on after other paragraphs goes on counting; an old-style one says its start
    long long start = item.format.start;
    if (const auto count = par_.listCounts.find({item.key, item.level});
        count != par_.listCounts.end() && item.key != kOldStyleList)
        start = count->second + 1;
    par_.listCounts[{item.key, item.level}] = start - 1;
    par_.lists.push_back(OpenList{item.key, item.level, item.format});
    std::string tag = "<OL";
    if (item.format.type != '1')
        tag += std::string(" TYPE=") + item.format.type;
    if (start != 1)
        tag += " START=" + std::to_string(start);
    return tag + ">";
}

void Converter::beginParagraphLists() {
    if (par_.begun)
        return;
    par_.begun = true;
    const std::optional<ListItem> item = paragraphList();
    par_.inList = item.has_value();
    if (!item) {
        if (!par_.lists.empty())
            emit(closeListsTo(0));
        return;
    }
    // the lists outside the item's level stay; the one at its level stays when it is the same list
    const size_t depth = static_cast<size_t>(item->level) + 1;
    size_t keep = std::min(par_.lists.size(), depth);
    if (keep == depth) {
        const OpenList &at = par_.lists[depth - 1];
        if (at.key != item->key || at.level != item->level || at.format.numbered != item->format.numbered ||
            at.format.type != item->format.type)
            --keep;
    }
    std::string s = closeListsTo(keep);
    if (!par_.lists.empty() && par_.lists.back().itemOpen) {
        s += "</LI>"; // an item cut short by a paragraph that did not end (a \pard in the middle)
        par_.lists.back().itemOpen = false;
    }
    while (par_.lists.size() < depth) {
        // levels skipped on the way in are lists of their own, without items
        ListItem outer = *item;
        if (par_.lists.size() + 1 < depth) {
            outer.level = static_cast<int>(par_.lists.size());
            if (item->key != kOldStyleList)
                outer.format = listLevel(item->key, outer.level);
        }
        s += openList(outer);
    }
    // the item's number counts, and the levels inside it start again
    auto &count = par_.listCounts[{item->key, item->level}];
    ++count;
    for (auto it = par_.listCounts.upper_bound({item->key, item->level});
         it != par_.listCounts.end() && it->first.first == item->key;)
        it = par_.listCounts.erase(it);
    s += item->format.numbered ? "<LI>" : "<LI type=disc>";
    par_.lists.back().itemOpen = true;
    par_.listMarker.clear(); // the list draws the marker
    emit(s);
}

} // namespace orv::outgoing::rtf
