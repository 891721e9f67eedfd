// A fresh list database with the entry operations over it, a scripted operator and a recorder of
// acknowledgements, for the entry-operation tests.
#pragma once

#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/statistics.h"
#include "support/list_engines.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace orv::test {

struct Ack {
    std::string address, text;
    bool subscribe;
    bool operator==(const Ack &) const = default;
};

struct EntryFixture : ::testing::Test {
    TempDir dir;
    listdb::Database db;
    listdb::Statistics stats{db};
    core::Settings settings{dir.path(), dir.path()};
    core::Logs logs;
    ScriptedOperator op;
    core::Progress progress{op};
    std::vector<Ack> acks;
    std::unique_ptr<listdb::EntryOperations> ops;

    // The engine of the list: the folder's table files unless a test on both engines says otherwise.
    virtual Engine engine() const { return Engine::SQLite; }
    std::string pgUri;                        // a PostgreSQL list's database
    std::unique_ptr<listdb::PgConnection> pg; // the test's own connection to it

    void SetUp() override {
        listdb::CreateTables(dir.path(), listdb::TableChoice::All);
        db.setFolder(dir.path());
        db.Opentables();
        if (engine() == Engine::PostgreSQL) {
            pgUri = newPostgresList();
            db.useStore(std::make_unique<listdb::PgListStore>(pgUri, Postgres::password()));
            pg = std::make_unique<listdb::PgConnection>(pgUri, Postgres::password());
        }
        logs.setDatabaseFolder(dir.path());
        logs.setMaintainLog(true);
        settings.Cats = {"Default", "news", "sales", "staff"};
        settings.Never.clear();
        listdb::Services services{op, progress, &settings, &logs, &db, &stats};
        services.SendAcknowledgement = [this](const std::string &a, const std::string &t, bool s) {
            acks.push_back({a, t, s});
        };
        ops = std::make_unique<listdb::EntryOperations>(services);
    }
    void TearDown() override { op.verifyDone(); }

    // A plain manual request; returns the result of the (last) request.
    std::string add(const std::string &email, const std::string &group = "", const std::string &comments = "",
                    const std::string &fullName = "", const core::TORVAddress &fields = {}) {
        auto r = ops->insertentry({.Email = email,
                                   .CountStats = true,
                                   .Acknowledge = true,
                                   .Comments = comments,
                                   .Fields = fields,
                                   .FullName = fullName,
                                   .Group = group});
        return r.empty() ? "" : r.back().result;
    }
    std::string remove(const std::string &email, const std::string &group = "") {
        auto r = ops->insertentry(
            {.Add = false, .Email = email, .CountStats = true, .Acknowledge = true, .Group = group});
        return r.empty() ? "" : r.back().result;
    }
    // Rows straight into the table, bypassing every rule.
    void seed(const std::string &item, const std::string &category, int bounces = 0,
              const std::string &lastBounce = "") {
        const char *sql = "INSERT INTO mailist (\"Item\", \"Category\", \"Bounces\", \"LastBounce\", "
                          "\"SendRights\") VALUES ($1, $2, $3, $4, true)";
        if (pg) {
            pg->exec(sql, {item, category, listdb::pgValue(bounces),
                           lastBounce.empty() ? listdb::PgValue() : listdb::PgValue(lastBounce)});
            return;
        }
        listdb::Statement s(db.handle(), sql);
        s.bindAll(item, category, bounces);
        if (lastBounce.empty())
            s.bind(4, nullptr);
        else
            s.bind(4, lastBounce);
        s.run();
    }
    // Statements written for both engines (quoted names, TRUE/FALSE), without values.
    void runSql(const std::string &sql) {
        if (pg)
            pg->run(sql);
        else
            listdb::exec(db.handle(), sql);
    }
    // The first column of every row, as text.
    std::vector<std::string> queryTexts(const std::string &sql) {
        std::vector<std::string> out;
        if (pg) {
            listdb::PgResult r = pg->exec(sql);
            for (int i = 0; i < r.rows(); ++i)
                out.push_back(r.text(i, 0));
            return out;
        }
        listdb::Statement q(db.handle(), sql);
        while (q.step())
            out.push_back(q.getText(0));
        return out;
    }
    // "Item|Category" of every entry in index order.
    std::vector<std::string> entries() {
        return queryTexts("SELECT \"Item\" || '|' || \"Category\" FROM mailist ORDER BY \"Index\"");
    }
    // A column of the address's entry as the table files hold it (booleans 0/1).
    std::string field(const std::string &item, const std::string &column) {
        if (pg) {
            listdb::PgResult r =
                pg->exec("SELECT * FROM mailist WHERE orv_fold(\"Item\") = orv_fold($1)", {item});
            if (r.rows() == 0)
                return "<none>";
            for (int c = 0; c < r.columns(); ++c)
                if (r.columnName(c) == column) {
                    std::string v = r.isNull(0, c) ? "<null>" : r.text(0, c);
                    return v == "t" ? "1" : v == "f" ? "0" : v;
                }
            return "<no column>";
        }
        listdb::Statement q(db.handle(), "SELECT * FROM mailist WHERE Item = ?1 COLLATE NOCASE");
        q.bind(1, item);
        if (!q.step())
            return "<none>";
        for (int c = 0; c < q.columnCount(); ++c)
            if (q.columnName(c) == column)
                return q.isNull(c) ? "<null>" : q.getText(c);
        return "<no column>";
    }
    // log.txt's messages without their time stamps.
    std::vector<std::string> logMessages() {
        std::vector<std::string> out;
        if (!dir.exists("log.txt"))
            return out;
        for (const auto &l : dir.lines("log.txt")) {
            auto p = l.find("  -  ");
            out.push_back(p == std::string::npos ? l : l.substr(p + 5));
        }
        return out;
    }
    std::vector<std::string> fileLines(const std::string &name) {
        return dir.exists(name) ? dir.lines(name) : std::vector<std::string>{};
    }
};

// The same on either engine (INSTANTIATE_TEST_SUITE_P with kEngines).
struct EntryOnEngine : EntryFixture, ::testing::WithParamInterface<Engine> {
    Engine engine() const override { return GetParam(); }
};

} // namespace orv::test
