// The scripted operator: answers from a script and fails the test on anything unexpected.
#include "support/scripted_operator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv::test {

// Queues a plain message-box step (input false, dialog 0) for messageBox. It returns *this so that
// expectations chain in the order the boxes must appear.
ScriptedOperator &ScriptedOperator::expect(BoxKind kind, Buttons buttons, const std::string &text,
                                           Answer answer, bool prefix) {
    Step s;
    s.kind = kind;
    s.buttons = buttons;
    s.text = text;
    s.prefix = prefix;
    s.answer = answer;
    script_.push_back(s);
    return *this;
}

// input marks the step for inputBox. The caption is always compared exactly; there is no prefix
// option.
ScriptedOperator &ScriptedOperator::expectInput(const std::string &caption,
                                                std::optional<std::string> answer) {
    Step s;
    s.input = true;
    s.text = caption;
    s.inputAnswer = std::move(answer);
    script_.push_back(s);
    return *this;
}

// dialog 1 routes the step to chooseGroup; its answer shares the inputAnswer field with input
// steps.
ScriptedOperator &ScriptedOperator::expectChooseGroup(const std::string &heading,
                                                      std::optional<std::string> answer, bool prefix) {
    Step s;
    s.dialog = 1;
    s.text = heading;
    s.prefix = prefix;
    s.inputAnswer = std::move(answer);
    script_.push_back(s);
    return *this;
}

// The text is fixed and changeAddressDialog never compares it; it only names the step when
// verifyDone reports it.
ScriptedOperator &ScriptedOperator::expectChangeAddress(std::optional<core::ChangeAddressInput> answer) {
    Step s;
    s.dialog = 2;
    s.text = "Update E-mail Address";
    s.changeAnswer = std::move(answer);
    script_.push_back(s);
    return *this;
}

// Records the call and a pseudo box before checking the script, so boxes() lists the dialog even
// when it was unexpected. A mismatch fails the test, answers nullopt and leaves the script
// untouched.
std::optional<std::string> ScriptedOperator::chooseGroup(const std::string &heading,
                                                         const std::string &initial,
                                                         const std::vector<std::string> &, bool allowBlank) {
    chooseGroupsShown.push_back({heading, initial, allowBlank});
    boxes_.push_back({BoxKind::Plain, Buttons::OkCancel, "Choose Group: " + heading});
    if (script_.empty() || script_.front().dialog != 1) {
        ADD_FAILURE() << "unexpected Choose Group dialog: " << heading;
        return std::nullopt;
    }
    Step s = script_.front();
    script_.pop_front();
    // A prefix match compares only the first s.text.size() characters, and substr clips a shorter
    // heading, so heading "Gr" against "Group" fails.
    if (s.prefix)
        EXPECT_EQ(heading.substr(0, s.text.size()), s.text);
    else
        EXPECT_EQ(heading, s.text);
    return s.inputAnswer;
}

// Works like chooseGroup: it records the call, then requires a dialog-2 step at the front, whose
// answer is returned without comparing any text.
std::optional<core::ChangeAddressInput> ScriptedOperator::changeAddressDialog(const std::string &oldAddress,
                                                                              const std::string &newAddress,
                                                                              bool showIgnoreRules) {
    changeAddressShown.push_back({oldAddress, newAddress, showIgnoreRules});
    boxes_.push_back({BoxKind::Plain, Buttons::OkCancel, "Update E-mail Address: " + oldAddress});
    if (script_.empty() || script_.front().dialog != 2) {
        ADD_FAILURE() << "unexpected Update E-mail Address dialog: " << oldAddress;
        return std::nullopt;
    }
    Step s = script_.front();
    script_.pop_front();
    return s.changeAnswer;
}

ScriptedOperator &ScriptedOperator::expectSendError(const std::string &text, core::SendErrorAnswer answer,
                                                    bool prefix) {
    Step s;
    s.dialog = 3;
    s.text = text;
    s.prefix = prefix;
    s.sendErrorAnswer = answer;
    script_.push_back(s);
    return *this;
}

// An unexpected Sending Error dialog fails the test and answers a value-initialized
// SendErrorAnswer.
core::SendErrorAnswer ScriptedOperator::sendErrorDialog(const std::string &text, bool) {
    sendErrorsShown.push_back(text);
    boxes_.push_back({BoxKind::Error, Buttons::Ok, "Sending Error: " + text});
    if (script_.empty() || script_.front().dialog != 3) {
        ADD_FAILURE() << "unexpected Sending Error dialog: " << text;
        return {};
    }
    Step s = script_.front();
    script_.pop_front();
    if (s.prefix)
        EXPECT_EQ(text.substr(0, s.text.size()), s.text);
    else
        EXPECT_EQ(text, s.text);
    return s.sendErrorAnswer;
}

// Appends rather than replaces, so repeated calls queue their answers after earlier ones.
ScriptedOperator &ScriptedOperator::staggerAnswers(std::vector<core::StaggerAnswer> answers) {
    staggerAnswers_.insert(staggerAnswers_.end(), answers.begin(), answers.end());
    return *this;
}

// Every pause is recorded. Once the queue runs out, each further pause answers Elapsed at once.
core::StaggerAnswer ScriptedOperator::staggerDialog(int seconds) {
    staggerPauses.push_back(seconds);
    if (staggerAnswers_.empty())
        return core::StaggerAnswer::Elapsed;
    core::StaggerAnswer a = staggerAnswers_.front();
    staggerAnswers_.pop_front();
    return a;
}

// Entries are compared with pumps after its increment, so n = 1 cancels at the first call.
ScriptedOperator &ScriptedOperator::cancelAtPump(int n) {
    cancelPumps_.push_back(n);
    return *this;
}

// Reports one failure per leftover step, in script order; it does not clear the script, so done()
// stays false.
void ScriptedOperator::verifyDone() const {
    for (const auto &s : script_)
        ADD_FAILURE() << "expected box never shown: " << s.text;
}

Answer ScriptedOperator::messageBox(BoxKind kind, Buttons buttons, const std::string &text) {
    boxes_.push_back({kind, buttons, text});
    // A message box only matches a step queued by expect: one that is neither an input step nor a
    // dialog step.
    if (script_.empty() || script_.front().input || script_.front().dialog != 0) {
        ADD_FAILURE() << "unexpected " << core::boxKindName(kind) << " box: " << text;
        // On a mismatch, an Ok-only box answers Ok and any other box answers Cancel.
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
    Step s = script_.front();
    script_.pop_front();
    // Kind and buttons are compared as ints; the streamed text tells which box failed.
    EXPECT_EQ(static_cast<int>(s.kind), static_cast<int>(kind)) << "box kind for: " << text;
    EXPECT_EQ(static_cast<int>(s.buttons), static_cast<int>(buttons)) << "buttons for: " << text;
    if (s.prefix)
        EXPECT_EQ(text.substr(0, s.text.size()), s.text);
    else
        EXPECT_EQ(text, s.text);
    return s.answer;
}

std::optional<std::string> ScriptedOperator::inputBox(const std::string &caption, const std::string &prompt,
                                                      const std::string &) {
    // The recorded text joins caption and prompt with ": ", e.g. "Rename: New name".
    boxes_.push_back({BoxKind::Plain, Buttons::OkCancel, caption + ": " + prompt});
    if (script_.empty() || !script_.front().input || script_.front().dialog != 0) {
        ADD_FAILURE() << "unexpected input box: " << caption << ": " << prompt;
        return std::nullopt;
    }
    Step s = script_.front();
    script_.pop_front();
    EXPECT_EQ(caption, s.text);
    return s.inputAnswer;
}

void ScriptedOperator::progressOpened(bool cancellable) {
    ++progressOpenCount;
    progressOpen = true;
    progressCancellable = cancellable;
}

void ScriptedOperator::progressUpdated(const std::string &message, std::optional<int> percent) {
    // Only consecutive duplicates are dropped, so "A", "A", "B", "A" is recorded as "A", "B", "A".
    if (progressMessages.empty() || progressMessages.back() != message)
        progressMessages.push_back(message);
    // A null percent leaves lastPercent at its previous value.
    if (percent)
        lastPercent = percent;
}

void ScriptedOperator::progressClosed() {
    progressOpen = false;
}

// Returns true only for the call numbers queued by cancelAtPump.
bool ScriptedOperator::pumpEvents() {
    ++pumps;
    return std::find(cancelPumps_.begin(), cancelPumps_.end(), pumps) != cancelPumps_.end();
}

// Keeps only the latest visibility and percent; earlier calls are not recorded.
void ScriptedOperator::statusGauge(bool visible, int percent) {
    statusVisible = visible;
    statusPercent = percent;
}

} // namespace orv::test
