// The list view's widgets over the core's view, search and row commands.
#include "ui/views/list_view_panel.h"

#include "ui/views/info_page.h"
#include "ui/views/record_model.h"
#include "ui/views/search_panel.h"
#include "ui/views/tdx_grid.h"
#include "ui/views/tdx_group_panel.h"
#include "views/grid_grouping.h"
#include "views/grid_layout.h"
#include "views/grid_sorting.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// A tab's index is its position here, and view.state.tab is compared with the views::Tab constants
// and handed to setCurrentIndex, so the order has to match those constants.
const char *kTabs[] = {"Information", "All Mailing List", "Select Groups", "Search Mailing List", "Other"};
// The combo's index, not the text, is what cmbOtherSearchChange receives, so the order here
// selects the search.
const char *kSpecialSearches[] = {"Display New Entries", "Display Entries added in the Last Seven Days",
                                  "Display Users without Sending Rights",
                                  "Display Users with Frequent Bounces",
                                  "Display Entries that have been Tagged"};
// The Sorting menu's items and the columns they sort.
const std::pair<const char *, const char *> kSortItems[] = {{"mkSortEmail", "dxDBGrid1Item"},
                                                            {"mkSortName", "dxDBGrid1Name"},
                                                            {"mkSortGroup", "dxDBGrid1Category"},
                                                            {"mkSortBounces", "dxDBGrid1Bounces"}};

// Shows the wait cursor for one scope and restores it on any way out of that scope, including an
// early return.
struct OverrideCursor {
    OverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// The widgets are stacked top to bottom in one layout and every panel exists before buildMenus and
// showPanels run, because showPanels touches each of them. The signals are connected last.
ListViewPanel::ListViewPanel(app::Application &app, QWidget *parent)
    : QWidget(parent), session(app), app_(app) {
    setObjectName("pnlListView");
    // These callbacks capture this; the destructor clears them so the view cannot call into a
    // destroyed panel.
    view.displayChanged = [this] { displayChanged(); };
    // The Information tab refreshes the info panel; any other tab number refreshes the weekly
    // statistics instead.
    view.UpdateInfoDisplay = [this](int tab) {
        if (tab == views::TabInformation)
            pnlInfo->UpdateInfoDisplay();
        else
            app_.stats.weekly().UpdateWeeklyStatsDisplay();
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbcDatabase = new QTabBar(this);
    tbcDatabase->setObjectName("tbcDatabase");
    for (const char *caption : kTabs)
        tbcDatabase->addTab(caption);
    layout->addWidget(tbcDatabase);
    pnlInfo = new TpnlInfo(app_, this);
    layout->addWidget(pnlInfo, 1);
    buildGroups();
    layout->addWidget(pnlGroups);
    pnlSearch = new TpnlSearch(view, search, this);
    layout->addWidget(pnlSearch);
    buildOther();
    layout->addWidget(pnlOther);
    pnlGroupBy = new TdxGroupPanel(this);
    layout->addWidget(pnlGroupBy);
    dxDBGrid1 = new TdxDBGrid(this);
    dxDBGrid1->records()->edit = [this](std::int64_t index, const std::string &field,
                                        const std::string &value) {
        // With no commands attached, an in-place edit is refused by returning false.
        return commands && commands->editCell(index, field, value);
    };
    layout->addWidget(dxDBGrid1, 1);
    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName("pnlStatus");
    auto *status = new QHBoxLayout(pnlStatus);
    status->setContentsMargins(4, 0, 4, 0);
    lblcount = new QLabel(pnlStatus);
    lblcount->setObjectName("lblcount");
    status->addWidget(lblcount, 1);
    layout->addWidget(pnlStatus);
    buildMenus();
    showPanels();

    // Without a database, the tab is only recorded and the panels switched. With one, the view is
    // told only for a different tab or an unbound grid, so picking the shown tab again does not
    // rebind.
    connect(tbcDatabase, &QTabBar::currentChanged, this, [this](int tab) {
        if (!app_.db.DatabaseOpen) {
            view.state.tab = tab;
            showPanels();
            return;
        }
        if (tab != view.state.tab || !dxDBGrid1->records()->bound())
            view.tbcDatabaseChange(tab);
    });
    connect(dxDBGrid1, &TdxDBGrid::headerClicked, this, &ListViewPanel::headerClick);
    connect(pnlGroupBy, &TdxGroupPanel::groupRequested, this, [this](const QString &column, int level) {
        // Grouping is refused while the cache is limited, matching showPanels, which hides the
        // group panel then.
        if (!app_.settings.LimitDBCache && views::groupByColumn(view.state, column.toStdString(), level))
            groupingChanged();
    });
    connect(dxDBGrid1, &TdxDBGrid::ungroupRequested, this, [this](const QString &column) {
        if (views::ungroupColumn(view.state, column.toStdString()))
            groupingChanged();
    });
    connect(dxDBGrid1, &TdxDBGrid::deleteRequested, this, [this] { runCommand("mkDeleteClick"); });
    connect(dxDBGrid1, &TdxDBGrid::checkCellClicked, this, [this](std::int64_t index, const QString &field) {
        bool toggled = false;
        {
            // The hold ends with this block, before refreshRows runs, so the rows are refreshed
            // only after the toggle has finished.
            const auto hold = dxDBGrid1->records()->holdBuild();
            toggled = commands && commands->toggleCheckCell(index, field.toStdString());
        }
        if (toggled)
            dxDBGrid1->records()->refreshRows();
    });
    connect(dxDBGrid1, &TdxDBGrid::recordMenuRequested, this,
            [this](const QPoint &at) { mnuRecord->popup(at); });
    connect(dxDBGrid1, &TdxDBGrid::headerMenuRequested, this, [this](int column, const QPoint &at) {
        // The clicked column is kept so the header menu's aboutToShow and its commands act on that
        // column.
        headerColumn_ = column;
        mnuHeader->popup(at);
    });
    // The grid lets the tables go while maintenance closes them; it shows them again afterwards.
    app_.services.attachViews = [this] {
        // Only an open database on a grid tab is rebound; otherwise the grid stays unbound.
        if (app_.db.DatabaseOpen && view.state.tab != views::TabInformation)
            rebindGrid();
    };
}

// Clearing the three callbacks stops the view and services from reaching this panel once it is
// gone.
ListViewPanel::~ListViewPanel() {
    view.displayChanged = nullptr;
    view.UpdateInfoDisplay = nullptr;
    app_.services.attachViews = nullptr;
}

void ListViewPanel::buildGroups() {
    pnlGroups = new QWidget(this);
    pnlGroups->setObjectName("pnlGroups");
    auto *layout = new QHBoxLayout(pnlGroups);
    auto *radios = new QVBoxLayout;
    rdbfilter = new QRadioButton("Display the Following groups", pnlGroups);
    rdbfilter->setObjectName("rdbfilter");
    rdbfilter->setChecked(true);
    rdbnotfilter = new QRadioButton("Hide the following groups", pnlGroups);
    rdbnotfilter->setObjectName("rdbnotfilter");
    radios->addWidget(rdbfilter);
    radios->addWidget(rdbnotfilter);
    radios->addStretch();
    layout->addLayout(radios);
    cbxGroups = new QListWidget(pnlGroups);
    cbxGroups->setObjectName("cbxGroups");
    cbxGroups->setMaximumHeight(110);
    layout->addWidget(cbxGroups, 1);
    for (QRadioButton *r : {rdbfilter, rdbnotfilter})
        connect(r, &QRadioButton::clicked, this, [this] {
            // Both buttons share this handler: "Display" sets showGroups to true, "Hide" sets it
            // to false.
            view.state.showGroups = rdbfilter->isChecked();
            if (app_.db.DatabaseOpen)
                view.rdballClick();
        });
    // Any tick rebuilds the ticked list from every checked item in list order, but only raises
    // GroupsChanged. DoIdle applies the filter later, so ticking several groups in a row filters
    // once.
    connect(cbxGroups, &QListWidget::itemChanged, this, [this] {
        view.state.ticked.clear();
        for (int i = 0; i < cbxGroups->count(); ++i)
            if (cbxGroups->item(i)->checkState() == Qt::Checked)
                view.state.ticked.push_back(cbxGroups->item(i)->text().toStdString());
        GroupsChanged = true;
    });
}

void ListViewPanel::buildOther() {
    pnlOther = new QWidget(this);
    pnlOther->setObjectName("pnlOther");
    auto *layout = new QHBoxLayout(pnlOther);
    cmbOtherSearch = new QComboBox(pnlOther);
    cmbOtherSearch->setObjectName("cmbOtherSearch");
    for (const char *item : kSpecialSearches)
        cmbOtherSearch->addItem(item);
    // Index -1 leaves no search chosen at start, so the first choice fires currentIndexChanged.
    cmbOtherSearch->setCurrentIndex(-1);
    btnSel = new QPushButton("Select", pnlOther);
    btnSel->setObjectName("btnSel");
    btnAll = new QPushButton("Select All", pnlOther);
    btnAll->setObjectName("btnAll");
    // Both buttons stay disabled until applySpecialButtons enables them for a chosen search.
    btnSel->setEnabled(false);
    btnAll->setEnabled(false);
    layout->addWidget(cmbOtherSearch, 1);
    layout->addWidget(btnSel);
    layout->addWidget(btnAll);
    // Without a database a choice changes nothing, and the buttons keep their state.
    connect(cmbOtherSearch, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!app_.db.DatabaseOpen)
            return;
        view.cmbOtherSearchChange(index);
        applySpecialButtons();
    });
    connect(btnSel, &QPushButton::clicked, this, [this] {
        if (!commands)
            return;
        // The selection is read before the bracket runs, so the command acts on the rows selected
        // when the button was pressed.
        const views::Selection rows = dxDBGrid1->selectedEntries();
        inBracket([&] { commands->btnSelClick(rows); });
    });
    connect(btnAll, &QPushButton::clicked, this, [this] {
        if (commands)
            inBracket([&] { commands->btnAllClick(); });
    });
}

// Each action's object name doubles as its command: the add helper connects a trigger to
// runCommand with that name, so the names here must be ones runCommand recognises.
void ListViewPanel::buildMenus() {
    mnuRecord = new QMenu(this);
    mnuRecord->setObjectName("mnuRecord");
    auto add = [this](QMenu *menu, const char *name, const char *caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
        return a;
    };
    add(mnuRecord, "rmChangeCategory", "Change Group to...");
    add(mnuRecord, "rmResetBounceCount", "Reset Bounce Count ");
    QMenu *rights = mnuRecord->addMenu("User Sending Rights");
    rights->setObjectName("rmSendingRights");
    add(rights, "rmUserCanSend", "User can send messages")->setCheckable(true);
    add(rights, "rmUserCannotSend", "User cannot send messages")->setCheckable(true);
    QMenu *tagged = mnuRecord->addMenu("Tagged Field Status");
    tagged->setObjectName("rmTaggedStatus");
    add(tagged, "rmTagged", "Mark entry as Tagged");
    add(tagged, "rmUntagged", "Mark entry as Untagged");
    add(mnuRecord, "rmUpdateEmail", "Update E-mail Address...");
    add(mnuRecord, "rmDelete", "Delete Entry");
    add(mnuRecord, "rmAddToNever", "Move Record to Blocked Addresses List");
    mnuRecord->addSeparator();
    add(mnuRecord, "rmAllowEditing", "Allow In-line Editing")->setCheckable(true);
    // The record menu's state is recomputed from menus() each time it opens, so it follows the
    // current row and selection.
    connect(mnuRecord, &QMenu::aboutToShow, this, [this, rights, tagged] {
        const views::ListMenus m = menus();
        auto find = [this](const char *name) { return mnuRecord->findChild<QAction *>(name); };
        // These three commands share one flag, changeGroup, so they are enabled and disabled
        // together.
        for (const char *name : {"rmChangeCategory", "rmDelete", "rmAddToNever"})
            find(name)->setEnabled(m.changeGroup);
        find("rmResetBounceCount")->setEnabled(m.resetBounces);
        rights->menuAction()->setVisible(m.sendingRightsVisible);
        rights->setEnabled(m.sendingRightsVisible);
        find("rmUserCanSend")->setChecked(m.canSendTicked);
        find("rmUserCannotSend")->setChecked(m.cannotSendTicked);
        tagged->menuAction()->setVisible(m.taggedStatusVisible);
        find("rmAllowEditing")->setEnabled(m.allowEditing);
        find("rmAllowEditing")->setChecked(m.allowEditingTicked);
    });

    mnuHeader = new QMenu(this);
    mnuHeader->setObjectName("mnuHeader");
    add(mnuHeader, "hmSortByField", "Sort by this field")->setCheckable(true);
    add(mnuHeader, "hmRemoveColumn", "&Remove This Column");
    add(mnuHeader, "hmBestFit", "Best &Fit");
    add(mnuHeader, "hmColumnSelector", "Column Selector...");
    // The two moves are hidden: the grid's own Ctrl+Home and Ctrl+End reach the first and last row.
    add(mnuHeader, "hmFirstRecord", "Go to First Record")->setVisible(false);
    add(mnuHeader, "hmLastRecord", "Go to Last Record")->setVisible(false);
    // "Sort by this field" is ticked only when the clicked column is the current sort column and
    // sorted descending; an out-of-range column leaves it unticked.
    connect(mnuHeader, &QMenu::aboutToShow, this, [this] {
        const auto &columns = dxDBGrid1->records()->columns();
        bool descending = false;
        if (headerColumn_ >= 0 && headerColumn_ < static_cast<int>(columns.size()))
            if (auto *c = views::findColumn(view.state, columns[headerColumn_].name))
                descending = c->sorted == views::SortDescending;
        mnuHeader->findChild<QAction *>("hmSortByField")->setChecked(descending);
    });
}

// Keeps the tab bar and panels in step with view.state.tab. The signal blocker stops the
// programmatic tab change from firing currentChanged and re-entering tbcDatabaseChange.
void ListViewPanel::showPanels() {
    const int tab = view.state.tab;
    if (tbcDatabase->currentIndex() != tab) {
        const QSignalBlocker block(tbcDatabase);
        tbcDatabase->setCurrentIndex(tab);
    }
    pnlInfo->setVisible(tab == views::TabInformation);
    pnlGroups->setVisible(tab == views::TabGroups);
    pnlSearch->setVisible(tab == views::TabSearch);
    pnlOther->setVisible(tab == views::TabOther);
    dxDBGrid1->setVisible(tab != views::TabInformation);
    pnlStatus->setVisible(tab != views::TabInformation);
    // The group panel shows only on grid tabs, with the setting on and the cache not limited, and
    // group dragging on the grid follows the same rule.
    const bool groupPanel =
        tab != views::TabInformation && app_.settings.ShowGroupPanel && !app_.settings.LimitDBCache;
    pnlGroupBy->setVisible(groupPanel);
    dxDBGrid1->setGroupDragEnabled(groupPanel);
}

// Panels come first so the grid is visible when it is rebound; the count caption is set after the
// rebind.
void ListViewPanel::displayChanged() {
    showPanels();
    fillGroups();
    rebindGrid();
    lblcount->setText(QString::fromStdString(view.countCaption()));
    if (captionChanged)
        captionChanged();
}

// While bindDeferred_ is set (during FormShow) this does nothing. Grouping is applied even when
// the grid is then unbound.
void ListViewPanel::rebindGrid(bool newOrder) {
    if (bindDeferred_)
        return;
    RecordModel *model = dxDBGrid1->records();
    applyGrouping();
    if (!app_.db.DatabaseOpen || view.state.tab == views::TabInformation) {
        model->unbind();
        return;
    }
    const OverrideCursor cursor;
    // The current entry is read before the bind so it can be found again in the new rows.
    const auto current = dxDBGrid1->currentEntry();
    const views::RecordOrder order = views::recordOrder(view.state, app_.settings.LimitDBCache);
    model->bind(app_.db, view.currentFilter(), order, newOrder);
    dxDBGrid1->showSortMark(order.field, order.descending);
    // Columns are fitted to the width once, the first time a visible grid gets rows; clearing the
    // flag keeps later binds from undoing the user's widths.
    if (fitWidths_ && model->rowCount() > 0 && dxDBGrid1->isVisible()) {
        fitWidths_ = false;
        dxDBGrid1->fitColumnsToWidth();
    }
    if (newOrder) {
        // A new order paints from its first rows without waiting for every position; the current
        // entry follows when its place is known.
        dxDBGrid1->scrollToTop();
        if (current)
            dxDBGrid1->keepEntry(*current);
    } else if (current) {
        dxDBGrid1->selectEntry(*current);
    }
}

// A list with the same groups in the same order is left alone, ticks included: groups {"A","B"}
// against items "A","B" return at once.
void ListViewPanel::fillGroups() {
    const std::vector<std::string> groups = view.groupList();
    bool same = static_cast<int>(groups.size()) == cbxGroups->count();
    for (int i = 0; same && i < cbxGroups->count(); ++i)
        same = cbxGroups->item(i)->text().toStdString() == groups[i];
    if (same)
        return;
    // Signals are blocked while refilling so itemChanged does not rewrite the ticked list or raise
    // GroupsChanged; ticks are taken from view.state.ticked.
    const QSignalBlocker block(cbxGroups);
    cbxGroups->clear();
    for (const auto &g : groups) {
        auto *item = new QListWidgetItem(QString::fromStdString(g), cbxGroups);
        const bool ticked =
            std::find(view.state.ticked.begin(), view.state.ticked.end(), g) != view.state.ticked.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Both buttons share the visible and enabled flags; only their captions and hints differ.
void ListViewPanel::applySpecialButtons() {
    const views::SpecialButtons &b = view.specialButtons();
    btnSel->setVisible(b.visible);
    btnAll->setVisible(b.visible);
    btnSel->setEnabled(b.enabled);
    btnAll->setEnabled(b.enabled);
    btnSel->setText(QString::fromStdString(b.selCaption));
    btnSel->setToolTip(QString::fromStdString(b.selHint));
    btnAll->setText(QString::fromStdString(b.allCaption));
    btnAll->setToolTip(QString::fromStdString(b.allHint));
}

// Runs the deferred group filter raised by the group list, once, and only with a database open.
void ListViewPanel::DoIdle() {
    if (!GroupsChanged)
        return;
    GroupsChanged = false;
    if (app_.db.DatabaseOpen)
        view.rdballClick();
}

void ListViewPanel::SetLoadAllRecords() {
    // With the cache limited the grid keeps DBCacheSize rows; otherwise a larger window, still
    // bounded, as the grid reads its rows from the table on demand either way.
    const bool limited = app_.settings.LimitDBCache;
    // With the cache limited, DBCacheSize is kept but never below 100: 50 gives 100, 500 gives
    // 500. Unlimited uses 20000 rows.
    dxDBGrid1->records()->setCacheRows(limited ? std::max(app_.settings.DBCacheSize, 100) : 20000);
    // A limited cache also ungroups every column by setting its groupIndex to -1.
    if (limited)
        for (auto &c : view.state.columns)
            c.groupIndex = -1;
    showPanels();
    // Only a grid that is already bound is rebound; an unbound one waits for its tab.
    if (dxDBGrid1->records()->bound())
        rebindGrid();
}

void ListViewPanel::pauseGrid(bool on) {
    dxDBGrid1->records()->pause(on);
}

// Ignored before startup has completed or without a database; the Information tab also refreshes
// its panel.
void ListViewPanel::showListAsItIs() {
    if (!app_.db.DatabaseOpen || !view.StartUpComplete)
        return;
    view.rdballClick();
    if (view.state.tab == views::TabInformation)
        pnlInfo->UpdateInfoDisplay();
}

// The cache setting comes first, then the layout. The stored keys taken are those under dxDBGrid1
// and those at the top level, that is, without a '/'.
void ListViewPanel::FormShow() {
    SetLoadAllRecords();
    QSettings store;
    views::LayoutValues values;
    for (const QString &key : store.allKeys())
        if (key.startsWith("dxDBGrid1") || !key.contains('/'))
            values[key.toStdString()] = store.value(key).toString().toStdString();
    views::LoadGridLayout(values, view.state, app_.settings.LimitDBCache);
    dxDBGrid1->applyColumns(view.state.columns);
    // Columns are fitted to the width only when no dxDBGrid1 key was stored, that is, when there
    // are no saved widths.
    fitWidths_ = std::none_of(values.begin(), values.end(),
                              [](const auto &kept) { return kept.first.rfind("dxDBGrid1", 0) == 0; });
    applyGrouping();
    setAllowEditing(app_.settings.AllowEditing);
    fillGroups();
    // Without a database, startup completes here and nothing is bound.
    if (!app_.db.DatabaseOpen) {
        showPanels();
        view.StartUpComplete = true; // a database opened later is shown on its own tab change
        return;
    }
    databaseChanged();
    // The stored mode is shown by the change of tab that follows: the grid is bound once.
    bindDeferred_ = true;
    // While the flag is set, SetCurrentMode cannot bind the grid through rebindGrid; the tab
    // change that follows then binds it once.
    view.SetCurrentMode(app_.settings.CurrentMode);
    bindDeferred_ = false;
    view.tbcDatabaseChange(view.state.tab);
    view.StartUpComplete = true;
}

// Saving the mode only after startup has completed and with a database open keeps a half-started
// panel from overwriting it.
void ListViewPanel::FormClose() {
    // Without a database the stored mode of the last one is kept.
    if (view.StartUpComplete && app_.db.DatabaseOpen)
        app_.settings.CurrentMode = view.modeToStore();
    app_.settings.AllowEditing = view.state.allowEditing;
    // The grid's column widths and order are read into the state before that state is written out.
    dxDBGrid1->readColumns(view.state.columns);
    views::GridFlags flags;
    flags.showGroupPanel = app_.settings.ShowGroupPanel;
    QSettings store;
    for (const auto &[key, value] : views::SaveGridLayout(view.state, flags))
        store.setValue(QString::fromStdString(key), QString::fromStdString(value));
}

// Commands are reattached before any binding. With no database the grid is unbound and the count
// cleared; with one, the tab is refreshed only after startup, since FormShow binds it during
// startup.
void ListViewPanel::databaseChanged() {
    session.attachCommands();
    if (!app_.db.DatabaseOpen) {
        dxDBGrid1->records()->unbind();
        lblcount->clear();
        return;
    }
    if (view.StartUpComplete)
        view.tbcDatabaseChange(view.state.tab);
}

// Without a bracketed wrapper the work runs directly.
void ListViewPanel::inBracket(const std::function<void()> &work) {
    if (bracketed)
        bracketed(work);
    else
        work();
}

// The Category text of the current row, or an empty string when no row is current.
std::string ListViewPanel::currentGroup() const {
    const QModelIndex current = dxDBGrid1->currentIndex();
    return current.isValid() ? dxDBGrid1->records()->cellText(current.row(), "Category") : std::string();
}

void ListViewPanel::setAllowEditing(bool on) {
    view.state.allowEditing = on;
    dxDBGrid1->setAllowEditing(on);
}

// The group panel gets each grouped field's name and caption in grouping order. The model gets no
// grouping while the cache is limited.
void ListViewPanel::applyGrouping() {
    std::vector<std::pair<QString, QString>> grouped;
    for (const std::string &field : views::groupedFields(view.state))
        for (const auto &c : view.state.columns)
            if (c.field == field)
                grouped.emplace_back(QString::fromStdString(c.name), QString::fromStdString(c.caption));
    pnlGroupBy->setColumns(grouped);
    RecordModel *model = dxDBGrid1->records();
    model->setGrouping(app_.settings.LimitDBCache ? std::vector<std::string>()
                                                  : views::groupedFields(view.state));
    // A group row's text stands in the first column shown.
    const QHeaderView *header = dxDBGrid1->horizontalHeader();
    // Searches in visual order for the first column not hidden: with visual column 0 hidden and
    // visual 1 holding logical column 3, group text goes in column 3. With every column hidden,
    // the group text column is left as it was.
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual))) {
            model->setGroupTextColumn(header->logicalIndex(visual));
            break;
        }
}

// Rebinding also applies the grouping; without a bound grid the grouping is only applied.
void ListViewPanel::groupingChanged() {
    if (app_.db.DatabaseOpen && view.state.tab != views::TabInformation)
        rebindGrid();
    else
        applyGrouping();
}

// Clicks outside the known columns are ignored.
void ListViewPanel::headerClick(int column) {
    const auto &columns = dxDBGrid1->records()->columns();
    if (column >= 0 && column < static_cast<int>(columns.size()))
        sortBy(columns[column].name, false);
}

// A limited cache sorts only where dxDBGrid1ColumnClick allows it. Otherwise the menu and the
// header use different state rules. Any accepted sort rebinds with a new order, which scrolls to
// the top.
void ListViewPanel::sortBy(const std::string &column, bool menu) {
    if (app_.settings.LimitDBCache) {
        if (!views::dxDBGrid1ColumnClick(view.state, column)) {
            // A column without an index keeps the present order.
            const views::RecordOrder order = views::recordOrder(view.state, true);
            dxDBGrid1->showSortMark(order.field, order.descending);
            return;
        }
    } else if (menu) {
        views::sortingMenuClick(view.state, column);
    } else {
        views::headerClickInMemory(view.state, column);
    }
    rebindGrid(true);
}

void ListViewPanel::selectAllRows() {
    if (view.state.tab != views::TabInformation)
        dxDBGrid1->selectAll();
}

// Nothing is copied on the Information tab or without commands, and an empty result leaves the
// clipboard as it was.
void ListViewPanel::copySelection() {
    if (!commands || view.state.tab == views::TabInformation)
        return;
    const std::string text = commands->CopySelRecToClipboard(dxDBGrid1->selectedEntries());
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromStdString(text));
}

views::ListMenus ListViewPanel::menus() const {
    views::ListMenuInput in;
    in.tab = view.state.tab;
    // Without a database, the selection counts as no rows, whatever the grid still shows.
    in.selectedRows = app_.db.DatabaseOpen ? dxDBGrid1->selectedRowCount() : 0;
    in.userSending = app_.settings.UserSending;
    const QModelIndex current = dxDBGrid1->currentIndex();
    // The send-rights tick is read only from a bound grid's current row, where a text of "1" means
    // the user may send.
    if (current.isValid() && dxDBGrid1->records()->bound())
        in.currentSendRights = dxDBGrid1->records()->cellText(current.row(), "SendRights") == "1";
    in.allowEditing = view.state.allowEditing;
    in.limitDBCache = app_.settings.LimitDBCache;
    in.groupPanelShown = app_.settings.ShowGroupPanel && !app_.settings.LimitDBCache;
    // The Tagged column counts as shown only when it exists and is not hidden.
    const int tagged = dxDBGrid1->records()->columnOf("Tagged");
    in.taggedColumnShown = tagged >= 0 && !dxDBGrid1->isColumnHidden(tagged);
    return views::listMenus(in);
}

// Returns true for every name it recognises, even when it does nothing, and false only for unknown
// names.
bool ListViewPanel::runCommand(const QString &name) {
    // Sort items are always handled, but they sort only with a database open on a grid tab.
    for (const auto &[item, column] : kSortItems)
        if (name == item) {
            if (app_.db.DatabaseOpen && view.state.tab != views::TabInformation)
                sortBy(column, true);
            return true;
        }
    const auto &columns = dxDBGrid1->records()->columns();
    // Header commands act only when the column saved from the header menu is still in range.
    const bool headerColumn = headerColumn_ >= 0 && headerColumn_ < static_cast<int>(columns.size());
    if (name == "mkGroupingPanel") {
        if (view.state.tab != views::TabInformation && !app_.settings.LimitDBCache) {
            app_.settings.ShowGroupPanel = !app_.settings.ShowGroupPanel;
            showPanels();
        }
    } else if (name == "mkColumnSelector" || name == "hmColumnSelector") {
        dxDBGrid1->toggleColumnSelector();
    } else if (name == "hmRemoveColumn") {
        if (headerColumn)
            dxDBGrid1->setColumnHidden(headerColumn_, true);
    } else if (name == "hmBestFit") {
        if (headerColumn)
            dxDBGrid1->resizeColumnToContents(headerColumn_);
    } else if (name == "hmSortByField") {
        if (headerColumn)
            sortBy(columns[headerColumn_].name, false);
    } else if (name == "hmFirstRecord" || name == "hmLastRecord") {
        // Jumps to the first or last row, keeping the current column or using column 0 when there
        // is none.
        const int rows = dxDBGrid1->model()->rowCount();
        if (rows > 0) {
            const OverrideCursor cursor;
            const QModelIndex at = dxDBGrid1->model()->index(name == "hmFirstRecord" ? 0 : rows - 1,
                                                             std::max(0, dxDBGrid1->currentIndex().column()));
            dxDBGrid1->setCurrentIndex(at);
            dxDBGrid1->scrollTo(at);
        }
    } else if (name == "mkAllowEditingClick" || name == "rmAllowEditing") {
        if (view.state.tab != views::TabInformation)
            setAllowEditing(!view.state.allowEditing);
    } else {
        // The row commands.
        static const std::map<QString, QString> kAliases = {
            {"rmChangeCategory", "mkChangeCategoryClick"},
            {"rmResetBounceCount", "ResetBounceCount1Click"},
            {"rmUserCanSend", "Usercansendmessages1Click"},
            {"rmUserCannotSend", "Usercannotsendmessages1Click"},
            {"rmUpdateEmail", "mkUpdateEmailClick"},
            {"rmDelete", "mkDeleteClick"},
            {"rmAddToNever", "mkaddtoneverClick"}};
        // Names without an alias pass through unchanged: "rmTagged" stays "rmTagged" and is then
        // found among the batches.
        const QString command = kAliases.count(name) ? kAliases.at(name) : name;
        static const std::map<QString, views::BatchOperation> kBatches = {
            {"ResetBounceCount1Click", views::BatchResetBounces},
            {"Usercansendmessages1Click", views::BatchSendRightsOn},
            {"Usercannotsendmessages1Click", views::BatchSendRightsOff},
            {"rmTagged", views::BatchTagOn},
            {"rmUntagged", views::BatchTagOff}};
        const bool known = kBatches.count(command) || command == "mkChangeCategoryClick" ||
                           command == "mkUpdateEmailClick" || command == "mkDeleteClick" ||
                           command == "mkaddtoneverClick";
        if (!known)
            return false;
        // A known command without commands, or on the Information tab, counts as handled but does
        // nothing.
        if (!commands || view.state.tab == views::TabInformation)
            return true;
        // The selection is read before the bracket, so every command works on the same rows.
        const views::Selection rows = dxDBGrid1->selectedEntries();
        inBracket([&] {
            if (kBatches.count(command)) {
                commands->BatchProcess(kBatches.at(command), rows);
            } else if (command == "mkChangeCategoryClick") {
                selection->mkChangeCategoryClick(rows, currentGroup());
            } else if (command == "mkDeleteClick") {
                selection->mkDeleteClick(rows);
            } else if (command == "mkaddtoneverClick") {
                selection->mkaddtoneverClick(rows);
            } else if (const QModelIndex current = dxDBGrid1->currentIndex(); current.isValid()) {
                const std::string address = dxDBGrid1->records()->cellText(current.row(), "Item");
                if (app_.entries->PromptToModifyAddress(address, "", false))
                    view.rdballClick();
            }
        });
    }
    return true;
}

} // namespace orv::ui
