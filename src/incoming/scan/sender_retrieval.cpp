// The sender-address methods' error dialog and switch.
#include "incoming/scan/sender_retrieval.h"

#include "core/operator.h"
#include "core/settings.h"

namespace orv::incoming {

namespace {

// The order in which the method blocks run for one message, and what each proposes on failure.
struct Block {
    // position orders the blocks for resolve; failed and proposed are the method names shown in
    // the dialog; note adds the unstable warning; newMethod becomes SenderAddressMethod on "Change
    // Method".
    int position;
    const char *failed, *proposed; // proposed empty: disable retrieval
    bool note;
    int newMethod;
};

// The block a method runs; method 0 shows no dialog (its errors only clear the sender).
bool blockOf(int method, Block &b) {
    // Each proposal leads to a method whose block sits later (5→1, 1 or 2→3, 3→4, 4→0), so resolve
    // only ever moves forward through positions 0 to 3.
    switch (method) {
    case 5:
        b = {0, "From Address", "Dynamic", false, 1};
        return true;
    case 1:
    case 2:
        b = {1, "Reply Method", "ReplyRecipients", false, 3};
        return true;
    case 3:
        b = {2, "ReplyRecipients", "Sender Header", true, 4};
        return true;
    case 4:
        b = {3, "Sender Header", "", false, 0};
        return true;
    default:
        return false;
    }
}

int positionOf(int method) {
    Block b;
    if (blockOf(method, b))
        return b.position;
    // Method 0 has no block but ranks after all of them (position 4); any other unknown method
    // gives -1, which ends resolve.
    return method == 0 ? 4 : -1;
}

} // namespace

std::string GetAddress(const std::string &address, const std::string &name) {
    if (!address.empty())
        return address;
    // GetAddress("", "joe@host") gives "joe@host"; GetAddress("", "Joe") gives an empty string.
    return name.find('@') != std::string::npos ? name : std::string();
}

std::string SenderRetrieval::errorText(int failures, const std::string &failedMethod,
                                       const std::string &proposedMethod, bool unstableNote) {
    const std::string proposal = proposedMethod.empty() ? "disable retrieval of the sender address"
                                                        : "change to the " + proposedMethod +
                                                              " method for retrieval of the sender address";
    const std::string note = unstableNote ? "  NOTE: May be unstable!\n\n" : "";
    // failures already includes this failure: the first ten use the first wording, and the
    // eleventh in a row switches to the second. Only the first wording carries the unstable note.
    if (failures <= 10)
        return "An error was encountered retrieving the sender address of an e-mail.\n\nThis is probably due "
               "to a "
               "malformed e-mail, however it may be because the " +
               failedMethod +
               " Method is not supported on your system (see Advanced Options).\n\nIf this problem occurs "
               "with "
               "every message you should " +
               proposal + "." + note + "  Do you want to change to this method now?";
    return "ORV is experiencing problems with every attempt to retrieve the sender address of an "
           "e-mail.\n\nYou "
           "may be low on memory or it may be because the " +
           failedMethod + " Method is not supported on your system (see Advanced Options).\n\n" +
           (proposedMethod.empty()
                ? std::string("Do you want to disable retrieval of the sender address instead?")
                : "Do you want to change to the " + proposedMethod + " method instead?");
}

bool SenderRetrieval::ShowSenderRetrievalError(const std::string &failedMethod,
                                               const std::string &proposedMethod, bool unstableNote,
                                               int newMethod) {
    ++failures_;
    // With the dialog off, the failure is still counted and the method stays as it is, so resolve
    // finds the same position again and stops.
    if (!settings_.AlwaysShowSenderError)
        return true;
    core::SenderMethodAnswer a =
        op_.senderMethodDialog(errorText(failures_, failedMethod, proposedMethod, unstableNote));
    // The box's state is stored back, so clearing it stops the dialog for later failures.
    settings_.AlwaysShowSenderError = a.alwaysShow;
    if (a.button == core::SenderMethodButton::ChangeMethod)
        settings_.SenderAddressMethod = newMethod;
    // Any button other than "Cancel Processing" lets the scan go on, with or without a new method.
    return a.button != core::SenderMethodButton::CancelProcessing;
}

bool SenderRetrieval::resolve(ListMessage &m) {
    if (m.senderFound) {
        failures_ = 0;
        return true;
    }
    // Trace: method 1 finds no sender and its block (position 1) shows "Reply Method". If the
    // operator switches to 3, position 2 > 1, so method 3 reads the same message. If the operator
    // keeps 1, position 1 <= 1 and the sender stays empty.
    int tried = -1; // the position of the last block run for this message
    for (;;) {
        const int method = settings_.SenderAddressMethod;
        const int position = positionOf(method);
        if (position <= tried || position < 0)
            return true; // that block has run already (or there is none): the sender stays empty
        // The first round skips readSender because readMessage already ran this method; later
        // rounds read again with the switched method.
        if (tried >= 0 && readSender(m, method)) {
            failures_ = 0;
            return true;
        }
        tried = position;
        Block b;
        if (!blockOf(method, b))
            return true; // method 0: no dialog
        if (!ShowSenderRetrievalError(b.failed, b.proposed, b.note, b.newMethod))
            return false;
    }
}

} // namespace orv::incoming
