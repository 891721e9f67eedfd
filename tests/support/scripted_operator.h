// A scripted operator for headless tests: expected boxes in order with their answers; every box is
// recorded; an unexpected box fails the test with its text.
#pragma once

#include "core/operator.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

using core::Answer;
using core::BoxKind;
using core::Buttons;

struct RecordedBox {
    BoxKind kind;
    Buttons buttons;
    std::string text;
};

class ScriptedOperator : public core::Operator {
public:
    // Expects the next box to be of this kind and buttons, with exactly this text (or starting with
    // it when prefix is true), and answers it.
    ScriptedOperator &expect(BoxKind kind, Buttons buttons, const std::string &text, Answer answer,
                             bool prefix = false);
    // Expects the next input box with this caption; answers with the text, or cancels with nullopt.
    ScriptedOperator &expectInput(const std::string &caption, std::optional<std::string> answer);
    // Expects the "Choose Group" dialog with this heading (or one starting with it when prefix);
    // answers with the text, or cancels with nullopt.
    ScriptedOperator &expectChooseGroup(const std::string &heading, std::optional<std::string> answer,
                                        bool prefix = false);
    // Expects the "Update E-mail Address" dialog; answers with the input, or cancels with nullopt.
    ScriptedOperator &expectChangeAddress(std::optional<core::ChangeAddressInput> answer);
    // Expects the "Sending Error" dialog with this text (or one starting with it when prefix).
    ScriptedOperator &expectSendError(const std::string &text, core::SendErrorAnswer answer,
                                      bool prefix = false);
    // The next "Send Delay" pauses end with these answers, in order (then Elapsed); none waits.
    ScriptedOperator &staggerAnswers(std::vector<core::StaggerAnswer> answers);
    // The seconds of every pause shown.
    std::vector<int> staggerPauses;
    // The Nth call of pumpEvents (1-based) reports a Cancel press.
    ScriptedOperator &cancelAtPump(int n);

    // Every box shown so far, in order.
    const std::vector<RecordedBox> &boxes() const { return boxes_; }
    // Fails the current test when scripted boxes were never shown.
    void verifyDone() const;
    bool done() const { return script_.empty(); }

    // Progress as seen by the operator.
    int progressOpenCount = 0;
    bool progressOpen = false;
    bool progressCancellable = false;
    std::vector<std::string> progressMessages;
    std::optional<int> lastPercent;
    int pumps = 0;
    int beeps = 0;
    // How the dialogs were opened.
    struct ChooseGroupShown {
        std::string heading, initial;
        bool allowBlank;
    };
    std::vector<ChooseGroupShown> chooseGroupsShown;
    struct ChangeAddressShown {
        std::string oldAddress, newAddress;
        bool showIgnoreRules;
    };
    std::vector<ChangeAddressShown> changeAddressShown;
    std::vector<std::string> sendErrorsShown;
    bool statusVisible = false;
    int statusPercent = 0;

    Answer messageBox(BoxKind kind, Buttons buttons, const std::string &text) override;
    std::optional<std::string> inputBox(const std::string &caption, const std::string &prompt,
                                        const std::string &initial) override;
    void progressOpened(bool cancellable) override;
    void progressUpdated(const std::string &message, std::optional<int> percent) override;
    void progressClosed() override;
    bool pumpEvents() override;
    void statusGauge(bool visible, int percent) override;
    // The Create/Open dialog's answers; empty: Cancel.
    std::function<std::optional<std::string>()> folderChoice;
    std::optional<std::string> chooseDatabaseFolder() override {
        return folderChoice ? folderChoice() : std::nullopt;
    }
    std::optional<std::string> chooseGroup(const std::string &heading, const std::string &initial,
                                           const std::vector<std::string> &groups, bool allowBlank) override;
    std::optional<core::ChangeAddressInput> changeAddressDialog(const std::string &oldAddress,
                                                                const std::string &newAddress,
                                                                bool showIgnoreRules) override;
    core::SendErrorAnswer sendErrorDialog(const std::string &text, bool canShowRecipients) override;
    void beep() override { ++beeps; }
    // Every recipients viewer shown, with its rows; each answers viewerSaveTo (the file chosen with
    // "Save Unsent List to File...", nullopt: closed).
    std::vector<std::vector<core::RecipientRow>> viewersShown;
    std::optional<std::string> viewerSaveTo;
    std::optional<std::string> recipientsViewer(const std::vector<core::RecipientRow> &rows) override {
        viewersShown.push_back(rows);
        return viewerSaveTo;
    }
    core::StaggerAnswer staggerDialog(int seconds) override;
    // False plays an operator with nobody to ask, or with its answers given in advance.
    bool answersInPerson = true;
    bool personAnswers() const override { return answersInPerson; }

private:
    struct Step {
        bool input = false;
        BoxKind kind{};
        Buttons buttons{};
        std::string text;
        bool prefix = false;
        Answer answer{};
        std::optional<std::string> inputAnswer;
        int dialog = 0; // 1 "Choose Group", 2 "Update E-mail Address", 3 "Sending Error"
        std::optional<core::ChangeAddressInput> changeAnswer;
        core::SendErrorAnswer sendErrorAnswer;
    };
    std::deque<Step> script_;
    std::vector<RecordedBox> boxes_;
    std::vector<int> cancelPumps_;
    std::deque<core::StaggerAnswer> staggerAnswers_;
};

} // namespace orv::test
