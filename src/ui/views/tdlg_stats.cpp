// The statistics window over the core's series and tables.
#include "ui/views/tdlg_stats.h"

#include "core/dates.h"
#include "views/activity_table.h"

#include "ui/core/file_dialogs.h"
#include "ui/core/help.h"
#include "ui/views/chart_files.h"
#include "ui/views/grid_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Returns an empty table with one column per caption, no row header, and no editing. Selection
// covers whole rows, and the last column stretches. Callers add the rows.
QTableWidget *makeGrid(const QStringList &captions, QWidget *parent) {
    auto *grid = new QTableWidget(0, static_cast<int>(captions.size()), parent);
    grid->setHorizontalHeaderLabels(captions);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QTableWidgetItem *cell(const QString &text) {
    return new QTableWidgetItem(text);
}

// The value is stored as a number in DisplayRole rather than as text; text() still returns its
// string form.
QTableWidgetItem *number(long long value) {
    auto *item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, QVariant::fromValue<qlonglong>(value));
    return item;
}

// Marks a group's heading row in the Group Activity grid.
constexpr int kHeadingRole = Qt::UserRole + 1;

// Each choice's text is shown with its points kept as item data, which chartPage reads as the
// points per page.
QComboBox *displayDaysBox(QWidget *parent) {
    auto *box = new QComboBox(parent);
    for (const auto &d : views::displayDaysChoices())
        box->addItem(d.text, d.points);
    box->setCurrentIndex(views::kDefaultDisplayDays);
    return box;
}
} // namespace

// pageChanged and currentChart compare the tab index with the page constants, so the order in
// which tabs are added decides which page each constant denotes.
TdlgStats::TdlgStats(app::Application &app, QWidget *parent) : QDialog(parent), app_(app) {
    setObjectName("dlgStats");
    setWindowTitle("Mailing List Statistics");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto *layout = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    pages->setTabPosition(QTabWidget::West);
    layout->addWidget(pages, 1);

    // The Activity grid is filled right away, while the other pages are drawn only when
    // pageChanged first reaches them.
    pages->addTab(buildActivity(), "Activity");
    chtActivity = makeChartView("Mailing List Activity", true, this);
    chtActivity->setObjectName("chtActivity");
    activityChart.attach(*chtActivity->chart());
    chkShowBounces = new QCheckBox("Show Bounces", this);
    chkShowBounces->setObjectName("chkShowBounces");
    chkShowBounces->setChecked(true);
    pages->addTab(chartPage(chtActivity, &cmbDisplayDays, chkShowBounces, activityChart), "Activity Graph");
    // Grouped by group: a heading row per group (its sum of subscribes) over its days, opened and
    // closed by activating the heading; the group column itself is hidden.
    grdGroups = makeGrid({"Date", "Group", "Subscribes"}, this);
    grdGroups->setObjectName("grdGroups");
    grdGroups->setColumnHidden(1, true);
    connect(grdGroups, &QTableWidget::cellActivated, this, [this](int row, int) { toggleGroup(row); });
    pages->addTab(grdGroups, "Group Activity");
    chtGroups = makeChartView("Group Subscription by Date", true, this);
    chtGroups->setObjectName("chtGroups");
    groupsChart.attach(*chtGroups->chart());
    cmbGroup = new QComboBox(this);
    cmbGroup->setObjectName("cmbGroup");
    // The all-groups entry is first and is selected, followed by the configured groups.
    cmbGroup->addItem(views::kAllGroups);
    for (const auto &g : app_.settings.Cats)
        cmbGroup->addItem(QString::fromStdString(g));
    cmbGroup->setCurrentIndex(0);
    pages->addTab(chartPage(chtGroups, &cmbGroupDisplayDays, cmbGroup, groupsChart), "Groups by Date");
    chtPie = makeChartView("Group Membership", true, this);
    chtPie->setObjectName("chtPie");
    pages->addTab(chtPie, "Group by Percentage");

    auto *buttons = new QVBoxLayout;
    btnExport = new QPushButton("Export...", this);
    btnExport->setObjectName("btnExport");
    btnExport->setToolTip("Exports the current graph or data");
    btnPrint = new QPushButton("Print...", this);
    btnPrint->setObjectName("btnPrint");
    btnPrint->setToolTip("Prints the current graph or data");
    QPushButton *btnHelp = helpButton(this, 11);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    for (QPushButton *b : {btnExport, btnPrint, btnHelp, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnExport, &QPushButton::clicked, this, &TdlgStats::btnExportClick);
    connect(btnPrint, &QPushButton::clicked, this, &TdlgStats::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(pages, &QTabWidget::currentChanged, this, &TdlgStats::pageChanged);
    connect(chkShowBounces, &QCheckBox::toggled, this, [this] { drawActivity(); });
    connect(cmbGroup, &QComboBox::currentIndexChanged, this, [this] { drawGroups(); });

    // A saved geometry is restored. Otherwise the height is the side tab bar's height plus 120,
    // but at least 480.
    QSettings placement;
    if (placement.contains("Statistics/Geometry"))
        restoreGeometry(placement.value("Statistics/Geometry").toByteArray());
    else // every tab of the side bar in sight
        resize(760, std::max(480, pages->tabBar()->sizeHint().height() + 120));
    // The first tab was added before currentChanged was connected, so this call sets up page 0,
    // including the Print button's visibility.
    pageChanged(0);
}

// The geometry saved here is what the constructor restores the next time.
TdlgStats::~TdlgStats() {
    QSettings().setValue("Statistics/Geometry", saveGeometry());
}

QWidget *TdlgStats::buildActivity() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    grdActivity = makeGrid({"Date", "Subscribes", "Unsubscribes", "Bounces", "Notes"}, page);
    grdActivity->setObjectName("grdActivity");
    // The counts and notes are edited in place; the date is the row's key.
    grdActivity->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // Single cells are selected so one count or note can be edited; fillActivity makes the date
    // column read-only.
    grdActivity->setSelectionBehavior(QAbstractItemView::SelectItems);
    lblActivityTotals = new QLabel(page);
    lblActivityTotals->setObjectName("lblActivityTotals");
    btnInsertDay = new QPushButton("Insert Day...", page);
    btnInsertDay->setObjectName("btnInsertDay");
    layout->addWidget(grdActivity, 1);
    auto *foot = new QHBoxLayout;
    foot->addWidget(lblActivityTotals, 1);
    foot->addWidget(btnInsertDay);
    layout->addLayout(foot);
    fillActivity();
    connect(grdActivity, &QTableWidget::itemChanged, this, &TdlgStats::activityEdited);
    connect(btnInsertDay, &QPushButton::clicked, this, &TdlgStats::btnInsertDayClick);
    return page;
}

// Blocking signals keeps the setItem calls from firing itemChanged. Otherwise activityEdited would
// run for each cell and refill the grid from inside the refill.
void TdlgStats::fillActivity() {
    const QSignalBlocker block(grdActivity);
    // rows_ is what activityEdited uses to map a row to its date, and what drawActivity charts.
    rows_ = app_.stats.dailyRows();
    grdActivity->setRowCount(static_cast<int>(rows_.size()));
    long long sums[3] = {};
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto &d = rows_[r];
        QTableWidgetItem *date = cell(QString::fromStdString(d.Date));
        date->setFlags(date->flags() & ~Qt::ItemIsEditable);
        grdActivity->setItem(r, 0, date);
        grdActivity->setItem(r, 1, number(d.Subscribes));
        grdActivity->setItem(r, 2, number(d.Unsubscribes));
        grdActivity->setItem(r, 3, number(d.Bounces));
        grdActivity->setItem(r, 4, cell(QString::fromStdString(d.Notes)));
        sums[0] += d.Subscribes, sums[1] += d.Unsubscribes, sums[2] += d.Bounces;
    }
    // The columns' sums, as the grid's footer showed them.
    lblActivityTotals->setText(
        QString("Subscribes: %1    Unsubscribes: %2    Bounces: %3").arg(sums[0]).arg(sums[1]).arg(sums[2]));
    drawn_[ActivityGraph] = false; // the graph is drawn again from the rows as they are now
}

// Column 0 (the date) and rows outside rows_ are ignored. kFields turns the column into the stored
// field name; for example, column 3 becomes "Bounces". A refusal is shown as its message, and a
// thrown error is reported rather than propagated.
void TdlgStats::activityEdited(QTableWidgetItem *item) {
    static const char *const kFields[] = {"Date", "Subscribes", "Unsubscribes", "Bounces", "Notes"};
    const int row = item->row(), column = item->column();
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 1 || column > 4)
        return;
    try {
        if (auto refused =
                views::setActivityCell(app_.db, rows_[row].Date, kFields[column], item->text().toStdString()))
            app_.op.inform(*refused);
    } catch (const std::exception &e) {
        app_.op.inform(std::string("An error was encountered updating your database: ") + e.what());
    }
    // The refill resets drawn_[ActivityGraph], so the graph is redrawn from the new rows the next
    // time its tab is opened.
    fillActivity(); // a refused value goes back to the stored one
    // The refill rebuilds every item, so the edited cell is made current again.
    grdActivity->setCurrentCell(row, column);
}

void TdlgStats::btnInsertDayClick() {
    // Today's date is offered as the default, and a cancelled input box returns with nothing
    // changed.
    const auto today = core::dateText(core::today(app_.clock));
    auto date = app_.op.inputBox("Insert Day", "Date of the new day (YYYY-MM-DD):", today);
    if (!date)
        return;
    try {
        if (auto refused = views::insertActivityDay(app_.db, *date)) {
            app_.op.inform(*refused);
            return;
        }
    } catch (const std::exception &e) {
        app_.op.inform(std::string("An error was encountered updating your database: ") + e.what());
        return;
    }
    fillActivity();
    // After the refill, the Subscribes cell of the row whose date text equals the input becomes
    // current. If no row matches, nothing is selected; if several match, the last one wins.
    for (int r = 0; r < grdActivity->rowCount(); ++r)
        if (grdActivity->item(r, 0)->text().toStdString() == *date)
            grdActivity->setCurrentCell(r, 1);
}

// The new days box is written through days into the member it points to. Its object name depends
// on chart being chtActivity, which must already be assigned before this call. The lambdas hold
// line by reference, and activityChart and groupsChart are members, so they live as long as the
// dialog.
QWidget *TdlgStats::chartPage(QChartView *chart, QComboBox **days, QWidget *extra, LineChart &line) {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(chart, 1);
    auto *controls = new QHBoxLayout;
    *days = displayDaysBox(page);
    (*days)->setObjectName(chart == chtActivity ? "cmbDisplayDays" : "cmbGroupDisplayDays");
    auto *left = new QPushButton("<", page);
    left->setToolTip("Scroll the graph left");
    left->setObjectName(chart->objectName() + "Left");
    auto *right = new QPushButton(">", page);
    right->setToolTip("Scroll the graph right");
    right->setObjectName(chart->objectName() + "Right");
    controls->addWidget(*days);
    controls->addWidget(extra);
    controls->addStretch();
    controls->addWidget(left);
    controls->addWidget(right);
    layout->addLayout(controls);
    QComboBox *box = *days;
    connect(box, &QComboBox::currentIndexChanged, this,
            [box, &line] { line.setPointsPerPage(box->currentData().toInt()); });
    // Each click scrolls by 10 in the given direction: minus for left, plus for right.
    connect(left, &QPushButton::clicked, this, [&line] { line.scroll(-10); });
    connect(right, &QPushButton::clicked, this, [&line] { line.scroll(10); });
    // displayDaysBox set the index before the connection existed, so the starting points per page
    // is applied here once.
    line.setPointsPerPage(box->currentData().toInt());
    return page;
}

void TdlgStats::pageChanged(int page) {
    // Print is shown only on the three chart pages, matching the pages currentChart returns a
    // chart for.
    btnPrint->setVisible(page == ActivityGraph || page == GroupsByDate || page == GroupPie);
    if (page < 0 || page > 4 || drawn_[page])
        return;
    // The flag is set before drawing, so each page is drawn once until fillActivity clears the
    // graph's flag.
    drawn_[page] = true;
    if (page == ActivityGraph) {
        drawActivity();
    } else if (page == GroupActivity) {
        fillGroups();
    } else if (page == GroupsByDate) {
        drawGroups();
    } else if (page == GroupPie) {
        drawPie();
    }
}

// The row count is computed first as one heading per group plus its days. For example, two groups
// with 3 and 1 days give 2 + 4 = 6 rows.
void TdlgStats::fillGroups() {
    const auto groups = views::groupedActivity(views::groupActivity(app_.db));
    int rows = 0;
    for (const auto &g : groups)
        rows += 1 + static_cast<int>(g.days.size());
    grdGroups->setRowCount(rows);
    int r = 0;
    for (const auto &g : groups) {
        // The group's heading row: its name over its days, with their sum; open at first.
        const QString name = QString::fromStdString(g.group);
        QTableWidgetItem *heading = cell("Group: " + name);
        // kHeadingRole marks heading rows; toggleGroup uses it to ignore other rows and to find
        // where a group's days end.
        heading->setData(kHeadingRole, true);
        heading->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        QTableWidgetItem *sum = number(g.subscribes);
        for (QTableWidgetItem *item : {heading, sum}) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        grdGroups->setItem(r, 0, heading);
        // The group name goes into the hidden column, so it is kept in the grid but not shown.
        grdGroups->setItem(r, 1, cell(name));
        grdGroups->setItem(r, 2, sum);
        ++r;
        for (const auto &d : g.days) {
            grdGroups->setItem(r, 0, cell(QString::fromStdString(d.date)));
            grdGroups->setItem(r, 1, cell(QString::fromStdString(d.group)));
            grdGroups->setItem(r, 2, number(d.subscribes));
            ++r;
        }
    }
    grdGroups->setWordWrap(false);
    grdGroups->resizeColumnToContents(0); // the headings in one line
}

// Activating a row that is not a heading does nothing. A group opens when the row under its
// heading is hidden, and closes otherwise. For example, with a heading at row 0, days at rows 1–3
// and the next heading at row 4, activating row 0 while rows 1–3 are visible hides rows 1–3 and
// stops at row 4.
void TdlgStats::toggleGroup(int row) {
    QTableWidgetItem *heading = grdGroups->item(row, 0);
    if (!heading || !heading->data(kHeadingRole).toBool())
        return;
    const bool open = row + 1 < grdGroups->rowCount() && grdGroups->isRowHidden(row + 1);
    heading->setIcon(style()->standardIcon(open ? QStyle::SP_ArrowDown : QStyle::SP_ArrowRight));
    for (int r = row + 1; r < grdGroups->rowCount(); ++r) {
        const QTableWidgetItem *item = grdGroups->item(r, 0);
        if (item && item->data(kHeadingRole).toBool())
            break;
        grdGroups->setRowHidden(r, !open);
    }
}

void TdlgStats::drawActivity() {
    // The graph is drawn from rows_ as last read by fillActivity, so grid edits appear in it.
    activityChart.show(views::activitySeries(rows_, chkShowBounces->isChecked()));
}

void TdlgStats::drawGroups() {
    // The series is for the group chosen in cmbGroup, shown by its text, including the all-groups
    // entry.
    groupsChart.show(
        views::groupSeries(app_.db, app_.settings.Cats, cmbGroup->currentText().toStdString(), app_.op));
}

void TdlgStats::drawPie() {
    showPie(*chtPie->chart(), views::membershipSlices(app_.db, app_.settings.Cats));
}

// A null result means a grid page; btnExportClick then saves a grid, and btnPrintClick does
// nothing.
QChartView *TdlgStats::currentChart() const {
    switch (pages->currentIndex()) {
    case ActivityGraph:
        return chtActivity;
    case GroupsByDate:
        return chtGroups;
    case GroupPie:
        return chtPie;
    default:
        return nullptr;
    }
}

// When the chooseFile hook is set, it replaces the save dialog. Charts are saved as pictures.
// Grids are saved from grdActivity on the Activity page and from grdGroups otherwise.
void TdlgStats::btnExportClick() {
    auto ask = [this](const QString &filter, const QString &name) {
        if (chooseFile)
            return chooseFile(filter, name);
        return QFileDialog::getSaveFileName(this, "Export", inFileDialogFolder(name), filter);
    };
    if (QChartView *chart = currentChart()) {
        const QString name = ask("Bitmap (*.bmp);;PNG Picture (*.png);;SVG Drawing (*.svg)", "Graph.bmp");
        if (!name.isEmpty())
            saveChartToFile(*chart, app_.op, name);
        return;
    }
    QString name =
        ask("Microsoft Excel Worksheet (*.xlsx);;HTML File (*.htm);;HTML File (*.html)", "Activity.xlsx");
    if (name.isEmpty())
        return;
    // A name without a suffix gets ".xlsx". For example, "report" becomes "report.xlsx" and is
    // written as a worksheet, while "report.htm" passes false.
    if (QFileInfo(name).suffix().isEmpty())
        name += ".xlsx";
    const bool worksheet = QFileInfo(name).suffix().compare("xlsx", Qt::CaseInsensitive) == 0;
    SaveGridToFile(worksheet, pages->currentIndex() == Activity ? *grdActivity : *grdGroups, app_.op, name);
}

void TdlgStats::btnPrintClick() {
    QChartView *chart = currentChart();
    if (!chart)
        return;
    QPrinter printer;
    // When the choosePrinter hook is set, it replaces the print dialog; a false result or a
    // cancelled dialog prints nothing.
    if (choosePrinter ? !choosePrinter(printer) : QPrintDialog(&printer, this).exec() != QDialog::Accepted)
        return;
    QPainter painter;
    // If the painter cannot start on the printer, the method returns silently.
    if (!painter.begin(&printer))
        return;
    // A printer that makes its own copies gets the chart once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    // Each copy after the first starts a new page. For example, a printer without its own copy
    // support and with copyCount 3 gets the chart rendered three times on three pages.
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            printer.newPage();
        chart->render(&painter);
    }
    painter.end();
}

} // namespace orv::ui
