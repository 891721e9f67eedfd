// The file dialogs' folder, kept with the window layout.
#include "ui/core/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orv::ui {

namespace {
// QSettings reads the slashes as groups, so this value sits under Layout.ini/Main in whatever file
// the program's QSettings have been pointed at.
const char *kLastFolder = "Layout.ini/Main/LastFileFolder";
}

QString fileDialogFolder() {
    const QString last = QSettings().value(kLastFolder).toString();
    // A remembered folder that has since been removed or renamed is skipped, so a dialog never
    // starts in a folder that is gone.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location may be missing on disk; the home folder is the last resort.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString inFileDialogFolder(const QString &name) {
    return QDir(fileDialogFolder()).filePath(name);
}

void rememberFileFolder(const QString &file) {
    // An empty name, as a cancelled dialog gives, keeps the old folder; for "/home/u/list.csv" the
    // next dialog opens in "/home/u".
    if (!file.isEmpty())
        QSettings().setValue(kLastFolder, QFileInfo(file).absolutePath());
}

} // namespace orv::ui
