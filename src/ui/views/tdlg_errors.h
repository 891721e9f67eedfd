// The logs and errors viewer: the error list with its reprocessing, the removal lists, the send log
// and the process log, each page read when shown and written back when left.
#pragma once

#include "app/application.h"
#include "views/error_list.h"
#include "views/log_files.h"
#include "views/search_hits.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace orv::ui {

class Tdlgerrors : public QDialog {
    Q_OBJECT
public:
    // Needs the entry operations of the open list.
    Tdlgerrors(app::Application &app, QWidget *parent = nullptr);
    ~Tdlgerrors() override;

    enum Page { Errors = 0, Removals = 1, SendLog = 2, ProcessLog = 3 };

    void btnReprocessClick();
    void btnSelectAllClick();
    void btnClearClick();
    void btnClearAllClick();
    void btnSaveClick();
    void btnViewClick();

    // The save dialog; tests answer it.
    std::function<QString()> chooseFile;
    // This program's search hits, which a resend to "Contacts from Current Search" reads.
    views::SearchHits *searchHits = nullptr;

    QTabWidget *pages = nullptr;
    QListWidget *lbxerrors = nullptr, *lbxRemovals = nullptr;
    QComboBox *cmbRemovals = nullptr;
    QTableWidget *grdSendLog = nullptr;
    QPlainTextEdit *memlogFile = nullptr;
    QPushButton *btnView = nullptr, *btnSelectAll = nullptr, *btnReprocess = nullptr, *btnSave = nullptr,
                *btnClear = nullptr, *btnClearAll = nullptr, *btnClose = nullptr;

    views::ErrorList errors;
    views::RemovalLists removals;
    views::ProcessLog processLog;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int page);
    void hidePage(int page);
    void pageChanged(int page);
    void showLines(QListWidget *list, const std::vector<std::string> &lines, int select);
    void loadSendLog();
    std::vector<int> selectedRows(QListWidget *list) const;
    std::optional<std::int64_t> currentMailLogEntry() const;
    // The current mail-log record sent again through the send dialog.
    void resendCurrent();

    app::Application &app_;
    int shown_ = -1;
    bool removalsLoaded_ = false;
};

} // namespace orv::ui
