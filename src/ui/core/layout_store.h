// Where the window layout (placement, grid columns, the statistics window) is kept: the QSettings
// file of "Tamberlyn"/"Orvantis", in the user's configuration folder for the default home, and in the
// home itself for a home given explicitly, so that two homes never share one layout.
#pragma once

#include <string>

namespace orv::ui {

// Points every QSettings the program makes from now on at the layout file: home + "Config/" when the
// home was given (--home, ORVANTIS_HOME), else the user's configuration folder (XDG_CONFIG_HOME, else
// ~/.config). The file is Tamberlyn/Orvantis.conf under that folder.
void placeLayoutStore(const std::string &home, bool homeGiven);

} // namespace orv::ui
