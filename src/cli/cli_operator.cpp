// Boxes, questions and progress on the terminal.
#include "cli/cli_operator.h"

#include <chrono>
#include <thread>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace orv::cli {

using core::Answer;
using core::BoxKind;
using core::Buttons;

namespace {
// The hint for the reply letters. Ok has none because messageBox returns before asking.
const char *choices(Buttons b) {
    switch (b) {
    case Buttons::Ok:
        return "";
    case Buttons::YesNo:
        return "[y]es/[n]o";
    case Buttons::OkCancel:
        return "[o]k/[c]ancel";
    case Buttons::YesNoCancel:
        return "[y]es/[n]o/[c]ancel";
    case Buttons::OkCancelIgnore:
        return "[o]k/[c]ancel/[i]gnore";
    }
    return "";
}

// These are the answers for --yes and --no: Yes or No for yes/no buttons, otherwise Ok or Cancel.
// With OkCancelIgnore, --no gives Cancel and never Ignore.
Answer positive(Buttons b) {
    return (b == Buttons::YesNo || b == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}
Answer negative(Buttons b) {
    return (b == Buttons::YesNo || b == Buttons::YesNoCancel) ? Answer::No : Answer::Cancel;
}

// Only the first character counts, with case ignored, so "Yes" and "y" both mean Yes. 'c' is
// accepted for YesNoCancel and every Ok kind, but not for YesNo. An empty line or any other letter
// gives nullopt, and messageBox asks again.
std::optional<Answer> parseAnswer(Buttons b, const std::string &line) {
    if (line.empty())
        return std::nullopt;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    bool yesNo = b == Buttons::YesNo || b == Buttons::YesNoCancel;
    if (yesNo && c == 'y')
        return Answer::Yes;
    if (yesNo && c == 'n')
        return Answer::No;
    if (!yesNo && c == 'o')
        return Answer::Ok;
    if ((b == Buttons::YesNoCancel || !yesNo) && c == 'c')
        return Answer::Cancel;
    if (b == Buttons::OkCancelIgnore && c == 'i')
        return Answer::Ignore;
    return std::nullopt;
}
} // namespace

Terminal Terminal::current() {
    // Questions need both descriptors because the prompt is written to stderr and the answer is
    // read from stdin.
    return {isatty(0) && isatty(2), isatty(2) != 0};
}

CliOperator::CliOperator(AnswerMode mode, Terminal terminal)
    : mode_(mode), terminal_(terminal.questions), progressTty_(terminal.progress) {}

std::string CliOperator::askLine(const std::string &prompt) {
    std::cerr << prompt << std::flush;
    std::string line;
    // The end of input throws, so the answer loop in messageBox cannot spin forever.
    if (!std::getline(std::cin, line))
        throw UnansweredQuestion("no answer to: " + prompt);
    return line;
}

Answer CliOperator::messageBox(BoxKind kind, Buttons buttons, const std::string &text) {
    // A lastPercent_ of 0 or above marks a progress line on screen. Resetting it makes the next
    // update start a fresh line.
    if (lastPercent_ >= 0 && progressTty_)
        std::cerr << "\n"; // keep the progress line apart from the box
    lastPercent_ = -1;
    std::cerr << core::boxKindName(kind) << ": " << text << "\n";
    // A box with only Ok is shown and returns at once, even in Ask mode without a terminal.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (mode_ == AnswerMode::Yes)
        return positive(buttons);
    if (mode_ == AnswerMode::No)
        return negative(buttons);
    if (!terminal_)
        throw UnansweredQuestion("unanswered question (use --yes or --no): " + text);
    for (;;) {
        if (auto a = parseAnswer(buttons, askLine(std::string(choices(buttons)) + "? ")))
            return *a;
    }
}

core::SenderMethodAnswer CliOperator::senderMethodDialog(const std::string &text) {
    std::cerr << "WARNING: " << text << "\n";
    return {core::SenderMethodButton::DoNotChange, true};
}

std::optional<std::string> CliOperator::inputBox(const std::string &caption, const std::string &prompt,
                                                 const std::string &initial) {
    if (mode_ == AnswerMode::Yes)
        return initial;
    if (mode_ == AnswerMode::No)
        return std::nullopt;
    if (!terminal_)
        throw UnansweredQuestion("unanswered question (use --yes or --no): " + caption + ": " + prompt);
    // An empty reply takes the initial value shown in brackets.
    std::string line = askLine(caption + ": " + prompt + (initial.empty() ? "" : " [" + initial + "]") + " ");
    return line.empty() ? initial : line;
}

std::optional<std::string> CliOperator::chooseGroup(const std::string &heading, const std::string &initial,
                                                    const std::vector<std::string> &, bool) {
    // For example, with --yes a first dialog with heading H and initial G stores "H\nG" and
    // answers G. If the same dialog comes back, the key matches, the key is cleared and the dialog
    // is cancelled. Any other heading or initial replaces the key.
    if (mode_ == AnswerMode::Yes) {
        std::string key = heading + '\n' + initial;
        if (key == lastGroupDialog_) {
            std::cerr << "Choose Group: " << heading << " [" << initial << "]: refused, cancelled\n";
            lastGroupDialog_.clear();
            return std::nullopt;
        }
        lastGroupDialog_ = key;
    }
    return inputBox("Choose Group", heading, initial);
}

void CliOperator::progressOpened(bool) {
    lastPercent_ = -1;
}

void CliOperator::progressUpdated(const std::string &message, std::optional<int> percent) {
    if (!progressTty_)
        return;
    if (percent)
        lastPercent_ = *percent;
    // The message is cut to 70 characters. An update without a percent shows the last one kept.
    // After the first drawn line lastPercent_ is at least 0, so later lines show at least "0%".
    std::string line = message.substr(0, 70);
    if (lastPercent_ >= 0)
        line += "  " + std::to_string(lastPercent_) + "%";
    // "\r\033[K" returns to the start of the line and erases it, so each update replaces the last
    // one.
    std::cerr << "\r\033[K" << line << std::flush;
    if (lastPercent_ < 0)
        lastPercent_ = 0;
}

void CliOperator::progressClosed() {
    // The line is erased only when one was drawn.
    if (progressTty_ && lastPercent_ >= 0)
        std::cerr << "\r\033[K" << std::flush;
    lastPercent_ = -1;
}

core::StaggerAnswer CliOperator::staggerDialog(int seconds) {
    if (!progressTty_)
        std::cerr << "Send Delay: the next e-mail will be sent in " << seconds << " seconds\n";
    // The countdown runs from seconds down to 0, sleeping a second after each step. It therefore
    // waits seconds + 1 seconds in all, or none for a negative value. It cannot be cancelled and
    // always returns Elapsed.
    for (int left = seconds; left >= 0; --left) {
        if (progressTty_)
            std::cerr << "\r\033[KThe next e-mail will be sent in " << left << " seconds" << std::flush;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (progressTty_)
        std::cerr << "\r\033[K" << std::flush;
    return core::StaggerAnswer::Elapsed;
}

} // namespace orv::cli
