// Where the file dialogs open: the folder last used for a file, else the user's documents folder
// (never the process's working directory, which for a desktop program is anywhere).
#pragma once

#include <QString>

namespace orv::ui {

// The folder a file dialog starts in.
QString fileDialogFolder();
// A file name in that folder.
QString inFileDialogFolder(const QString &name);
// The folder of a file the operator chose, for the next dialog.
void rememberFileFolder(const QString &file);

} // namespace orv::ui
