// Names of the operator port's enumerations, as the command line prints them.
#include "core/operator.h"

#include <chrono>
#include <thread>

namespace orv::core {

const char *boxKindName(BoxKind kind) {
    switch (kind) {
    case BoxKind::Information:
        return "INFORMATION";
    case BoxKind::Warning:
        return "WARNING";
    case BoxKind::Confirmation:
        return "CONFIRMATION";
    case BoxKind::Error:
        return "ERROR";
    case BoxKind::Plain:
        return "MESSAGE";
    }
    // Reached only for a value outside the listed kinds, such as one cast from an integer.
    return "MESSAGE";
}

const char *answerName(Answer answer) {
    switch (answer) {
    case Answer::Ok:
        return "Ok";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Ignore:
        return "Ignore";
    }
    return "?";
}

StaggerAnswer Operator::staggerDialog(int seconds) {
    // Counts from seconds down to 0 inclusive, so 3 shows 3, 2, 1 and 0 and sleeps about four
    // seconds in all.
    for (int left = seconds; left >= 0; --left) {
        progressUpdated("The next e-mail will be sent in " + std::to_string(left) + " seconds", std::nullopt);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Cancel is checked after each sleep, so a press ends the wait within about a second;
        // SkipThis and SkipAll are never returned here.
        if (pumpEvents())
            return StaggerAnswer::Cancel;
    }
    return StaggerAnswer::Elapsed;
}

} // namespace orv::core
