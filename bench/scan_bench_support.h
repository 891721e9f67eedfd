// What the scan benchmarks share: list mail of mixed outcomes (requests, bounces, automatic replies,
// questions nobody handles), and a list session set up to scan a "Lists" folder, moving what it
// handles to "Done", with its classifier.
#pragma once

#include "entry_bench_support.h"
#include "incoming/classify/classifier.h"
#include "incoming/confirm/confirmations.h"

#include <cstdint>
#include <string>

namespace orv::bench {

// Message i of a scan: by i % 5 a subscribe, an unsubscribe, a bounce, an automatic reply or a
// question; idTag keeps Message-IDs apart between benchmarks.
inline std::string scanMessage(int i, const std::string &idTag) {
    const std::string who = "member" + std::to_string(i) + "@example.com";
    std::string head =
        "From: Member <" + who +
        ">\r\nTo: join@list.example\r\nDate: Mon, 07 Dec 2026 10:15:00 +0000\r\nMessage-ID: <" + idTag +
        std::to_string(i) + "@example.com>\r\nSubject: ";
    switch (i % 5) {
    case 0:
        return head + "subscribe\r\n\r\nPlease add me.\r\n";
    case 1:
        return head + "unsubscribe\r\n\r\nPlease remove me.\r\n";
    case 2:
        return "From: MAILER-DAEMON@mx.example\r\nTo: join@list.example\r\nSubject: Undelivered Mail "
               "Returned to Sender\r\nMessage-ID: <" +
               idTag + "b" + std::to_string(i) +
               "@mx.example>\r\nContent-Type: multipart/report; report-type=delivery-status; "
               "boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nfailed\r\n--b\r\nContent-Type: "
               "message/delivery-status\r\n\r\nReporting-MTA: dns; mx.example\r\n\r\nFinal-Recipient: "
               "rfc822; " +
               who + "\r\nAction: failed\r\nStatus: 5.1.1\r\n--b--\r\n";
    case 3:
        return head + "Out of Office: away\r\nAuto-Submitted: auto-replied\r\n\r\nAway until Monday.\r\n";
    default:
        return head + "Question about the last issue\r\n\r\nWhen is the next one due?\r\n";
    }
}

// A list session whose settings scan "Mail//Lists" (automatic replies and bounces handled, requests
// carried out at once) and move handled messages to "Mail//Done", with the classifier of a scan.
struct ScanSession : ListSession {
    struct ScanSettings {
        explicit ScanSettings(core::Settings &s) {
            s.RemoveOutofOffice = s.FailedMail = true;
            s.ConfirmRequests = 0;
            s.MailingListFolder = "Mail//Lists";
            s.AfterProcess = core::AfterProcessAction::Move;
            s.MoveFolder = "Mail//Done";
        }
    } scanSettings{settings}; // set before the classifier reads them
    incoming::PendingRequests pending;
    incoming::Confirmations confirmations;
    incoming::Classifier classifier;

    ScanSession(const std::string &home, const std::string &folder)
        : ListSession(home, created(folder)), pending(db.handle(), folder),
          confirmations(
              settings, logs, pending, [](const incoming::OutgoingNote &) { return true; },
              [] { return std::int64_t{1'800'000'000}; }),
          classifier({settings, logs, *ops, stats, &confirmations, {}}) {}

private:
    static const std::string &created(const std::string &folder) {
        createDatabase(folder);
        return folder;
    }
};

} // namespace orv::bench
