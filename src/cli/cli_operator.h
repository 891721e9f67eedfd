// The command line's operator: boxes on stderr, questions answered by --yes / --no or on a terminal,
// progress as one updating line on a terminal.
#pragma once

#include "core/operator.h"

#include <stdexcept>
#include <string>

namespace orv::cli {

enum class AnswerMode { Ask, Yes, No };

// A question that nobody can answer (no --yes/--no and no terminal): the command stops with exit 1.
struct UnansweredQuestion : core::OperatorAbort {
    using core::OperatorAbort::OperatorAbort;
};

// Where the command line runs: whether questions can be asked on stdin, whether progress is drawn on
// stderr. current() looks at the process's descriptors; tests give it as they need it.
struct Terminal {
    bool questions = false; // stdin and stderr are terminals
    bool progress = false;  // stderr is a terminal
    static Terminal current();
};

class CliOperator : public core::Operator {
public:
    explicit CliOperator(AnswerMode mode, Terminal terminal = Terminal::current());

    core::Answer messageBox(core::BoxKind kind, core::Buttons buttons, const std::string &text) override;
    std::optional<std::string> inputBox(const std::string &caption, const std::string &prompt,
                                        const std::string &initial) override;
    void progressOpened(bool cancellable) override;
    void progressUpdated(const std::string &message, std::optional<int> percent) override;
    void progressClosed() override;
    bool pumpEvents() override { return false; }
    // The "Send Delay" countdown on stderr (redrawn in place on a terminal).
    core::StaggerAnswer staggerDialog(int seconds) override;
    void statusGauge(bool, int) override {}
    // --yes takes the initial group, --no cancels; a taken group that the checks refuse cancels the
    // dialog the next time (nobody can type another), so an answered run never loops.
    std::optional<std::string> chooseGroup(const std::string &heading, const std::string &initial,
                                           const std::vector<std::string> &groups, bool allowBlank) override;

    // Headless, a scan never changes its sender method: the text is shown, the answer is "Do not
    // Change" with the box left as it was.
    core::SenderMethodAnswer senderMethodDialog(const std::string &text) override;

    // Only a terminal's questions without --yes or --no reach a person.
    bool personAnswers() const override { return mode_ == AnswerMode::Ask && terminal_; }

    AnswerMode mode() const { return mode_; }

private:
    std::string askLine(const std::string &prompt);
    AnswerMode mode_;
    bool terminal_;    // stdin and stderr are terminals: questions can be asked
    bool progressTty_; // stderr is a terminal: progress is drawn
    int lastPercent_ = -1;
    std::string lastGroupDialog_; // heading + initial of the last group taken by --yes
};

} // namespace orv::cli
