// Fuzz target of the message reader and the classifier: any bytes, read as a message and classified
// with every test switched on against a throw-away list database, must not crash, hang or grow
// without bound. Each input's changes are rolled back so every input meets the same list.
#include "core/logs.h"
#include "core/operator.h"
#include "core/progress.h"
#include "core/settings.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "incoming/reader/message_reader.h"
#include "listdb/create_tables.h"
#include "listdb/database.h"
#include "listdb/entry_operations.h"
#include "listdb/sql.h"
#include "listdb/statistics.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
using namespace orv;

// Answers every question with No / Cancel, as an absent operator would.
struct AbsentOperator : core::Operator {
    core::Answer messageBox(core::BoxKind, core::Buttons b, const std::string &) override {
        return b == core::Buttons::Ok      ? core::Answer::Ok
               : b == core::Buttons::YesNo ? core::Answer::No
                                           : core::Answer::Cancel;
    }
    std::optional<std::string> inputBox(const std::string &, const std::string &,
                                        const std::string &) override {
        return std::nullopt;
    }
    void progressOpened(bool) override {}
    void progressUpdated(const std::string &, std::optional<int>) override {}
    void progressClosed() override {}
    bool pumpEvents() override { return false; }
    void statusGauge(bool, int) override {}
};

struct World {
    std::string folder;
    listdb::Database db;
    listdb::Statistics stats{db};
    std::unique_ptr<core::Settings> settings;
    core::Logs logs;
    AbsentOperator op;
    core::Progress progress{op};
    std::unique_ptr<listdb::EntryOperations> ops;
    std::unique_ptr<incoming::PendingRequests> pending;
    std::unique_ptr<incoming::Confirmations> confirmations;
    std::unique_ptr<incoming::Classifier> classifier;

    World() {
        char path[] = "/tmp/orv_mail_fuzz_XXXXXX";
        if (!mkdtemp(path))
            std::abort();
        folder = std::string(path) + "/";
        listdb::CreateTables(folder, listdb::TableChoice::All);
        db.setFolder(folder);
        db.Opentables();
        settings = std::make_unique<core::Settings>(folder, folder);
        core::Settings &s = *settings;
        s.Cats = {"Default", "news", "sales"};
        s.RemoveOutofOffice = s.DeleteDeliveryWarnings = s.ProcessWebForms = s.FailedMail = true;
        s.AddAddress = "join@list.example";
        s.RemoveAddress = "leave@list.example";
        s.WrongCategory = 1;
        ops =
            std::make_unique<listdb::EntryOperations>(listdb::Services{op, progress, &s, &logs, &db, &stats});
        pending = std::make_unique<incoming::PendingRequests>(db.handle(), folder);
        confirmations = std::make_unique<incoming::Confirmations>(
            s, logs, *pending, [](const incoming::OutgoingNote &) { return true; },
            [] { return std::int64_t{1'800'000'000}; });
        classifier = std::make_unique<incoming::Classifier>(
            incoming::ClassifierServices{s, logs, *ops, stats, confirmations.get(), {}});
        listdb::Statement seed(db.handle(), "INSERT INTO mailist (Item, Category) VALUES ('ann@example.com', "
                                            "'news'), ('bo@example.net', 'Default')");
        seed.run();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static World world;
    // The first byte picks the sender method, confirmation mode and bounce rule; the rest is the message.
    int method = 5, confirm = 1;
    bool smart = true;
    if (size > 0) {
        method = data[0] % 6;
        confirm = (data[0] >> 3) % 3;
        smart = data[0] & 0x40;
        ++data;
        --size;
    }
    world.settings->ConfirmRequests = confirm;
    world.settings->SmartBounces = smart;
    auto m = incoming::currentMessageOf(
        incoming::readMessage(std::string_view(reinterpret_cast<const char *>(data), size), method),
        *world.settings);
    listdb::Transaction undo(world.db.handle());
    try {
        world.classifier->processEntry(m);
    } catch (const std::exception &) {
        // Errors of the entry operations reach the scan; they are no fault of the classifier.
    }
    return 0;
}
