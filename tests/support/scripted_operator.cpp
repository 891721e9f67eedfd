// The scripted operator: answers from a script and fails the test on anything unexpected.
#include "support/scripted_operator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv::test {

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

ScriptedOperator &ScriptedOperator::expectInput(const std::string &caption, std::optional<std::string> answer) {
    Step s;
    s.input = true;
    s.text = caption;
    s.inputAnswer = std::move(answer);
    script_.push_back(s);
    return *this;
}

ScriptedOperator &ScriptedOperator::cancelAtPump(int n) {
    cancelPumps_.push_back(n);
    return *this;
}

void ScriptedOperator::verifyDone() const {
    for (const auto &s : script_)
        ADD_FAILURE() << "expected box never shown: " << s.text;
}

Answer ScriptedOperator::messageBox(BoxKind kind, Buttons buttons, const std::string &text) {
    boxes_.push_back({kind, buttons, text});
    if (script_.empty() || script_.front().input) {
        ADD_FAILURE() << "unexpected " << core::boxKindName(kind) << " box: " << text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
    Step s = script_.front();
    script_.pop_front();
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
    boxes_.push_back({BoxKind::Plain, Buttons::OkCancel, caption + ": " + prompt});
    if (script_.empty() || !script_.front().input) {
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
    if (progressMessages.empty() || progressMessages.back() != message)
        progressMessages.push_back(message);
    if (percent)
        lastPercent = percent;
}

void ScriptedOperator::progressClosed() { progressOpen = false; }

bool ScriptedOperator::pumpEvents() {
    ++pumps;
    return std::find(cancelPumps_.begin(), cancelPumps_.end(), pumps) != cancelPumps_.end();
}

void ScriptedOperator::statusGauge(bool visible, int percent) {
    statusVisible = visible;
    statusPercent = percent;
}

} // namespace orv::test
