// The program put together once for every front end: the settings store, the logs, the list
// database with its statistics and recent list, and the entry operations, wired in start-up order.
#pragma once

#include "core/clock.h"
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "incoming/acknowledgement.h"
#include "incoming/confirm/confirmations.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/maintenance.h"
#include "listdb/open_database.h"
#include "listdb/recent_databases.h"
#include "listdb/statistics.h"
#include "outgoing/mail/mail_send.h"
#include "outgoing/schedule.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::app {

// What a piece of work needs opened before it runs.
enum class Needs {
    Nothing,   // only the home folder
    Settings,  // the settings store loaded (and the logs set up by it)
    ListRead,  // the settings, the recent list and the list database open
    ListWrite, // the same with the entry operations; saved again at the end
};

// Not thread-safe: one application object lives on the thread of its front end, and everything it
// owns (settings, database, statistics) is used from that thread only.
class Application {
public:
    // home is the folder chosen by core::chooseHome (ending with "/").
    Application(core::Operator &op, std::string home, const core::Clock &clock = core::systemClock());
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    // The database section, then loadOptions. False when Settings.ini could not be read (the warning
    // has been shown).
    bool loadSettings();
    // Loadentries: every setting but the database section (which the list's opening reads); the logs
    // follow DebugLogging and MaintainLog. False as loadSettings.
    bool loadOptions();
    // SaveEntries; false when a file could not be written (the warning has been shown).
    bool saveSettings();

    // The desktop's start-up opening (dmMLCreate): the recent list, the database section and the
    // database of the stored DBPath with its questions, the Create/Open dialog when none opens; then
    // listChanged. The desktop loads the other settings after it (loadOptions).
    void startUp();
    // Create/Open another database: the dialog's checks on the folder (asked for when none is given),
    // then the opening with its questions; an error that escapes is shown as start-up shows it. Then
    // listChanged. True when a database is open afterwards.
    bool openDatabase(const std::optional<std::string> &folder = std::nullopt);
    // A new database: the folder (made when missing) and its tables created, then opened as
    // openDatabase opens. Throws when the folder or the tables cannot be made.
    bool createDatabase(const std::string &folder);
    // A database of the recent list, then listChanged.
    listdb::ReopenOutcome reopenRecent(const std::string &folder);
    // After the list database was opened or changed (or that failed): the logs' database folder and
    // the entry operations over the open list (none without one).
    void listChanged();

    // OpenFailed: an error of the opening was shown (a server that cannot be reached, say).
    // Whether the last opening ended in an error that was shown (so a front end need not say more).
    bool openErrorShown = false;

    enum class ListOpened { Opened, SettingsUnreadable, NoDatabase, OpenFailed };
    // Start-up order: the settings, the recent list, then the database of the stored DBPath (its
    // questions go to the operator; an error that escapes opening is shown as start-up shows it).
    ListOpened openList();
    // openList, then the entry operations over the open list.
    ListOpened openEntries();
    // SaveDatabase with the entry count refreshed from the table; throws on failure.
    void saveDatabase();
    // recent.txt, then saveDatabase (throws when the database could not be saved).
    void saveList();
    // Whether the blocked list changed since openEntries (the settings then need saving too).
    bool blockedListChanged() const { return settings.Never != neverAtOpen_; }

    core::Operator &op;
    const core::Clock &clock;
    const std::string home;
    core::Progress progress;
    core::Logs logs;
    core::Settings settings;
    listdb::Database db;
    listdb::Statistics stats;
    listdb::RecentDatabases recent;
    listdb::Services services;                        // the one set every piece of work gets
    std::unique_ptr<listdb::EntryOperations> entries; // set by openEntries
    // The mail-send module (SendEmail and the transports), made on first need (CreatedmMailSend).
    outgoing::TdmMailSend &mailSend();
    // Acknowledgement e-mails; wired into the services, so every entry request may send one.
    incoming::Acknowledgements acknowledgements;
    // A confirmation e-mail (To, From, Reply-To, subject, body) through the mail-send module by the
    // note's method, as an automatic answer; true when the transport took it. Never throws.
    bool sendNote(const incoming::OutgoingNote &note);
    incoming::NoteSender noteSender() {
        return [this](const incoming::OutgoingNote &n) { return sendNote(n); };
    }
    // Sends the outbox's waiting mail (acknowledgements through the acknowledgements' transport,
    // confirmations as sendNote sends them) and writes its waiting lines; with retryFailed also the
    // e-mails earlier tries could not send (Outbox::flush). Throws SqlError.
    incoming::Outbox::Flushed flushOutbox(incoming::Outbox &outbox, bool retryFailed);
    // The schedule items of the open list (made on first need, over mailSend).
    outgoing::Schedules &schedules();

    enum class Interrupted { None, Resumed, ResumeFailed, Declined };
    // The offer made at start-up and before a new sending: "A sending to N recipients was interrupted
    // after M.  Resume it now?"; Yes sends to the recipients not yet marked. None when no sending is
    // waiting (or no list is open). A declined sending stays kept for a later offer.
    Interrupted offerInterruptedSending();

    // Services the later subsystems add (mail store, transports, scan, send run, schedules) are
    // members here, built in the constructor and opened by the open routine that needs them.

private:
    void loadRecentListOnce();
    // The error lines go to the list's own error list when it keeps one (a list on a server).
    void keepErrorsWithTheList();
    // Runs an opening; an error that escapes it is shown as start-up shows it (and false returned).
    bool showingOpenErrors(const std::function<void()> &open);
    bool recentLoaded_ = false;
    std::vector<std::string> neverAtOpen_;
    std::unique_ptr<outgoing::TdmMailSend> mailSend_;
    std::unique_ptr<outgoing::Schedules> schedules_;
};

} // namespace orv::app
