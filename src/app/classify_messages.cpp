// Classifying message files: reading, the per-message transaction and its statistics, the dry run.
#include "app/classify_messages.h"

#include "app/application.h"
#include "listdb/statistics.h"

#include <fstream>
#include <sstream>

namespace orv::app {

ClassifyMessages::ClassifyMessages(Application &app, bool dryRun) : app_(app), parts_(app, dryRun) {
    if (dryRun) {
        dryRun_.emplace(app.db.handle());
        dryRunList_ = app.db.store().beginRequest(); // nullptr: the list's tables are inside dryRun_
        return;
    }
    outbox_.emplace(app, true);
    outbox_->queue(parts_.confirmations());
}

ClassifyMessages::~ClassifyMessages() = default;

MessageClassified ClassifyMessages::classifyMessage(std::string_view bytes) {
    MessageClassified out;
    const core::Settings &set = app_.settings;
    try {
        // A message's changes and their statistics counts commit together, once: the home's own
        // files (journal, outbox) in tx, the list's tables in it too or, on a server, in listTx.
        listdb::Transaction tx(app_.db.handle());
        auto listTx = app_.db.store().beginRequest();
        listdb::StatBatch counts(app_.stats);
        auto m = incoming::currentMessageOf(incoming::readMessage(bytes, set.SenderAddressMethod), set);
        out.classification = parts_.classifier().processEntry(m);
        counts.write();
        if (outbox_)
            outbox_->beforeCommit();
        if (listTx)
            listTx->commit();
        tx.commit();
        if (outbox_)
            outbox_->afterCommit();
    } catch (const std::exception &e) {
        if (outbox_)
            outbox_->rolledBack();
        out.classification = incoming::Classification{};
        out.error = e.what();
    }
    return out;
}

MessageClassified ClassifyMessages::classifyFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    if (!in || in.bad()) {
        MessageClassified out;
        out.read = false;
        out.error = "cannot be read";
        return out;
    }
    return classifyMessage(bytes.str());
}

} // namespace orv::app
