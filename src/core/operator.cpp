// Names of the operator port's enumerations, as the command line prints them.
#include "core/operator.h"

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

} // namespace orv::core
