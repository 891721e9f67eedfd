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

    void SetUp() override {
        listdb::CreateTables(dir.path(), listdb::TableChoice::All);
        db.setFolder(dir.path());
        db.Opentables();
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
        listdb::Statement s(db.handle(),
                            "INSERT INTO mailist (Item, Category, Bounces, LastBounce, SendRights) "
                            "VALUES (?1, ?2, ?3, ?4, 1)");
        s.bindAll(item, category, bounces);
        if (lastBounce.empty())
            s.bind(4, nullptr);
        else
            s.bind(4, lastBounce);
        s.run();
    }
    // "Item|Category" of every entry in index order.
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        listdb::Statement q(db.handle(), "SELECT Item || '|' || Category FROM mailist ORDER BY \"Index\"");
        while (q.step())
            out.push_back(q.getText(0));
        return out;
    }
    std::string field(const std::string &item, const std::string &column) {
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

} // namespace orv::test
