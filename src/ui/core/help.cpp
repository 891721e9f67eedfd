// Finding and opening the help pages.
#include "ui/core/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace orv::ui {

// Opens the page as a file URL with the desktop's default handler; because it is a variable it can
// be swapped or emptied, which showHelp checks before calling.
std::function<void(const QString &)> openHelpPage = [](const QString &page) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(page));
};

QString helpFolder() {
    const QDir program(QCoreApplication::applicationDirPath());
    // The installed folder is tried first; a candidate counts only when it holds index.html, and
    // canonicalPath resolves the "..".
    for (const QString &candidate :
         {program.filePath("../share/orvantis/help"), QString(ORV_SOURCE_HELP_DIR)}) {
        if (QFileInfo::exists(candidate + "/index.html"))
            return QDir(candidate).canonicalPath();
    }
    return {};
}

QString helpPage(int topic) {
    const QString folder = helpFolder();
    if (folder.isEmpty())
        return {};
    const QString page = QDir(folder).filePath(QString("topic-%1.html").arg(topic));
    // Topic 7 gives topic-7.html when that file exists; topic 0 or a topic without a page falls
    // back to index.html.
    return topic != 0 && QFileInfo::exists(page) ? page : QDir(folder).filePath("index.html");
}

void showHelp(int topic) {
    const QString page = helpPage(topic);
    if (!page.isEmpty() && openHelpPage)
        openHelpPage(page);
}

QPushButton *helpButton(QWidget *dialog, int topic) {
    auto *button = new QPushButton("Help", dialog);
    button->setObjectName("btnHelp");
    button->setShortcut(Qt::Key_F1);
    // The dialog is the connection's context, so the connection ends with the dialog; topic is
    // captured by value.
    QObject::connect(button, &QPushButton::clicked, dialog, [topic] { showHelp(topic); });
    return button;
}

} // namespace orv::ui
