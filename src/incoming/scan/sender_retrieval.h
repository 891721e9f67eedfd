// The sender address of a scanned message when its method finds none: the error dialog proposing
// another method (its two wordings after ten failures in a row), the method switch that applies to
// the same message, and the failure counter of a pass.
#pragma once

#include "incoming/reader/message_reader.h"

#include <string>

namespace orv::core {
class Settings;
class Operator;
} // namespace orv::core

namespace orv::incoming {

// The address when not empty, else the name when it holds "@", else empty.
std::string GetAddress(const std::string &address, const std::string &name);

class SenderRetrieval {
public:
    SenderRetrieval(core::Settings &settings, core::Operator &op) : settings_(settings), op_(op) {}

    // The start of a pass.
    void reset() { failures_ = 0; }
    int failures() const { return failures_; }

    // The dialog's text for the failures counted so far (the counter already increased).
    static std::string errorText(int failures, const std::string &failedMethod,
                                 const std::string &proposedMethod, bool unstableNote);

    // Counts the failure and, with AlwaysShowSenderError on, asks; "Change Method" sets
    // SenderAddressMethod to newMethod; the box's state becomes AlwaysShowSenderError. Returns false
    // when the operator chose "Cancel Processing".
    bool ShowSenderRetrievalError(const std::string &failedMethod, const std::string &proposedMethod,
                                  bool unstableNote, int newMethod);

    // After readMessage: when the method found no sender, the error of that method's block and, when
    // the operator switched to a method whose block comes later, that block for the same message.
    // Success resets the counter. Returns false when the operator cancelled processing.
    bool resolve(ListMessage &m);

private:
    core::Settings &settings_;
    core::Operator &op_;
    int failures_ = 0;
};

} // namespace orv::incoming
