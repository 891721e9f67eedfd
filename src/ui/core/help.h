// The help pages shipped with the program, opened in the desktop's browser by topic number.
#pragma once

#include <QString>
#include <functional>

class QPushButton;
class QWidget;

namespace orv::ui {

// The folder of the help pages: installed beside the program (share/orvantis/help), else the source
// tree's when run from a build folder; empty when neither exists.
QString helpFolder();
// The page of a topic ("topic-NNN.html"), the contents page when the topic has none or is 0.
QString helpPage(int topic);
// Opens the page in the desktop's browser; tests replace it.
extern std::function<void(const QString &page)> openHelpPage;
void showHelp(int topic = 0);
// A "Help" button of a dialog that opens the topic (also on F1 while the dialog is active).
QPushButton *helpButton(QWidget *dialog, int topic);

} // namespace orv::ui
