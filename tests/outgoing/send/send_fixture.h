// A list database with a send list open, settings pointing at an SMTP sink on 127.0.0.1, a scripted
// operator and the mail-send module: the ground for the send-run and schedule tests.
#pragma once

#include "core/logs.h"
#include "core/progress.h"
#include "core/settings.h"
#include "listdb/create_tables.h"
#include "listdb/open_database.h"
#include "listdb/send_list.h"
#include "listdb/sql.h"
#include "outgoing/mail/mail_send.h"
#include "support/scripted_operator.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orv::test {

// The members are declared in the order they must be built, because C++ initialises members in
// declaration order: progress takes op; ctx takes op, progress and the addresses of settings, logs
// and db; mail takes settings, logs, op and progress. Moving a field below one of its users would
// hand that user an unbuilt object.
struct SendHome {
    TempDir home;
    ScriptedOperator op;
    core::Progress progress{op};
    // The settings folder is the "Config/" subfolder of the home, and the constructor creates that
    // folder on disk.
    core::Settings settings{home.path(), home.path() + "Config/"};
    core::Logs logs;
    listdb::Database db;
    listdb::Services ctx{op, progress, &settings, &logs, &db};
    outgoing::TdmMailSend mail{{settings, logs, op, progress}};

    // The folders must exist before the tables are created and the database is opened, and the
    // send table is created only once the database is open. EXPECT_TRUE records a failed creation
    // but still lets the test run.
    SendHome() {
        std::filesystem::create_directories(home.path() + "Config");
        std::filesystem::create_directories(dbFolder());
        logs.setAppPath(home.path());
        settings.EmailMethod = 3;
        settings.SMTPName = "List Owner";
        settings.SMTPEmail = "owner@example.org";
        settings.SMTPHost = "127.0.0.1";
        // With the connection check off, a sending goes straight to the local sink. The
        // network-check test turns it back on for its cases.
        settings.Check4InternetConnection = false;
        mail.smtpConnectTimeout = 5;
        mail.smtpResponseTimeout = 5;
        listdb::CreateTables(dbFolder(), listdb::TableChoice::All);
        listdb::OpenDatabase(db, ctx, dbFolder());
        EXPECT_TRUE(listdb::CreateSendMailTable(db, op));
    }
    std::string dbFolder() const { return home.path() + "DB/"; }
    // Only the port changes, because the host is already the loopback address set in the
    // constructor.
    void useSink(const SmtpSink &sink) { settings.SMTPPort = sink.port(); }
    // An entry of the group through the list's store (either engine).
    void entry(const std::string &item, const std::string &name = "", const std::string &first = "",
               const std::string &group = "") {
        core::TORVAddress fields;
        fields.firstName = first;
        // An empty group is passed unless one is given, so entries() puts every row in no group.
        db.store().insertEntry(item, group, "", name, fields, true, "2026-12-01 10:00:00");
    }
    // n entries r01@example.com, r02@example.com, ...
    void entries(int n) {
        // Numbers below 10 get a leading zero so that text order matches number order. For
        // example, 12 entries give r01 … r09, r10, r11, r12, and sentMarks() and the sorted
        // comparisons in the tests list them in that order.
        for (int i = 1; i <= n; ++i)
            entry((i < 10 ? "r0" : "r") + std::to_string(i) + "@example.com", "Name " + std::to_string(i),
                  "First" + std::to_string(i));
    }
    // Reads the send-list table directly and returns the addresses whose Sent column is 1, sorted.
    // The tests use its size as the number of recipients marked as delivered.
    std::vector<std::string> sentMarks() {
        std::vector<std::string> out;
        listdb::Statement st(db.handle(), "SELECT Item FROM sendlist WHERE Sent = 1 ORDER BY Item");
        while (st.step())
            out.push_back(st.getText(0));
        return out;
    }
};

} // namespace orv::test
