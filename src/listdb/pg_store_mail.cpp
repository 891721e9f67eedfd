// The mail log, the schedule table, a sending's recipients and the scan's reads on PostgreSQL. Dates
// and times travel as text in the table files' form; empty ones are NULL in the server's columns.
#include "listdb/filter_expression.h"
#include "listdb/pg_list_store.h"
#include "listdb/send_list.h"
#include "listdb/sql.h"

namespace orv::listdb {

namespace {

const char *kLogColumns =
    "SELECT \"Index\", coalesce(to_char(\"Date\", 'YYYY-MM-DD'), ''), \"Recipients\", \"RecipientString\", "
    "\"RecipientCount\", \"Subject\", \"Body\", \"IsHTML\", \"CustomHTML\", \"Attachments\", \"Comments\" "
    "FROM maillog";

MailLogRow logRow(const PgResult &r, int i) {
    return {r.int64(i, 0), r.text(i, 1),    r.text(i, 2),    r.text(i, 3), r.int64(i, 4), r.text(i, 5),
            r.text(i, 6),  r.boolean(i, 7), r.boolean(i, 8), r.text(i, 9), r.text(i, 10)};
}

const char *kScheduleColumns =
    "SELECT \"Index\", \"BatchName\", coalesce(to_char(\"StartDate\", 'YYYY-MM-DD HH24:MI:SS'), ''), "
    "coalesce(to_char(\"NextSend\", 'YYYY-MM-DD HH24:MI:SS'), ''), \"Frequency\", \"SendCount\", "
    "\"RecipientTotal\", \"RecipientSent\", \"Subject\", \"Body\", \"HTML\", \"Customized\", "
    "\"Attachments\", "
    "\"SendType\", \"Status\", \"SendTableFile\" FROM mailschd";

ScheduleRow scheduleRowOf(const PgResult &r, int i) {
    ScheduleRow s;
    s.index = r.int64(i, 0);
    s.batchName = r.text(i, 1);
    s.startDate = r.text(i, 2);
    s.nextSend = r.text(i, 3);
    s.frequency = static_cast<int>(r.int64(i, 4));
    s.sendCount = static_cast<int>(r.int64(i, 5));
    s.recipientTotal = r.int64(i, 6);
    s.recipientSent = r.int64(i, 7);
    s.subject = r.text(i, 8);
    s.body = r.text(i, 9);
    s.html = r.boolean(i, 10);
    s.customized = r.boolean(i, 11);
    s.attachments = r.text(i, 12);
    s.sendType = static_cast<int>(r.int64(i, 13));
    s.status = static_cast<int>(r.int64(i, 14));
    s.sendTableFile = r.text(i, 15);
    return s;
}

// A date or time of the table files' form, NULL when empty.
PgValue timeValue(const std::string &text) {
    return text.empty() ? PgValue() : PgValue(text);
}

// The schedule runner's lock: a session-level advisory lock, so two programs on two desks never
// run the same batch. The server lets it go when the session ends (a killed program, a lost link).
constexpr std::int64_t kScheduleRunLock = 0x4f5256534348; // "ORVSCH"

class PgSessionLock : public StoreLock {
public:
    explicit PgSessionLock(PgListStore &store) : store_(store) {}
    ~PgSessionLock() override {
        try {
            if (store_.connection().alive())
                store_.connection().exec("SELECT pg_advisory_unlock($1)", {pgValue(kScheduleRunLock)});
        } catch (const PgError &) {
            // The session is gone: the server has let the lock go with it.
        }
    }

private:
    PgListStore &store_;
};

// A count on a connection of its own, for another thread. It cannot be stopped half-way: a stopped
// count runs to its end and its result is dropped by the caller.
class PgCount : public BackgroundCount {
public:
    PgCount(const std::string &uri, const std::string &password, std::string sql, std::vector<PgValue> values)
        : conn_(uri, password), sql_(std::move(sql)), values_(std::move(values)) {}
    std::int64_t run() override { return conn_.exec(sql_, values_).int64(0, 0); }
    void stop() override {}

private:
    PgConnection conn_;
    std::string sql_;
    std::vector<PgValue> values_;
};

// Rows fetched from the server and written into the send list at a time.
constexpr int kFetchRows = 20000;

} // namespace

std::optional<MailLogRow> PgListStore::mailLogRow(std::int64_t index) {
    PgResult r = connection().exec(std::string(kLogColumns) + " WHERE \"Index\" = $1", {pgValue(index)});
    if (r.rows() == 0)
        return std::nullopt;
    return logRow(r, 0);
}

std::vector<MailLogRow> PgListStore::mailLogRows(bool byDate) {
    PgResult r = connection().exec(std::string(kLogColumns) +
                                   (byDate ? " ORDER BY \"Date\", \"Index\"" : " ORDER BY \"Index\""));
    std::vector<MailLogRow> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(logRow(r, i));
    return out;
}

std::int64_t PgListStore::addMailLogRow(const MailLogRow &m) {
    return connection()
        .exec("INSERT INTO maillog (\"Date\", \"Recipients\", \"RecipientString\", \"RecipientCount\", "
              "\"Subject\", \"Body\", \"IsHTML\", \"CustomHTML\", \"Attachments\") "
              "VALUES ($1::date, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING \"Index\"",
              {timeValue(m.date), m.recipients, m.recipientString, pgValue(m.recipientCount), m.subject,
               m.body, pgValue(m.isHtml), pgValue(m.customHtml), m.attachments})
        .int64(0, 0);
}

void PgListStore::setMailLogComments(std::int64_t index, const std::string &comments) {
    connection().exec("UPDATE maillog SET \"Comments\" = $2 WHERE \"Index\" = $1",
                      {pgValue(index), comments});
}

bool PgListStore::deleteMailLogRow(std::int64_t index) {
    return connection().exec("DELETE FROM maillog WHERE \"Index\" = $1", {pgValue(index)}).changes() > 0;
}

void PgListStore::clearMailLog() {
    connection().exec("DELETE FROM maillog");
}

std::vector<ScheduleRow> PgListStore::scheduleRows() {
    PgResult r = connection().exec(std::string(kScheduleColumns) + " ORDER BY \"Index\"");
    std::vector<ScheduleRow> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(scheduleRowOf(r, i));
    return out;
}

std::optional<ScheduleRow> PgListStore::scheduleRow(std::int64_t index) {
    PgResult r = connection().exec(std::string(kScheduleColumns) + " WHERE \"Index\" = $1", {pgValue(index)});
    if (r.rows() == 0)
        return std::nullopt;
    return scheduleRowOf(r, 0);
}

std::int64_t PgListStore::storeScheduleRow(const ScheduleRow &s) {
    std::vector<PgValue> values = {s.batchName,
                                   timeValue(s.startDate),
                                   timeValue(s.nextSend),
                                   pgValue(s.frequency),
                                   pgValue(s.sendCount),
                                   pgValue(s.recipientTotal),
                                   pgValue(s.recipientSent),
                                   s.subject,
                                   s.body,
                                   pgValue(s.html),
                                   pgValue(s.customized),
                                   s.attachments,
                                   pgValue(s.sendType),
                                   pgValue(s.status),
                                   s.sendTableFile};
    const char *columns =
        "\"BatchName\", \"StartDate\", \"NextSend\", \"Frequency\", \"SendCount\", "
        "\"RecipientTotal\", \"RecipientSent\", \"Subject\", \"Body\", \"HTML\", \"Customized\", "
        "\"Attachments\", \"SendType\", \"Status\", \"SendTableFile\"";
    const char *placeholders =
        "$1, $2::timestamp, $3::timestamp, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15";
    if (s.index <= 0)
        return connection()
            .exec(std::string("INSERT INTO mailschd (") + columns + ") VALUES (" + placeholders +
                      ") RETURNING \"Index\"",
                  values)
            .int64(0, 0);
    values.push_back(pgValue(s.index));
    connection().exec(
        std::string("INSERT INTO mailschd (\"Index\", ") + columns + ") VALUES ($16, " + placeholders +
            ") ON CONFLICT (\"Index\") DO UPDATE SET (" + columns +
            ") = (excluded.\"BatchName\", excluded.\"StartDate\", excluded.\"NextSend\", "
            "excluded.\"Frequency\", excluded.\"SendCount\", excluded.\"RecipientTotal\", "
            "excluded.\"RecipientSent\", excluded.\"Subject\", excluded.\"Body\", excluded.\"HTML\", "
            "excluded.\"Customized\", excluded.\"Attachments\", excluded.\"SendType\", "
            "excluded.\"Status\", excluded.\"SendTableFile\")",
        values);
    return s.index;
}

bool PgListStore::deleteScheduleRow(std::int64_t index) {
    return connection().exec("DELETE FROM mailschd WHERE \"Index\" = $1", {pgValue(index)}).changes() > 0;
}

std::unique_ptr<StoreLock> PgListStore::tryScheduleRunLock() {
    if (!connection().exec("SELECT pg_try_advisory_lock($1)", {pgValue(kScheduleRunLock)}).boolean(0, 0))
        return nullptr;
    return std::make_unique<PgSessionLock>(*this);
}

// The passing entries come through a cursor in the order address (ASCII letter case ignored), Index,
// and go into the send list with INSERT OR IGNORE, which keeps the first of each address. A selection
// (the search's hits) is this store's SQL, read on the server as the filter is.
bool PgListStore::copyRecipients(sqlite3 *sendList, const std::string &filter, const SqlFragment *selection,
                                 bool withNames, const CopyProgress &progress) {
    auto [condition, values] = selection ? pgCondition(*selection) : pgCondition(filter);
    const std::string names =
        withNames ? "trim(\"Name\"), trim(\"Salutation\"), trim(\"Surname\"), trim(\"Company\")"
                  : "'', '', '', ''";
    const std::string from = " FROM mailist WHERE " + condition + " AND trim(\"Item\") <> ''";
    PgConnection &c = connection();
    const std::int64_t total = c.exec("SELECT count(*)" + from, values).int64(0, 0);
    const bool own = !c.inTransaction();
    // One snapshot for the count and the walk alike is not needed: the count only drives progress.
    c.run(own ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "SAVEPOINT orv_recipients");
    bool complete = true;
    try {
        c.exec("DECLARE orv_recipient_walk NO SCROLL CURSOR FOR SELECT trim(\"Item\"), " + names + from +
                   " ORDER BY orv_fold(\"Item\") COLLATE \"C\", \"Index\"",
               values);
        Statement insert(sendList,
                         "INSERT OR IGNORE INTO sendlist (Item, Name, Salutation, Surname, Company, "
                         "Sent) VALUES (?1, ?2, ?3, ?4, ?5, 0)");
        std::int64_t done = 0;
        for (;;) {
            if (!progress(done, total)) {
                complete = false;
                break;
            }
            PgResult rows = c.exec("FETCH " + std::to_string(kFetchRows) + " FROM orv_recipient_walk");
            if (rows.rows() == 0)
                break;
            SendListWrite t(sendList);
            for (int i = 0; i < rows.rows(); ++i) {
                insert.reset();
                insert.bind(1, rows.text(i, 0));
                for (int col = 1; col <= 4; ++col)
                    if (rows.isNull(i, col))
                        insert.bind(col + 1, nullptr);
                    else
                        insert.bind(col + 1, rows.text(i, col));
                insert.run();
            }
            t.commit();
            done += rows.rows();
        }
        c.run(own ? "COMMIT" : "CLOSE orv_recipient_walk; RELEASE SAVEPOINT orv_recipients");
    } catch (...) {
        if (c.alive())
            try {
                c.run(own ? "ROLLBACK"
                          : "ROLLBACK TO SAVEPOINT orv_recipients; RELEASE SAVEPOINT orv_recipients");
            } catch (const PgError &) {
                // The connection broke while rolling back: the server drops the transaction itself.
            }
        throw;
    }
    return complete;
}

std::unique_ptr<BackgroundCount> PgListStore::backgroundCount(const std::string &filter) {
    auto [condition, values] = pgCondition(filter);
    return std::make_unique<PgCount>(uri_, password_, "SELECT count(*) FROM mailist WHERE " + condition,
                                     std::move(values));
}

std::vector<std::string> PgListStore::entryAddresses(const std::string *group) {
    PgResult r =
        group ? connection().exec("SELECT \"Item\" FROM mailist WHERE orv_fold(\"Category\") COLLATE \"C\" = "
                                  "orv_fold($1) AND \"Item\" <> '' ORDER BY \"Index\"",
                                  {*group})
              : connection().exec("SELECT \"Item\" FROM mailist WHERE \"Item\" <> '' ORDER BY \"Index\"");
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(r.text(i, 0));
    return out;
}

std::optional<std::string> PgListStore::entriesVersion() {
    return std::nullopt; // other programs write the server's tables unseen: a reader reads again
}

std::vector<std::string> PgListStore::entryGroups() {
    PgResult r =
        connection().exec("SELECT \"Category\" FROM mailist WHERE \"Index\" IN (SELECT min(\"Index\") "
                          "FROM mailist GROUP BY orv_fold(\"Category\")) ORDER BY \"Index\"");
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back(r.text(i, 0));
    return out;
}

} // namespace orv::listdb
