// Building, opening and saving the parts of the program in the order the desktop starts them.
#include "app/application.h"

#include "core/app_paths.h"
#include "core/dates.h"
#include "listdb/create_tables.h"
#include "outgoing/resume_sending.h"

#include <filesystem>

namespace orv::app {

// Members are built in their declaration order, so each of stats, services and acknowledgements
// gets parts that already exist. The acknowledgements get a function, not the mail-send module
// itself, so that module is only made when an acknowledgement first needs it.
Application::Application(core::Operator &o, std::string h, const core::Clock &c)
    : op(o), clock(c), home(std::move(h)), progress(o), settings(home, core::resolveSettingsFolder(home)),
      stats(db, &logs), services{o, progress, &settings, &logs, &db, &stats},
      acknowledgements(settings, logs, [this]() -> outgoing::TdmMailSend & { return mailSend(); }) {
    logs.setAppPath(home);
    logs.setClock(clock);
    // The logs become the program-wide logs; the destructor clears that only while it still points
    // at these logs.
    core::setProgramLogs(&logs);
    settings.logs = &logs;
    stats.setClock(clock);
    services.clock = &clock;
    // The settings' day comes from the injected clock, so a test clock moves the settings' today
    // too.
    settings.now = [this] { return core::nowDaySerial(clock); };
    // These callbacks capture this; they stay valid because db, recent and stats are members of
    // this same object and copying is deleted.
    db.AddPathToRecent = [this](const std::string &folder) { recent.AddPathToRecent(folder); };
    db.RecordTodayTotal = [this] { stats.AddStatRecord(listdb::StatTotalOnly); };
    // Setting recentLoaded_ here makes loadRecentListOnce skip a second load, which would drop the
    // changes made to the list since.
    services.LoadRecentList = [this] {
        recent.load(listdb::recentListFile(settings.settingsFolder()));
        recentLoaded_ = true;
    };
    services.SendAcknowledgement = acknowledgements.sender();
}

// Made on the first call and never replaced afterwards, so every caller (acknowledgements,
// schedules, resumed sendings, notes) shares one module and the reference stays valid for the
// application's life.
outgoing::TdmMailSend &Application::mailSend() {
    if (!mailSend_)
        mailSend_ =
            std::make_unique<outgoing::TdmMailSend>(outgoing::MailSendServices{settings, logs, op, progress});
    return *mailSend_;
}

// Failures come back as false in both ways: a refused send logs the transport's lastError, and an
// exception (including one from making the mail-send module) logs its text.
bool Application::sendNote(const incoming::OutgoingNote &note) {
    try {
        outgoing::TdmMailSend &send = mailSend();
        // Auto-Submitted and the empty envelope sender of an automatic answer: a bounce or vacation
        // reply to a confirmation never comes back as a request.
        outgoing::OutgoingMessage m = send.buildMessage({note.to}, {}, {}, note.subject, note.body, "", false,
                                                        {}, outgoing::MailKind::Acknowledgement);
        // Without a From in the note, the sender that buildMessage chose stays.
        if (!note.from.empty())
            m.fromAddress = note.from;
        m.replyTo = note.replyTo;
        m.readReceipt = false;
        bool sent = send.SendMessage(false, m, false, note.method, true);
        if (!sent)
            logs.debug("sendNote", "not sent to " + note.to + ": " + send.lastError());
        return sent;
    } catch (const std::exception &e) {
        logs.debug("sendNote", std::string("not sent to ") + note.to + ": " + e.what());
        return false;
    }
}

// Each outbox mail is routed by its kind: confirmations are rebuilt as a note and sent as sendNote
// sends them, and every other kind goes to the acknowledgements. The lambda's true or false tells
// flush whether that mail was sent.
incoming::Outbox::Flushed Application::flushOutbox(incoming::Outbox &outbox, bool retryFailed) {
    return outbox.flush(
        logs,
        [this](const incoming::OutboxMail &m) {
            return m.kind == incoming::OutboxKind::Confirmation ? sendNote(incoming::noteOf(m))
                                                                : acknowledgements.deliver(m);
        },
        retryFailed);
}

Application::~Application() {
    if (core::programLogs() == &logs)
        core::setProgramLogs(nullptr);
}

// Schedules need the mail-send module, so the first call makes that too.
outgoing::Schedules &Application::schedules() {
    if (!schedules_)
        schedules_ = std::make_unique<outgoing::Schedules>(services, mailSend());
    return *schedules_;
}

// The checks run from cheapest to costliest, and the mail-send module is made only once the
// operator has said Yes.
Application::Interrupted Application::offerInterruptedSending() {
    if (!db.DatabaseOpen)
        return Interrupted::None;
    auto pending = outgoing::pendingResume(services);
    if (!pending)
        return Interrupted::None;
    if (!op.confirm(outgoing::resumeQuestion(pending->total, pending->sent)))
        return Interrupted::Declined;
    return outgoing::ResumeSending(services, mailSend(), pending->record) ? Interrupted::Resumed
                                                                          : Interrupted::ResumeFailed;
}

bool Application::loadSettings() {
    settings.LoadDatabaseSection();
    return loadOptions();
}

// The logs follow DebugLogging and MaintainLog even when reading failed, with whatever values the
// settings then hold.
bool Application::loadOptions() {
    bool ok = settings.Loadentries(op);
    logs.setDebugLogging(settings.DebugLogging);
    logs.setMaintainLog(settings.MaintainLog);
    return ok;
}

bool Application::saveSettings() {
    return settings.SaveEntries(op);
}

// Only std::exception is caught. openErrorShown always reflects the latest opening: a failure
// followed by a success leaves it false.
bool Application::showingOpenErrors(const std::function<void()> &open) {
    try {
        open();
        openErrorShown = false;
        return true;
    } catch (const std::exception &e) {
        openErrorShown = true;
        op.warn(std::string("An error was encountered opening your database: \n\n") + e.what());
        return false;
    }
}

void Application::loadRecentListOnce() {
    if (!recentLoaded_) // the desktop keeps the list it loaded at start-up, with its changes since
        services.LoadRecentList();
}

// listChanged after the opening makes the entry operations when a database opened, or drops them
// when none did.
void Application::startUp() {
    listdb::dmMLCreate(db, services);
    listChanged();
}

// The result comes from db.DatabaseOpen, not from showingOpenErrors, so it tells whether any
// database is open afterwards.
bool Application::openDatabase(const std::optional<std::string> &folder) {
    loadRecentListOnce();
    showingOpenErrors([&] {
        if (folder)
            listdb::PromptToLoadDB(db, services, *folder);
        else
            listdb::PromptToLoadDB(db, services);
    });
    listChanged();
    return db.DatabaseOpen;
}

// The folder and the tables are made outside showingOpenErrors, so their failures throw to the
// caller; only the opening's errors are shown.
bool Application::createDatabase(const std::string &folder) {
    loadRecentListOnce();
    std::filesystem::create_directories(folder);
    listdb::CreateTables(folder, listdb::TableChoice::All);
    showingOpenErrors([&] { listdb::OpenDatabase(db, services, folder); });
    listChanged();
    return db.DatabaseOpen;
}

// This call is not wrapped: when the reopening throws, listChanged is skipped.
listdb::ReopenOutcome Application::reopenRecent(const std::string &folder) {
    const listdb::ReopenOutcome outcome = listdb::reopenRecentDatabase(db, services, folder);
    listChanged();
    return outcome;
}

// The entry operations are made anew on every call, so anything holding the old ones, such as
// ListSession's commands, must be attached again.
void Application::listChanged() {
    keepErrorsWithTheList();
    if (!db.DatabaseOpen) {
        entries.reset();
        return;
    }
    logs.setDatabaseFolder(db.folder());
    entries = std::make_unique<listdb::EntryOperations>(services);
}

// An empty keeper sends the error lines back to the logs' own handling. The keeper returns false
// when the store refuses a line, so the logs know it was not kept.
void Application::keepErrorsWithTheList() {
    if (!db.DatabaseOpen || !db.store().keepsErrorList()) {
        logs.setErrorsKeeper({});
        return;
    }
    logs.setErrorsKeeper([this](const std::string &line) {
        try {
            db.store().addErrorLine(line);
            return true;
        } catch (const std::exception &) {
            core::debugCaught("keepErrorsWithTheList", &logs);
            return false;
        }
    });
}

// The recent list is loaded unconditionally here, which also marks it loaded for later openings.
Application::ListOpened Application::openList() {
    if (!loadSettings())
        return ListOpened::SettingsUnreadable;
    services.LoadRecentList();
    if (!showingOpenErrors([&] { listdb::OpenDatabase(db, services, settings.DBPath); }))
        return ListOpened::OpenFailed;
    // This runs before the DatabaseOpen check, so an opening that left no database also clears the
    // keeper.
    keepErrorsWithTheList();
    if (!db.DatabaseOpen)
        return ListOpened::NoDatabase;
    logs.setDatabaseFolder(db.folder());
    return ListOpened::Opened;
}

Application::ListOpened Application::openEntries() {
    const ListOpened opened = openList();
    if (opened != ListOpened::Opened)
        return opened;
    // Keeping the blocked list as it stood at opening lets blockedListChanged compare against it
    // later.
    neverAtOpen_ = settings.Never;
    entries = std::make_unique<listdb::EntryOperations>(services);
    return opened;
}

void Application::saveDatabase() {
    // The desktop's list view refreshes the count whenever it shows the whole table; work without a
    // view takes the count here, before it reaches today's statistics and DBInfo.ddt.
    db.EntryCount = db.countEntries();
    listdb::SaveDatabase(db, services);
}

// recent.txt is written first, so it is kept even when saving the database then throws.
void Application::saveList() {
    recent.save(listdb::recentListFile(settings.settingsFolder()));
    saveDatabase();
}

} // namespace orv::app
