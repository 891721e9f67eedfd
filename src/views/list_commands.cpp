// The special-search buttons and the row commands of the list view; the writes go through the
// list store.
#include "views/list_commands.h"

#include "views/list_view.h"

#include "core/address.h"
#include "core/dates.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/list_store.h"
#include "listdb/schema.h"

#include <stdexcept>

namespace orv::views {

using views::Selection;

namespace {
// The exception's text is appended to this prefix in the message.
const char *kUpdateError = "An error was encountered updating your database: ";

// Booleans as the grid's check boxes write them.
std::optional<bool> boolValue(const std::string &text) {
    std::string t = core::trim(text);
    if (core::sameText(t, "true") || t == "1")
        return true;
    if (core::sameText(t, "false") || t == "0")
        return false;
    return std::nullopt;
}
} // namespace

ListCommands::ListCommands(ListView &view, views::SelectionCommands &selection, listdb::EntryOperations &ops)
    : view_(view), selection_(selection), ops_(ops) {
    // The callback holds this object's address. Every change made through the selection commands
    // re-runs the view's handler, which rebuilds its filter.
    selection_.reapplyView = [this] { view_.rdballClick(); };
}

Selection ListCommands::allRows() const {
    // The rows are read under the view's current filter, so only shown rows are selected.
    return ops_.services().db->store().orderedIndexes(view_.currentFilter(), {}, false, 0);
}

// Special searches without an entry here, such as the seven-day search, do nothing.
void ListCommands::btnSelClick(const Selection &rows) {
    switch (view_.state.special) {
    case SpecialNewEntries:
        BatchProcess(views::BatchMarkViewed, rows);
        break;
    case SpecialNoSendingRights:
        BatchProcess(views::BatchSendRightsOn, rows);
        break;
    case SpecialFrequentBounces:
        selection_.mkDeleteClick(rows);
        break;
    case SpecialTagged:
        BatchProcess(views::BatchTagOff, rows);
        break;
    default:
        break;
    }
}

// Three searches run one statement over the whole table. Frequent Bounces instead goes through the
// selection path with every shown row, which deletes them. Other choices return false without
// running anything.
bool ListCommands::btnAllClick() {
    listdb::FlagChange change;
    switch (view_.state.special) {
    case SpecialNewEntries:
        change = listdb::FlagChange::MarkViewed;
        break;
    case SpecialNoSendingRights:
        change = listdb::FlagChange::SendRightsOn;
        break;
    case SpecialTagged:
        change = listdb::FlagChange::TagOff;
        break;
    case SpecialFrequentBounces:
        btnSelClick(allRows());
        return true;
    default:
        return false;
    }
    auto &s = ops_.services();
    // The statement changes every entry, shown or not: for the shown ones that is the change the
    // button names.
    bool ok = true;
    // The gauge is switched off again whatever happens. The view is rebuilt even after a failure,
    // so the grid shows whatever was stored.
    s.op.statusGauge(true, 0);
    try {
        s.db->store().applyFlagToAll(change);
    } catch (const std::exception &e) {
        ok = false;
        s.op.statusGauge(false, 0);
        s.op.inform(kUpdateError + std::string(e.what()));
    }
    s.op.statusGauge(false, 0);
    view_.UpdateDisplay(true);
    return ok;
}

void ListCommands::BatchProcess(views::BatchOperation operation, const Selection &rows) {
    selection_.BatchProcess(operation, rows);
}

std::string ListCommands::CopySelRecToClipboard(const Selection &rows) {
    // The batch copy fills scratch with one text per row. The lines are joined with "\n" and no
    // trailing newline.
    std::vector<std::string> scratch;
    selection_.BatchProcess(views::BatchCopy, rows, &scratch);
    std::string text;
    for (size_t i = 0; i < scratch.size(); ++i)
        text += (i ? "\n" : "") + scratch[i];
    return text;
}

bool ListCommands::editCell(std::int64_t index, const std::string &fieldName, const std::string &value) {
    auto &s = ops_.services();
    auto field = listdb::findEntryField(fieldName);
    // Index cannot be edited. Unknown names and Index throw rather than showing a message.
    if (!field || core::sameText(field->name, "Index"))
        throw std::invalid_argument("Field cannot be edited: " + fieldName);
    listdb::ListStore &store = s.db->store();
    // The entry is read first so the old address is at hand for the log line.
    const auto current = store.entryHead(index);
    if (!current)
        throw std::runtime_error("Cannot locate node");
    const std::string oldItem = current->item;

    const std::string name = field->name;
    if (name == "Item") {
        std::string address = core::trim(value);
        // The address is trimmed and checked with the settings' Except list. An invalid one is
        // refused with a message and nothing is stored.
        if (!core::validemailaddress(address, true, s.settings->Except).valid) {
            s.op.inform("The e-mail address, " + address + ", does not appear to be valid.");
            return false;
        }
        if (!store.setEntryField(index, name, address))
            throw std::runtime_error("Cannot locate node");
        // The change is logged only when a log object is present.
        if (s.logs)
            s.logs->AddToLog("Changed Email Address " + oldItem + " to " + address);
        return true;
    }
    listdb::FieldValue newValue;
    switch (field->kind) {
    case listdb::FieldKind::Boolean: {
        auto b = boolValue(value);
        if (!b) {
            s.op.beep();
            return false;
        }
        newValue = *b;
        break;
    }
    case listdb::FieldKind::Integer: {
        std::string t = core::trim(value);
        long long n = 0;
        size_t used = 0;
        try {
            // stoll throws on text it cannot read or on overflow. The used count then becomes 0,
            // which the check below refuses. Trailing text such as "12x" leaves used short of the
            // size. " 42 " is accepted once trimmed, while "-3" is refused for Bounces.
            n = std::stoll(t, &used);
        } catch (const std::exception &) {
            used = 0;
        }
        if (t.empty() || used != t.size() || (name == "Bounces" && n < 0)) {
            s.op.inform("'" + value + "' is not a valid integer value");
            return false;
        }
        newValue = static_cast<std::int64_t>(n);
        break;
    }
    case listdb::FieldKind::Date:
    case listdb::FieldKind::DateTime: {
        std::string t = core::trim(value);
        // An empty text passes and leaves newValue as default-constructed, so the date is stored
        // without a value.
        if (!t.empty() && !core::parseDateText(t)) {
            s.op.inform("'" + value + "' is not a valid date");
            return false;
        }
        if (!t.empty())
            newValue = t;
        break;
    }
    case listdb::FieldKind::Text: {
        std::string text = value;
        // Only Category is trimmed and checked. A refusal from CheckGroup returns false without a
        // message from this method.
        if (name == "Category") {
            text = core::trim(text);
            if (!ops_.groups().CheckGroup(text, listdb::GroupFromOperator))
                return false;
        }
        newValue = text;
        break;
    }
    }
    // The store returns false when no entry has this index.
    if (!store.setEntryField(index, name, newValue))
        throw std::runtime_error("Cannot locate node");
    return true;
}

bool ListCommands::toggleCheckCell(std::int64_t index, const std::string &fieldName) {
    auto &s = ops_.services();
    auto field = listdb::findEntryField(fieldName);
    // Fields that are not check boxes beep instead of being toggled. So does any exception thrown
    // by the store.
    if (!field || field->kind != listdb::FieldKind::Boolean) {
        s.op.beep();
        return false;
    }
    try {
        if (!s.db->store().toggleEntryField(index, field->name))
            throw std::runtime_error("Cannot locate node");
        return true;
    } catch (const std::exception &) {
        s.op.beep();
        return false;
    }
}

} // namespace orv::views
