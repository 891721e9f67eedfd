// The list view of the main window: the five tabs with their panels (information, groups, search,
// special searches), the grid with its menus, and the record-count strip, drawn over the core's
// list view; the view's menu commands run here.
#pragma once

#include "app/application.h"
#include "app/list_session.h"
#include "views/view_menus.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace orv::ui {

class TdxDBGrid;
class TdxGroupPanel;
class TpnlInfo;
class TpnlSearch;

class ListViewPanel : public QWidget {
    Q_OBJECT
public:
    ListViewPanel(app::Application &app, QWidget *parent = nullptr);
    ~ListViewPanel() override;

    // At window show, after the settings are loaded: the record cache, the saved layout, in-line
    // editing, then the stored mode and one change of tab.
    void FormShow();
    // At close: the mode, in-line editing and the grid layout into the settings and the layout store.
    void FormClose();
    // A database was opened (or none is): the row commands over the new entry operations, the view
    // shown again.
    void databaseChanged();
    // The group ticks are applied once after a burst of clicks, from the idle handler.
    void DoIdle();
    // The record cache settings applied to the grid.
    void SetLoadAllRecords();
    // The grid's reading paused while a modal command changes the list, and the view shown again
    // from the list as it is now (after a command, or a change by another program).
    void pauseGrid(bool on);
    void showListAsItIs();

    // A command of the Edit, View, record or header menu by its action name; false when it is none.
    bool runCommand(const QString &name);
    // The state of the menus when one opens.
    views::ListMenus menus() const;
    // Ctrl+A, Ctrl+C / Ctrl+K.
    void selectAllRows();
    void copySelection();

    app::ListSession session; // the view, its search and hits, the row commands
    views::SearchHits &hits = session.hits;
    views::ListView &view = session.view;
    views::Search &search = session.search;
    std::unique_ptr<views::SelectionCommands> &selection = session.selection;
    std::unique_ptr<views::ListCommands> &commands = session.commands;

    QTabBar *tbcDatabase = nullptr;
    TpnlInfo *pnlInfo = nullptr;
    QWidget *pnlGroups = nullptr;
    QRadioButton *rdbfilter = nullptr, *rdbnotfilter = nullptr;
    QListWidget *cbxGroups = nullptr;
    TpnlSearch *pnlSearch = nullptr;
    QWidget *pnlOther = nullptr;
    QComboBox *cmbOtherSearch = nullptr;
    QPushButton *btnSel = nullptr, *btnAll = nullptr;
    TdxGroupPanel *pnlGroupBy = nullptr;
    TdxDBGrid *dxDBGrid1 = nullptr;
    QWidget *pnlStatus = nullptr;
    QLabel *lblcount = nullptr;
    QMenu *mnuRecord = nullptr, *mnuHeader = nullptr;
    bool GroupsChanged = false;

    // The window's caption after every display change.
    std::function<void()> captionChanged;
    // Runs a long operation inside the window's bracket (timers off).
    std::function<void(const std::function<void()> &)> bracketed;

private:
    void buildGroups();
    void buildOther();
    void buildMenus();
    void showPanels();
    // UpdateDisplay's end: the grid bound to the view's filter and order, the count caption.
    void displayChanged();
    // newOrder: only the order changed (the rows and their count are the same).
    void rebindGrid(bool newOrder = false);
    void fillGroups();
    void applySpecialButtons();
    void headerClick(int column);
    // The grouped columns to the panel and the grid's model (none with the record cache limited).
    void applyGrouping();
    void groupingChanged();
    void sortBy(const std::string &column, bool menu);
    void setAllowEditing(bool on);
    void inBracket(const std::function<void()> &work);
    std::string currentGroup() const;

    app::Application &app_;
    int headerColumn_ = -1;  // the column whose header was right-clicked
    bool fitWidths_ = false; // no layout kept: the first rows shown set the widths
    bool bindDeferred_ = false;
};

} // namespace orv::ui
