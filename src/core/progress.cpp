// The shared progress window's semantics over the operator port.
#include "core/progress.h"

namespace orv::core {

void Progress::showprogress(bool show, int position, int maximum, const std::string &message,
                            bool cancellable, bool pump) {
    if (!show) {
        if (shown_) {
            shown_ = false;
            op_.progressClosed();
        }
        return;
    }
    if (maximum == 1)
        return;
    if (position > maximum)
        position = maximum;
    if (!shown_) {
        op_.progressOpened(cancellable);
        shown_ = true;
        // The flag is reset only when a window opens, so a cancel confirmed in a closed window
        // stays readable until the next one starts.
        cancelled_ = false;
    }
    std::optional<int> percent;
    if (maximum != 0)
        percent = static_cast<int>(static_cast<long long>(position) * 100 / maximum);
    op_.progressUpdated(message, percent);
    if (cancellable && pump && op_.pumpEvents())
        cancelPressed();
}

void Progress::cancelPressed() {
    // A No answer clears any earlier confirmed cancel.
    cancelled_ = op_.messageBox(BoxKind::Confirmation, Buttons::YesNo,
                                "Are you sure you want to cancel processing?") == Answer::Yes;
}

void Progress::showStatusprogress(bool show, int position, int maximum) {
    if (maximum == 1)
        return;
    if (position > maximum)
        position = maximum;
    // A maximum of zero or below shows 0 instead of dividing; for example, 3 of 4 gives 75.
    int percent = maximum > 0 ? static_cast<int>(static_cast<long long>(position) * 100 / maximum) : 0;
    op_.statusGauge(show, percent);
}

} // namespace orv::core
