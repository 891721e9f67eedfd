// A list database with the classifier over it: messages built by hand (subject, body, sender), the
// entry operations' acknowledgements recorded, and a recording fake for confirmation e-mails.
#pragma once

#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"
#include "listdb/entry_fixture.h"

#include <memory>

namespace orv::test {

// SetUp builds the objects in the order they depend on each other: the pending requests over the
// database, the confirmations over those, and the classifier over the confirmations. Each is owned
// by the fixture through a unique_ptr.
struct ClassifyFixture : EntryFixture {
    // Every note the confirmations try to send, in order, whether or not the send is reported as
    // working.
    std::vector<incoming::OutgoingNote> sent;
    // Read at each send, so a test can flip it to make later sends report failure.
    bool sendWorks = true;
    // Seconds returned by the confirmations' clock callback; a test can move time forward by
    // changing it.
    std::int64_t clock = 1'800'000'000;
    std::unique_ptr<incoming::PendingRequests> pending;
    std::unique_ptr<incoming::Confirmations> confirmations;
    std::unique_ptr<incoming::Classifier> classifier;

    void SetUp() override {
        EntryFixture::SetUp();
        logs.setAppPath(dir.path());
        settings.ConfirmRequests = 0; // the plain behaviour unless a test asks for confirmations
        pending = std::make_unique<incoming::PendingRequests>(db.handle(), dir.path());
        confirmations = std::make_unique<incoming::Confirmations>(
            settings, logs, *pending,
            [this](const incoming::OutgoingNote &n) {
                sent.push_back(n);
                return sendWorks;
            },
            [this] { return clock; });
        classifier = std::make_unique<incoming::Classifier>(
            incoming::ClassifierServices{settings, logs, *ops, stats, confirmations.get(), {}});
    }

    // Builds a message with a fixed date. The sender's display name is empty when the sender is
    // empty. prefillRequest then applies the allowfromaddressasentry setting as it stands at call
    // time.
    incoming::CurrentMessage message(const std::string &subject, const std::vector<std::string> &body,
                                     const std::string &sender = "ann@example.com",
                                     const std::string &firstRecipient = "") {
        incoming::CurrentMessage m;
        m.edtsubject = subject;
        m.Memo1 = body;
        m.edtsender = sender;
        m.edtsendername = sender.empty() ? "" : "Ann Lee";
        m.edtdate = "2026-12-07 10:15:00";
        m.edtFirstRecipient = firstRecipient;
        incoming::prefillRequest(m, settings.allowfromaddressasentry);
        return m;
    }
    incoming::Classification classify(incoming::CurrentMessage m) { return classifier->processEntry(m); }
    incoming::Classification classify(const std::string &subject, const std::vector<std::string> &body,
                                      const std::string &sender = "ann@example.com",
                                      const std::string &firstRecipient = "") {
        return classify(message(subject, body, sender, firstRecipient));
    }
    // The entries' addresses in index order.
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (const auto &e : entries())
            out.push_back(e.substr(0, e.find('|')));
        return out;
    }
    std::vector<std::string> debugLines() {
        std::vector<std::string> out;
        for (const auto &l : fileLines("Debuglog.txt")) {
            auto p = l.find("DEBUG: [ProcessEntry]");
            // Keeps the text from the marker onward, so the log's line prefix does not reach
            // comparisons.
            if (p != std::string::npos)
                out.push_back(l.substr(p));
        }
        return out;
    }
    int bounceDays() {
        // COALESCE makes an empty mailstat table count as 0; -1 comes back only if the query
        // returns no row at all.
        listdb::Statement q(db.handle(), "SELECT COALESCE(SUM(Bounces), 0) FROM mailstat");
        return q.step() ? q.getInt(0) : -1;
    }
};

} // namespace orv::test
