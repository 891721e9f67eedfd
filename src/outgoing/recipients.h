// The recipients of one sending: the choice of the "Message Recipients" dialog (all entries, the list
// view's selection, a manual list), the extra To and CC addresses, the count line of the send dialog,
// and the generation of the send list (one address once) from that choice.
#pragma once

#include "core/list_view_tab.h"
#include "listdb/filter_expression.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace orv::core {
class Operator;
class Settings;
} // namespace orv::core

namespace orv::listdb {
struct Services;
}

namespace orv::outgoing {

enum class RecipientMode { All, CurrentSelection, Manual };

// What the list view shows when the sending starts: its tab, the filter expression it set on the
// entries table, and the text naming that selection ("Contacts from Current Search", ...).
struct ListSelection {
    core::ViewTab tabIndex = core::TabInformation;
    std::string filter;
    std::string modeText;
    // The selection as SQL where the expression alone does not name it (a search's hits are this
    // program's own, not the table's flags); the expression is still what the mail log keeps.
    std::optional<listdb::SqlFragment> sql = std::nullopt;
};

// The count line and the three read-only summary fields of the send dialog.
struct RecipientCountView {
    std::string lblcount, edtTo, edtCC, edtBCC;
};

enum class ExtraBox { To, CC };

// The recipient side of the send dialog and its recipients dialog, for one sending. Works on the send
// list the database has open. Single-threaded, like the database it reads.
class Recipients {
public:
    Recipients(listdb::Services &services, ListSelection selection);

    // --- the choice ----------------------------------------------------------------------------
    RecipientMode mode() const { return mode_; }
    // The selection mode may be chosen only while the list view filters the entries (groups, search,
    // other).
    bool selectionAvailable() const {
        return selection_.tabIndex != core::TabInformation && selection_.tabIndex != core::TabAll;
    }
    // The caption of the selection mode's button.
    std::string selectionCaption() const;
    // Changing the mode: recounts (estimated) and makes the send list stale. Choosing the selection
    // while it is not available throws std::logic_error.
    void setMode(RecipientMode mode);
    // The manual list's lines (memCustom); editing it recounts in manual mode.
    void setManualLines(std::vector<std::string> lines);
    const std::vector<std::string> &manualLines() const { return memCustom_; }
    bool ignoreInvalid = true; // "Ignore Invalid addresses"

    // --- extra addresses -----------------------------------------------------------------------
    // Adds the box's text to its list; false (with the reason shown) when it stays in the box.
    // Text is cleared when added.
    bool addExtra(ExtraBox box, std::string &text);
    // The "Add" button: asks for an address when the box and both lists are empty.
    bool addExtraClicked(ExtraBox box, std::string &text);
    void removeExtra(ExtraBox box, std::size_t index);
    std::vector<std::string> lbxTo, lbxCC;

    // --- working values ------------------------------------------------------------------------
    int RecipientsPerEmail = 250;
    bool UsesMergeFields = false;
    // True while the send list does not reflect the choice ("Accurate Count" enabled).
    bool stale() const { return stale_; }
    void markStale() { stale_ = true; }
    // The addresses of the manual list rejected as invalid by the last generation.
    const std::vector<std::string> &rejects() const { return memrejects_; }

    // --- counting and generating ---------------------------------------------------------------
    // The estimate for the current choice (rdballClick): shown, and the list made stale.
    void recount();
    // Generates the send list from the choice; true when it succeeded (the list is then not stale).
    bool generate();
    const RecipientCountView &countView() const { return view_; }
    void ShowRecipientCount(std::int64_t count, bool accurate);
    std::string RecipientDescription() const;
    // The mode string stored in the mail log: empty for a manual list, else the list view's tab digit
    // followed by its filter expression.
    std::string recipientString() const;

    std::int64_t sendListCount() const;

private:
    bool generateFromEntries();
    bool ProcessManual();
    bool emptySendList();
    int method() const;

    listdb::Services &s_;
    ListSelection selection_;
    RecipientMode mode_ = RecipientMode::All;
    std::vector<std::string> memCustom_;
    std::vector<std::string> memrejects_;
    bool stale_ = true;
    RecipientCountView view_;
};

// The rules of an extra address typed into a box: nothing for an empty text; refused, with the reason
// told, under the relay method and for To with one recipient per e-mail. True when it may be added.
bool mayAddExtra(core::Operator &op, const core::Settings *settings, ExtraBox box, const std::string &text);
// The "Add" button's rule first: with the box and both lists empty it asks for an address.
bool mayAddExtraClicked(core::Operator &op, const core::Settings *settings, ExtraBox box,
                        const std::string &text, bool listsEmpty);

// The send list is generated without syncs (a scratch file until it is used): this puts it on the
// disk, for a list kept for later (a schedule item). A sending syncs it with its first marks.
void syncSendList(sqlite3 *db);

// "Details: N Unique Recipients,  R Recip. per E-mail,  E E-mails" (accurate) or the estimate's line.
std::string countLine(std::int64_t count, int perEmail, bool accurate);

} // namespace orv::outgoing
