// The list view's tabs by number. The number is how the saved mode (CurrentMode), a sending's list
// selection and a mail-log record's recipient string name a tab, so the layers below the view share it.
#pragma once

namespace orv::core {

enum ViewTab : int { TabInformation = 0, TabAll = 1, TabGroups = 2, TabSearch = 3, TabOther = 4 };

// The tab a stored mode string's first digit names; a digit naming no tab (a damaged record) gives the
// information tab, where no selection is offered.
inline ViewTab viewTabOfDigit(char digit) {
    return digit >= '0' + TabInformation && digit <= '0' + TabOther ? ViewTab(digit - '0') : TabInformation;
}

} // namespace orv::core
