// The desktop's harvests: the addresses of mail store folders (the harvest dialog), of the contacts, and
// of the text files of a file folder (the file-folder dialog). The addresses found are then shown in the
// manual-entry dialog, which processes them as manual entries.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace orv::app {
class Application;
}

namespace orv::ui {

class Tfrmmain;

// Sets the main window's harvest commands (mkScanFoldersClick, mkScanContactsClick,
// ScanFileFoldersforAddresses1Click).
void wireHarvests(app::Application &app, Tfrmmain &frmmain);

// The send dialog's "From Mail Folder...": the harvest dialog's lines, which replace the dialog's manual
// recipients; empty when cancelled or nothing was found (told to the operator).
std::vector<std::string> harvestForSendDialog(app::Application &app, QWidget *parent);

} // namespace orv::ui
