// The main window's menus, buttons and keys, and the handlers of the commands that are the window's
// own (database, back-up, exit, help); commands whose windows come later say so.
#include "listdb/maintenance.h"
#include "listdb/open_database.h"
#include "ui/core/help.h"
#include "ui/core/tfrmmain.h"
#include "ui/options/tdlgoptions.h"
#include "ui/outgoing/resume_sending_command.h"
#include "ui/outgoing/tdlg_mail_sched.h"
#include "ui/outgoing/tdlg_send_mail.h"
#include "ui/views/grid_files.h"
#include "ui/views/list_view_panel.h"
#include "ui/views/tdlg_enter_more.h"
#include "ui/views/tdlg_errors.h"
#include "ui/views/tdlg_export.h"
#include "ui/views/tdlg_import.h"
#include "ui/views/tdlg_stats.h"
#include "ui/views/tdx_grid.h"
#include "views/backup_file.h"
#include "views/grid_sorting.h"
#include "views/whole_list_commands.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>

namespace orv::ui {

namespace {
// One row of the menu table: buildMenus turns it into a separator, the Recent submenu or an
// action. The name is also the action's object name, which the handler map, the list view's
// runCommand, the buttons and updateMenus all look up.
struct MenuItem {
    // A slash nests a submenu under the part before it. Rows that share a path land in the same
    // QMenu, because menuFor creates each path only once.
    const char *menu;    // "File", "Edit", "Edit/Other", "View", "View/Sorting", "Help"
    const char *name;    // the action's object name: the handler's name
    const char *caption; // the caption, as the mail store stands in for the mail software
    // An empty string gives an empty QKeySequence, so the action has no shortcut.
    const char *shortcut;
};

// Every item of the main menu in order; a null caption is a separator.
const MenuItem kMenuItems[] = {
    {"File", "mkOpenDBClick", "Create/Open Mailing List DB...", "Ctrl+O"},
    {"File", "mnuRecent", "Recent Databases", ""},
    {"File", nullptr, nullptr, ""},
    {"File", "btnsendClick", "Send E-mail to Mailing List...", "Alt+S"},
    {"File", "ResumeSending1Click", "Resume Interrupted Sending...", ""},
    {"File", "btngetoutlookClick", "Check Mail Store for New Entries", "Ctrl+N"},
    {"File", "btnAddMoreClick", "Manually Enter Entries...", "Ctrl+M"},
    {"File", "mkScanFoldersClick", "Add Addresses from Mail Store Folders...", ""},
    {"File", "mkScanContactsClick", "Add Addresses from Address Book Contacts...", ""},
    {"File", "ScanFileFoldersforAddresses1Click", "Add Addresses from File Folders...", ""},
    {"File", nullptr, nullptr, ""},
    {"File", "mkPrintClick", "Print Mailing List", "Ctrl+P"},
    {"File", "ImportMailingListEntries1Click", "Import Mailing List Entries...", ""},
    {"File", "ExportMailingListEntries1Click", "Export Mailing List Entries...", ""},
    {"File", "SaveBackUpFile1Click", "Save Back Up File...", "Ctrl+S"},
    {"File", nullptr, nullptr, ""},
    {"File", "Exit1Click", "Exit", "Alt+F4"},
    {"Edit", "mkChangeCategoryClick", "Change Group to...", "Alt+Return"},
    {"Edit", "ResetBounceCount1Click", "Reset Bounce Count ", ""},
    {"Edit/User Sending Rights", "Usercansendmessages1Click", "User can send messages", ""},
    {"Edit/User Sending Rights", "Usercannotsendmessages1Click", "User cannot send messages", ""},
    {"Edit", "mkUpdateEmailClick", "Update E-mail Address...", ""},
    {"Edit", "mkDeleteClick", "Delete Record", "Ctrl+Del"},
    {"Edit", "mkaddtoneverClick", "Move to Blocked Addresses", "Ctrl+D"},
    {"Edit", "mkAllowEditingClick", "Allow In-line Editing", "Ctrl+E"},
    {"Edit/Other", "ResetBounceCountforallEntries1Click", "Reset Bounce Count for all Entries", ""},
    {"Edit/Other", "MergeAllCategories1Click", "Merge All Groups...", ""},
    {"Edit/Other", "DeleteAllEntries1Click", "Delete All Entries...", ""},
    {"Edit/Other", "OptimizeDatabase1Click", "Optimize and Repair Database...", ""},
    {"View/Sorting", "mkSortEmail", "E-mail Address", ""},
    {"View/Sorting", "mkSortName", "Full Name", ""},
    {"View/Sorting", "mkSortGroup", "Group", ""},
    {"View/Sorting", "mkSortBounces", "Bounces", ""},
    {"View", "mkGroupingPanel", "Show Grouping Panel", ""},
    {"View", "mkColumnSelector", "Column Selector...", ""},
    {"View", nullptr, nullptr, ""},
    {"View", "mkMailSchedClick", "Scheduled Mail Messages...", ""},
    {"View", "DisplayErrors1Click", "Display Logs and Errors...", ""},
    {"View", "mkDisplayStatsClick", "Display Statistics...", ""},
    {"View", "Options1Click", "Options...", ""},
    {"Help", "btnHelpClick", "Help...", "F1"},
};
} // namespace

// The handler map sits behind a shared_ptr so that each action's lambda can hold a copy of the
// pointer. The map then lives as long as the actions do, although it is built only once, here.
void Tfrmmain::buildMenus() {
    // The window's own commands by action name; the list view runs the rest, and a command of a
    // later version says so.
    const auto handlers = std::make_shared<const std::map<QString, std::function<void()>>>(
        std::map<QString, std::function<void()>>{
            {"mkOpenDBClick", [this] { mkOpenDBClick(); }},
            {"btnAddMoreClick", [this] { ManuallyEnter(false); }},
            {"SaveBackUpFile1Click", [this] { SaveBackUpFile1Click(); }},
            {"ImportMailingListEntries1Click", [this] { ImportMailingListEntries1Click(); }},
            {"ExportMailingListEntries1Click", [this] { ExportMailingListEntries1Click(); }},
            {"mkPrintClick", [this] { mkPrintClick(); }},
            {"mkDisplayStatsClick", [this] { mkDisplayStatsClick(); }},
            {"DisplayErrors1Click", [this] { DisplayErrors1Click(); }},
            {"btnsendClick",
             [this] {
                 // The selection is taken when the command is clicked, from the view's current
                 // mode, that mode's entries text and the search hits, so the send dialog gets
                 // what the view shows at that moment.
                 const auto selection = selectionOfMode(
                     listView->view.CurrentMode(), listView->view.GetModeEntriesText(), listView->view.hits);
                 // The selection is captured by value, so the bracketed call does not depend on
                 // the outer lambda's locals.
                 bracketed([this, selection] { PrepareSendDialog(app_, selection, this); });
             }},
            {"ResetBounceCountforallEntries1Click",
             [this] { wholeListCommand("ResetBounceCountforallEntries1Click"); }},
            {"DeleteAllEntries1Click", [this] { wholeListCommand("DeleteAllEntries1Click"); }},
            {"MergeAllCategories1Click", [this] { wholeListCommand("MergeAllCategories1Click"); }},
            {"OptimizeDatabase1Click", [this] { OptimizeDatabase1Click(); }},
            {"Exit1Click", [this] { Exit1Click(); }},
            {"ResumeSending1Click", [this] { bracketed([this] { ResumeSendingClick(app_); }); }},
            {"btnHelpClick", [this] { btnHelpClick(); }},
            {"mkMailSchedClick",
             [this] { mkMailSchedClick(app_, this, [this](const std::function<void()> &w) { bracketed(w); }); }},
            {"mkScanFoldersClick", [this] { harvestCommand("mkScanFoldersClick"); }},
            {"mkScanContactsClick", [this] { harvestCommand("mkScanContactsClick"); }},
            {"ScanFileFoldersforAddresses1Click", [this] { harvestCommand("ScanFileFoldersforAddresses1Click"); }},
            {"Options1Click",
             [this] { bracketed([this] { Options1Click(app_, this, [this] { listView->SetLoadAllRecords(); }); }); }},
            {"btngetoutlookClick",
             [this] {
                 // runFolderScan is only a hook on the window. While it is empty, the command
                 // tells the operator it is not available instead of doing nothing.
                 if (runFolderScan)
                     runFolderScan();
                 else
                     notYetAvailable("Check Mail Store for New Entries");
             }},
        });
    // Each menu made so far, keyed by its full path, such as "Edit/Other". The map lives only
    // while the menus are built.
    QMap<QString, QMenu *> menus;
    // menuFor is a std::function so the lambda can call itself for the parent path. Capturing by
    // reference is enough because it is used only inside this method.
    std::function<QMenu *(const QString &)> menuFor = [&](const QString &path) {
        // value() returns null for a path not yet seen, so the first use of a path falls through
        // and creates its menu.
        if (QMenu *m = menus.value(path))
            return m;
        QMenu *m = nullptr;
        // Each menu opens with Alt and its first letter (Alt+F, Alt+E, Alt+V, Alt+H).
        const int slash = path.lastIndexOf('/');
        // Example: for "View/Sorting" the slash is at index 4. "View" is found or made first, then
        // "&Sorting" is added under it.
        if (slash < 0)
            m = menuBar()->addMenu("&" + path);
        else
            m = menuFor(path.left(slash))->addMenu("&" + path.mid(slash + 1));
        // The object name is the path without slashes or spaces: "Edit/User Sending Rights"
        // becomes "mnuEditUserSendingRights", and "View/Sorting" becomes "mnuViewSorting". These
        // are the names updateMenus looks for.
        m->setObjectName("mnu" + QString(path).remove('/').remove(' '));
        menus.insert(path, m);
        return m;
    };
    // The table's order is the screen order. Top-level menus reach the bar in the order of their
    // first row (File, Edit, View, Help), and each menu's items follow the row order.
    for (const MenuItem &item : kMenuItems) {
        QMenu *menu = menuFor(item.menu);
        // Separator rows have a null caption and a null name. Testing the caption first means the
        // name is never compared when it is null.
        if (!item.caption) {
            menu->addSeparator();
        } else if (QString(item.name) == "mnuRecent") {
            mnuRecent = menu->addMenu(item.caption);
            mnuRecent->setObjectName("mnuRecent");
            mnuRecent->setEnabled(false);
        } else {
            QAction *action = menu->addAction(item.caption);
            action->setObjectName(item.name);
            action->setShortcut(QKeySequence(item.shortcut));
            // Both strings are copied into the connection. The caption is trimmed, so "Reset
            // Bounce Count " loses its trailing space in the not-available notice.
            const QString name = item.name, caption = QString(item.caption).trimmed();
            connect(action, &QAction::triggered, this, [this, handlers, name, caption] {
                // The window's own handler is tried first, then the list view's runCommand. The
                // operator hears the command is not available only when neither of them takes it.
                if (auto handler = handlers->find(name); handler != handlers->end())
                    handler->second();
                else if (!listView->runCommand(name))
                    notYetAvailable(caption);
            });
        }
    }
    // Sending rights only matter where members may post to the list.
    if (QMenu *rights = menus.value("Edit/User Sending Rights"))
        rights->menuAction()->setVisible(app_.settings.UserSending);
    // Edit and View recompute their enabled and ticked states just before they open, so the states
    // follow the current selection without tracking each change.
    for (const char *path : {"Edit", "View"})
        connect(menus.value(path), &QMenu::aboutToShow, this, [this] { updateMenus(); });
    // findChild's result is used without a check, so every name here must be a row of kMenuItems.
    for (const char *item :
         {"Usercansendmessages1Click", "Usercannotsendmessages1Click", "mkAllowEditingClick", "mkSortEmail",
          "mkSortName", "mkSortGroup", "mkSortBounces", "mkColumnSelector", "mkGroupingPanel"})
        findChild<QAction *>(item)->setCheckable(true);
}

// Applies one snapshot of the list view's menu states. The set and tick helpers skip any name that
// has no action.
void Tfrmmain::updateMenus() {
    const views::ListMenus m = listView->menus();
    auto set = [this](const char *name, bool enabled) {
        if (QAction *a = findChild<QAction *>(name))
            a->setEnabled(enabled);
    };
    auto tick = [this](const char *name, bool ticked) {
        if (QAction *a = findChild<QAction *>(name))
            a->setChecked(ticked);
    };
    set("mkChangeCategoryClick", m.changeGroup);
    set("ResetBounceCount1Click", m.resetBounces);
    set("mkDeleteClick", m.deleteRecord);
    set("mkaddtoneverClick", m.moveToBlocked);
    set("mkUpdateEmailClick", m.deleteRecord);
    set("mkAllowEditingClick", m.allowEditing);
    tick("mkAllowEditingClick", m.allowEditingTicked);
    tick("Usercansendmessages1Click", m.canSendTicked);
    tick("Usercannotsendmessages1Click", m.cannotSendTicked);
    // Each time Edit opens, the list view decides whether this submenu is visible and enabled.
    // That replaces the visibility buildMenus took from the settings.
    if (QMenu *rights = findChild<QMenu *>("mnuEditUserSendingRights")) {
        rights->menuAction()->setVisible(m.sendingRightsVisible);
        rights->setEnabled(m.sendingRights);
    }
    if (QMenu *sorting = findChild<QMenu *>("mnuViewSorting"))
        sorting->setEnabled(m.sorting);
    set("mkGroupingPanel", m.showGroupPanel);
    tick("mkGroupingPanel", m.showGroupPanelTicked);
    if (QAction *groupPanel = findChild<QAction *>("mkGroupingPanel"))
        groupPanel->setVisible(m.showGroupPanelVisible);
    set("mkColumnSelector", m.columnSelector);
    // This tick comes from the grid itself, from whether its column selector is open, and not from
    // the menu snapshot.
    tick("mkColumnSelector", listView->dxDBGrid1->columnSelectorOpen());
    // Each sort item is paired with the object name of its grid column. An item is ticked when
    // sortingMenuTicked reports that the view's state sorts by that column.
    const std::pair<const char *, const char *> sortItems[] = {{"mkSortEmail", "dxDBGrid1Item"},
                                                               {"mkSortName", "dxDBGrid1Name"},
                                                               {"mkSortGroup", "dxDBGrid1Category"},
                                                               {"mkSortBounces", "dxDBGrid1Bounces"}};
    for (const auto &[item, column] : sortItems)
        tick(item, views::sortingMenuTicked(listView->view.state, column));
}

// Ctrl+C and Ctrl+K both copy the selection. Ctrl+V does not paste into the grid but opens manual
// entry in paste mode.
void Tfrmmain::buildKeys() {
    // The window sees these keys before its controls; a text box keeps its own editing keys.
    auto key = [this](const char *sequence, const std::function<void()> &act) {
        // The window is the shortcut's parent, so Qt deletes it with the window.
        auto *shortcut = new QShortcut(QKeySequence(sequence), this);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    key("Ctrl+A", [this] { listView->selectAllRows(); });
    key("Ctrl+C", [this] { listView->copySelection(); });
    key("Ctrl+K", [this] { listView->copySelection(); });
    key("Ctrl+V", [this] { ManuallyEnter(true); });
}

// Each button triggers the menu action of the same name, so it goes through the same handler
// lookup and not-available notice as the menu. The action is looked up at click time, and a button
// whose action does not exist does nothing.
void Tfrmmain::buildButtons() {
    // The right-hand button panel repeats the main commands; Help and Exit stay at the bottom.
    auto *panel = new QWidget(this);
    panel->setObjectName("pnlButtons");
    auto *layout = new QVBoxLayout(panel);
    auto addButton = [&](const char *name, const char *caption, const char *action) {
        auto *button = new QPushButton(caption, panel);
        button->setObjectName(name);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (QAction *a = findChild<QAction *>(action))
                a->trigger();
        });
        return button;
    };
    addButton("btngetoutlook", "Check for New Entries", "btngetoutlookClick");
    addButton("btnAddMore", "Manually Enter Entries", "btnAddMoreClick");
    addButton("btnScanFolders", "Add Addresses...", "mkScanFoldersClick");
    addButton("btnsend", "Send E-mail to List", "btnsendClick");
    addButton("btnPrint", "Print List...", "mkPrintClick");
    // The Options button is created and then hidden.
    addButton("btnOptions", "Options...", "Options1Click")->hide();
    layout->addStretch();
    addButton("btnHelp", "Help", "btnHelpClick");
    addButton("btnExit", "Exit", "Exit1Click");
    // No dock features and an empty title-bar widget: the panel can be neither moved, floated nor
    // closed, and it shows no title.
    auto *dock = new QDockWidget(this);
    dock->setObjectName("dockButtons");
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock));
    dock->setWidget(panel);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

// Returns at once while the Recent submenu does not exist yet. Otherwise the submenu is cleared
// and rebuilt, one action per item, with the caption shown and the folder as its tooltip.
void Tfrmmain::rebuildRecentMenu(const listdb::RecentMenu &menu) {
    if (!mnuRecent)
        return;
    mnuRecent->clear();
    for (const auto &item : menu.items) {
        QAction *action = mnuRecent->addAction(QString::fromStdString(item.caption));
        action->setToolTip(QString::fromStdString(item.folder));
        // The folder is copied so that each action's lambda owns its string, independent of the
        // menu argument.
        const std::string folder = item.folder;
        connect(action, &QAction::triggered, this, [this, folder] { mkreopenonclick(folder); });
    }
    // Whether the submenu is enabled comes from the menu's own flag, not from whether it has
    // items.
    mnuRecent->setEnabled(menu.enabled);
}

// runHarvest is empty until the harvests are wired to the window. Until then, the notice shows the
// caption of the action with this object name.
void Tfrmmain::harvestCommand(const QString &command) {
    if (runHarvest)
        runHarvest(command);
    else
        notYetAvailable(findChild<QAction *>(command)->text());
}

// Example: "Print Mailing List" gives the message "\"Print Mailing List\" is not available in this
// version of Orvantis yet."
void Tfrmmain::notYetAvailable(const QString &command) {
    app_.op.inform("\"" + command.toStdString() + "\" is not available in this version of Orvantis yet.");
}

void Tfrmmain::mkOpenDBClick() {
    // BeforeLoading and AfterLoading surround the open, so the window is prepared for a change of
    // database and brought up to date afterwards.
    BeforeLoading();
    app_.openDatabase();
    AfterLoading();
}

void Tfrmmain::mkreopenonclick(const std::string &folder) {
    BeforeLoading();
    // A refresh the reopen asks for is only flagged here, in RecentRefreshPending, for later
    // handling.
    if (app_.reopenRecent(folder) == listdb::ReopenOutcome::RefreshRequested)
        RecentRefreshPending = true;
    AfterLoading();
}

void Tfrmmain::SaveBackUpFile1Click() {
    // With no database open, the command does nothing and says nothing.
    if (!app_.db.DatabaseOpen)
        return;
    // The back-up routine gets newformpreparation as its callback, so it can prepare the window
    // and restore it around its own work.
    views::SaveBackUpFile(app_.services, app_.db.store(), app_.settings.BackUpFilename,
                          app_.settings.newbackupfilename, app_.db.folder(), true,
                          [this](bool opening) { newformpreparation(opening); });
}

void Tfrmmain::OptimizeDatabase1Click() {
    if (!app_.db.DatabaseOpen)
        return;
    bracketed([this] { listdb::OptimiseDatabase(app_.db, app_.services, true); });
}

void Tfrmmain::ImportMailingListEntries1Click() {
    // Needs both an open database and loaded entries; otherwise the command silently does nothing.
    if (!app_.db.DatabaseOpen || !app_.entries)
        return;
    bracketed([this] {
        views::Importer importer(*app_.entries, app_.progress);
        // The importer saves through the application, the same way manual entry and the whole-list
        // commands do.
        importer.SaveDatabase = [this] { app_.saveDatabase(); };
        TdlgImport dialog(importer, app_.op, app_.settings.Cats, app_.settings.defaultcategory, this);
        dialog.exec();
    });
}

void Tfrmmain::ManuallyEnter(bool paste) {
    if (!app_.db.DatabaseOpen || !app_.entries)
        return;
    // Captures by reference because the dialog runs modally inside the bracket, so paste and the
    // locals outlive it.
    bracketed([&] {
        views::Importer importer(*app_.entries, app_.progress);
        importer.SaveDatabase = [this] { app_.saveDatabase(); };
        TdlgEnterMore dialog(importer, app_.op, listView->view.groupList(), app_.settings.defaultcategory,
                             this);
        // In paste mode the dialog's paste step runs before the dialog is shown, which is what
        // Ctrl+V asks for.
        if (paste)
            dialog.btnPasteClick();
        dialog.exec();
        app_.saveDatabase(); // closing the window saves the list, also after Cancel
    });
    // The bracket's end showed the new entries; the figures follow them.
    app_.logs.AddToDebugLog("DEBUG: [ManuallyEnter] UpdateInfoDisplay");
    views::ListView &view = listView->view;
    // The figures are redrawn only when the information tab is not the current one and the view
    // has a callback for it.
    if (view.state.tab != views::TabInformation && view.UpdateInfoDisplay)
        view.UpdateInfoDisplay(view.state.tab);
}

void Tfrmmain::ExportMailingListEntries1Click() {
    if (!app_.db.DatabaseOpen)
        return;
    // The option dialog is told whether the information tab is current.
    TdlgExportOption option(app_.op, listView->view.state.tab == views::TabInformation, this);
    if (option.exec() != QDialog::Accepted)
        return;
    // Every choice other than a text file saves the grid directly. The bool picks worksheet format
    // over the other grid format.
    if (option.choice() != TdlgExportOption::TextFile) {
        // The grid as shown, with the view's filter in force.
        QString file;
        // The message appears only when SaveGridToFile reports success, and it names the file that
        // call filled in.
        if (SaveGridToFile(option.choice() == TdlgExportOption::Worksheet, *listView->dxDBGrid1, app_.op,
                           QString(), &file))
            app_.op.inform("The list has been exported to " + file.toStdString() + ".");
        return;
    }
    // A text file goes through the same export dialog as Print, with print false.
    runExportDialog(false);
}

void Tfrmmain::mkPrintClick() {
    if (app_.db.DatabaseOpen)
        runExportDialog(true);
}

void Tfrmmain::mkDisplayStatsClick() {
    if (!app_.db.DatabaseOpen)
        return;
    bracketed([this] {
        TdlgStats dialog(app_, this);
        dialog.exec();
    });
}

void Tfrmmain::DisplayErrors1Click() {
    if (!app_.db.DatabaseOpen || !app_.entries)
        return;
    bracketed([this] {
        Tdlgerrors dialog(app_, this);
        dialog.searchHits = listView->view.hits;
        dialog.exec();
    }); // reprocessing may have changed the list: the bracket's end shows it
}

// The results are copied out inside the bracket because the dialog is destroyed when the lambda
// ends. The message is shown after the bracket, and only for an export, never for a print.
void Tfrmmain::runExportDialog(bool print) {
    bool exported = false;
    QString file;
    bracketed([&] {
        TdlgExport dialog(app_.services, &app_.db.store(), print, this);
        // printerChoice is an optional hook. When it is set, the dialog uses it to choose the
        // printer.
        if (printerChoice)
            dialog.choosePrinter = printerChoice;
        dialog.exec();
        exported = dialog.exported;
        file = dialog.edtfile->text();
    });
    if (exported && !print)
        app_.op.inform("The list has been exported to " + file.toStdString() + ".");
}

// Any name other than the first two runs Merge All Groups, so callers pass only the three names
// used in buildMenus.
void Tfrmmain::wholeListCommand(const QString &name) {
    if (!app_.db.DatabaseOpen || !app_.entries)
        return;
    bracketed([&] {
        views::WholeListCommands commands(*app_.entries, app_.progress);
        // The commands save through the application, so their changes reach the database.
        commands.SaveDatabase = [this] { app_.saveDatabase(); };
        if (name == "ResetBounceCountforallEntries1Click")
            commands.ResetBounceCountforallEntries1Click();
        else if (name == "DeleteAllEntries1Click")
            commands.DeleteAllEntries1Click();
        else
            commands.MergeAllCategories1Click();
    });
}

void Tfrmmain::Exit1Click() {
    close();
}

void Tfrmmain::btnHelpClick() {
    showHelp();
}

} // namespace orv::ui
