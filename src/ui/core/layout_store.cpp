// Placing the layout file.
#include "ui/core/layout_store.h"

#include <QSettings>
#include <QStandardPaths>

namespace orv::ui {

// Home is joined to "Config" without a separator, so it must already end in one.
void placeLayoutStore(const std::string &home, bool homeGiven) {
    const QString folder = homeGiven
                               ? QString::fromStdString(home) + "Config"
                               : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Both formats are pointed at the folder, so a QSettings made in either format finds the same
    // place.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

} // namespace orv::ui
