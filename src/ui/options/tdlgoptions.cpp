// The options dialog's life: the form into and out of its controls, the enabling rules, the list
// editors, the choosers and the settings dialogs, OK, Cancel and Help.
#include "ui/options/tdlgoptions.h"

#include "app/application.h"
#include "core/address.h"
#include "core/settings_keys.h"
#include "options/list_editing.h"
#include "options/settings_refresh.h"
#include "outgoing/mail/mail_send.h"
#include "store/folder_paths.h"
#include "store/mail_store.h"
#include "ui/core/help.h"
#include "ui/incoming/tdlg_get_ol_folder.h"
#include "ui/options/dialog_parts.h"
#include "ui/options/tdlg_advanced_settings.h"
#include "ui/options/tdlg_edit_entries.h"
#include "ui/options/tdlg_smtp_server_settings.h"
#include "ui/options/tdlg_smtp_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
using options::EditedList;

// How a control holds its setting.
enum class Bind { Check, CheckInverted, Spin, Edit, Combo, Radio };
// One row of the table shared by loadControls and collect. It names a child control, the key in
// form_.values it mirrors, and how to convert between them.
struct Binding {
    const char *control, *key;
    Bind kind;
    const char *value = ""; // a radio button: the value it stands for
};
// Several radio rows share one key. loadControls checks the row whose value matches the stored
// text, and collect writes the value of whichever row is checked. For example, WrongCategory "1"
// checks rdbWrongCategoryDoChange.
const Binding kBindings[] = {
    {"rdbWrongCategoryIsError", "WrongCategory", Bind::Radio, "0"},
    {"rdbWrongCategoryDoChange", "WrongCategory", Bind::Radio, "1"},
    {"rdbWrongCategoryConfirmAdd", "WrongCategory", Bind::Radio, "2"},
    {"edtAlternativeCategory", "AlternativeCategory", Bind::Combo},
    {"edtdefaultcategory", "defaultcategory", Bind::Combo},
    {"chkCanJoinMultiple", "MultipleCategorySupport", Bind::Check},
    {"edtmaillistfolder", "MailingListFolder", Bind::Edit},
    {"chkautoscan_startup", "AutoScanStartUp", Bind::Check},
    {"chkautoscan_timed", "AutoScanDelayed", Bind::Check},
    {"spnAutoScanDelay", "AutoScanDelayedTime", Bind::Spin},
    {"rdbMarkAsRead", "AfterProcess", Bind::Radio, "MarkRead"},
    {"rdbDelete", "AfterProcess", Bind::Radio, "Delete"},
    {"rdbMoveProcessed", "AfterProcess", Bind::Radio, "Move"},
    {"edtMoveProcessed", "MoveFolder", Bind::Edit},
    {"chkProcessWebForms", "ProcessWebForms", Bind::Check},
    {"edtWebFormSubject", "WebFormSubject", Bind::Edit},
    {"chkSubAck", "SubAcknowledgement", Bind::Check},
    {"edtSubAckSubject", "AckSubject", Bind::Edit},
    {"chkUnsuback", "UnsubAcknowledgement", Bind::Check},
    {"edtUnsubAckSubject", "UnAckSubject", Bind::Edit},
    {"chkDontAckManualEntries", "AckManualEntries", Bind::CheckInverted},
    {"defaulttoaddress", "DefaultToAddress", Bind::Edit},
    {"chkSendLog", "SendLog", Bind::Check},
    {"chkUserSending", "UserSending", Bind::Check},
    {"edtUserSendingFolder", "UserSendingFolder", Bind::Edit},
    {"rdbForwardAll", "ForwardAll", Bind::Radio, "true"},
    {"rdbForwardSubject", "ForwardAll", Bind::Radio, "False"},
    {"rdbMLInSubject", "ForwardToWhom", Bind::Radio, "Subject"},
    {"rdbMLInEmail", "ForwardToWhom", Bind::Radio, "Email"},
    {"rdbMLSenderGroup", "ForwardToWhom", Bind::Radio, "Sender"},
    {"rdbMLAll", "ForwardToWhom", Bind::Radio, "All"},
    {"chkCheckUser", "CheckUser", Bind::Check},
    {"chkMustBelongToGroup", "MustBelongToGroup", Bind::Check},
    {"chkDefaultNoUserSend", "DefaultNoUserSend", Bind::Check},
    {"chkSigOnForward", "SigOnForward", Bind::Check},
    {"chkExcept", "Except", Bind::Check},
    {"chkAddUnsubscribers", "AddUnsubscribers", Bind::Check},
    {"edtAddAddress", "AddAddress", Bind::Edit},
    {"edtRemoveAddress", "RemoveAddress", Bind::Edit},
    {"chkfailedmail", "FailedMail", Bind::Check},
    {"chkDeleteDeliveryWarnings", "DeleteDeliveryWarnings", Bind::Check},
    {"chkRemoveOutofOffice", "RemoveOutofOffice", Bind::Check},
    {"chkGuessSalutation", "GuessSalutation", Bind::Check},
    {"chkallowfromaddressasentry", "allowfromaddressasentry", Bind::Check},
    {"chkUpdateFieldsofOldEntry", "UpdateFieldsofOldEntry", Bind::Check},
    {"chkStrictChangeDetection", "StrictChangeDetection", Bind::Check},
    {"chkLimitDBCache", "LimitDBCache", Bind::Check},
    {"spncachesize", "DBCacheSize", Bind::Spin},
    {"chkMaintainLog", "MaintainLog", Bind::Check},
    {"edtBackUpFile", "BackUpFilename", Bind::Edit},
    {"chknewBUfilename", "newbackupfilename", Bind::Check},
    {"chkBUOnEXit", "BackUpOnExit", Bind::Check},
};

// The list boxes with their files and editing rules.
struct ListBox {
    // control is the QListWidget showing the list, file is its key in form_.lists, editButton
    // opens the editor, and list selects the edit rules and the follow-up in EditEntries.
    const char *control, *file, *editButton;
    EditedList list;
};
// The list boxes are read only from form_.lists. collect never reads them back, so EditEntries
// must write each edit into form_.lists itself.
const ListBox kListBoxes[] = {
    {"lbxcategories", "Cats.txt", "edtcategories", EditedList::Groups},
    {"lbxexceptions", "Except.txt", "btninvalidentries", EditedList::Exceptions},
    {"lbxneversubscribe", "Never.txt", "btnneverjoin", EditedList::Blocked},
    {"lbxAddStrings", "Addstr.txt", "btnsubsynonyms", EditedList::SubscribeWords},
    {"lbxRemovalStrings", "Remstr.txt", "btnunsubsynonyms", EditedList::UnsubscribeWords},
    {"lbxModifyStrings", "Modifystr.txt", "BitBtn6", EditedList::ChangeWords},
    {"lbxfailure", "Failed.txt", "btndeliveryfailure", EditedList::FailurePhrases},
};

// The plain-text boxes with their files.
struct Memo {
    // Memos are stored as lists of lines under the file key. loadControls joins them with '\n' and
    // collect splits them again with linesOf.
    const char *control, *file;
};
const Memo kMemos[] = {{"memSubAck", "SubAck.txt"},
                       {"memUnsubAck", "UnSubAck.txt"},
                       {"memOwnSignature", "Signature.txt"},
                       {"memFWDSignature", "FwdSignature.txt"}};

// The page shown when the dialog last closed (the Groups page the first time).
int lastPage = options::PageGroups;

// Converts element by element and keeps the order, so row r of a list widget is item r of the
// vector.
QStringList qList(const std::vector<std::string> &items) {
    QStringList out;
    for (const std::string &i : items)
        out << QString::fromStdString(i);
    return out;
}

// Unlike Tdlgeditentries::lines, empty text gives an empty vector, so a cleared memo stores no
// lines rather than one blank line. A trailing newline still adds a final empty entry.
std::vector<std::string> linesOf(const QString &text) {
    std::vector<std::string> out;
    if (text.isEmpty())
        return out;
    for (const QString &line : text.split('\n'))
        out.push_back(line.toStdString());
    return out;
}

// Compares after ASCII upper-casing, so a stored "false" still matches the "False" that the
// rdbForwardSubject row stands for.
bool sameValue(const std::string &a, const std::string &b) {
    return core::upperAscii(a) == core::upperAscii(b);
}
} // namespace

// findChild searches the whole widget tree by object name and returns nullptr when nothing
// matches. Apart from applyEnabling, every caller dereferences the result, so every name used must
// exist in the pages built by buildPages.
template <class T> T *Tdlgoptions::control(const char *name) const {
    return findChild<T *>(name);
}

// buildPages must run before the connection loops below, because they find their controls by
// object name.
Tdlgoptions::Tdlgoptions(app::Application &app, QWidget *parent) : QDialog(parent), app_(app) {
    setObjectName("Tdlgoptions");
    setWindowTitle("Options");
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    pages->setTabPosition(QTabWidget::West);
    layout->addWidget(pages);
    buildPages();
    auto *buttons = new QDialogButtonBox(this);
    BitBtn1 = buttons->addButton(QDialogButtonBox::Ok);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = buttons->addButton(QDialogButtonBox::Cancel);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = buttons->addButton("Help", QDialogButtonBox::HelpRole);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setShortcut(Qt::Key_F1);
    layout->addWidget(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // lastPage is shared by every Tdlgoptions. Whether the dialog closes with OK or Cancel, the
    // tab shown is kept and FormShow reopens on it.
    connect(this, &QDialog::finished, this, [this] { lastPage = pages->currentIndex(); });

    // Every change of a control re-applies the enabling rules.
    for (const Binding &b : kBindings) {
        // Only check boxes and radio buttons among the bindings re-run the enabling rules.
        // Changing a spin, an edit or a combo does not.
        QWidget *w = control<QWidget>(b.control);
        if (auto *c = qobject_cast<QCheckBox *>(w))
            connect(c, &QCheckBox::toggled, this, [this] { applyEnabling(); });
        else if (auto *r = qobject_cast<QRadioButton *>(w))
            connect(r, &QRadioButton::toggled, this, [this] { applyEnabling(); });
    }
    // These three controls are not in kBindings because loadControls and collect convert them by
    // hand, so they are connected separately.
    for (const char *name : {"rdbsingleemail", "rdbmultiemail", "chkbouncemax"})
        connect(control<QAbstractButton>(name), &QAbstractButton::toggled, this, [this] { applyEnabling(); });
    for (const ListBox &l : kListBoxes) {
        // The name is copied into a QString captured by value, so the lambda owns its own copy of
        // the list box name.
        const QString box = l.control;
        connect(control<QPushButton>(l.editButton), &QPushButton::clicked, this,
                [this, box] { EditEntries(box); });
    }
    // A small helper for the many plain buttons. Each name must belong to an existing QPushButton,
    // or connect receives a null sender.
    auto onClick = [this](const char *name, std::function<void()> act) {
        connect(control<QPushButton>(name), &QPushButton::clicked, this, std::move(act));
    };
    onClick("btnmaillistfolder", [this] { btnmaillistfolderClick(); });
    onClick("btnUserSendingFolder", [this] { btnUserSendingFolderClick(); });
    onClick("btnMoveProcessed", [this] { btnMoveProcessedClick(); });
    // Row 0 edits EmailMethod and row 1 edits AltSendMethod; the same numbering is used in
    // selectSendMethod and sendMethodSettings.
    onClick("BitBtn4", [this] { selectSendMethod(0); });
    onClick("BitBtn10", [this] { selectSendMethod(1); });
    onClick("btnSMTPSettings", [this] { sendMethodSettings(0); });
    onClick("btnSMTPSettings2", [this] { sendMethodSettings(1); });
    onClick("btnAdvanced", [this] { btnAdvancedClick(); });
    onClick("btnEmailSoftware", [this] { btnEmailSoftwareClick(); });
    onClick("btnPasteSig", [this] { pasteInto("memOwnSignature"); });
    onClick("btnPasteFWDSig", [this] { pasteInto("memFWDSignature"); });
    onClick("btnLoadSig", [this] { loadInto("memOwnSignature"); });
    onClick("btnLoadFWDSig", [this] { loadInto("memFWDSignature"); });
    // chooseBackUpFile returns an empty string on Cancel, so Cancel leaves the current file name
    // as it was.
    onClick("BitBtn5", [this] {
        QLineEdit *file = control<QLineEdit>("edtBackUpFile");
        const QString chosen = chooseBackUpFile(file->text());
        if (!chosen.isEmpty())
            file->setText(chosen);
    });
    // editingFinished fires on Enter or when focus leaves the box, so the address check runs after
    // the user finishes typing, not on each key.
    connect(control<QLineEdit>("defaulttoaddress"), &QLineEdit::editingFinished, this,
            [this] { defaulttoaddressExit(); });

    // An empty path from the chooser is turned into std::nullopt, and each folder button changes
    // its field only when a value comes back.
    chooseFolder = [this](const std::string &prompt) -> std::optional<std::string> {
        // the mail store's folder tree, read off the window's thread
        std::string path = GetOutlookFolder(app_.settings, app_.op, app_.progress, prompt, "", this);
        return path.empty() ? std::nullopt : std::optional(path);
    };
    chooseSignatureFile = [this] {
        return QFileDialog::getOpenFileName(
            this, "Load", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            "Text Files (*.txt)");
    };
    // A save dialog with "csv" as its default suffix, so a typed "backup" comes back as
    // "backup.csv". It returns the first selected file, or an empty string when cancelled.
    chooseBackUpFile = [this](const QString &start) {
        QFileDialog dialog(this, "Back Up File", start, "Comma Seperated Value (*.csv);;Text File (*.txt)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("csv");
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
}

Tdlgoptions::~Tdlgoptions() = default;

// Must run before exec(), as Options1Click does. A failed refresh only shows a warning, and the
// form is then read from whatever settings are loaded.
void Tdlgoptions::FormShow() {
    if (!options::refreshSettings(app_))
        app_.op.messageBox(core::BoxKind::Warning, core::Buttons::Ok,
                           "Error encountered loading user settings from your settings file!");
    form_ = options::readOptions(app_.settings);
    // A negative EmailMethod means no sending method has been chosen. OK sets both the main and
    // the alternative method to "0"; Cancel leaves them negative.
    if (form_.number("EmailMethod") < 0 &&
        app_.op.messageBox(
            core::BoxKind::Information, core::Buttons::OkCancel,
            "Your preferred e-mail sending method has not been specified.  The default, the mail "
            "submission program, will be used.  You can change this now under the 'Sending' tab if "
            "you prefer.") == core::Answer::Ok) {
        form_.values["EmailMethod"] = "0";
        form_.values["AltSendMethod"] = "0";
    }
    options::showRetrieveMethod(form_, app_.settings.RetrieveMethod);
    loadControls();
    pages->setCurrentIndex(lastPage);
}

// loading_ blocks applyEnabling while many toggled signals fire, because it would otherwise run
// collect and overwrite form_ with half-loaded controls. It then runs once at the end.
void Tdlgoptions::loadControls() {
    loading_ = true;
    // The category combos are refilled first, so the Combo bindings below can set their text
    // against the current group list.
    UpdateCategoryListBoxes();
    for (const Binding &b : kBindings) {
        const std::string &value = form_.value(b.key);
        switch (b.kind) {
        case Bind::Check:
        case Bind::CheckInverted:
            // For CheckInverted the box shows the opposite of the setting. AckManualEntries "true"
            // leaves chkDontAckManualEntries unchecked.
            control<QCheckBox>(b.control)->setChecked(core::readBoolText(value, false) !=
                                                      (b.kind == Bind::CheckInverted));
            break;
        case Bind::Spin:
            control<QSpinBox>(b.control)->setValue(form_.number(b.key));
            break;
        case Bind::Edit:
            control<QLineEdit>(b.control)->setText(QString::fromStdString(value));
            break;
        case Bind::Combo:
            control<QComboBox>(b.control)->setCurrentText(QString::fromStdString(value));
            break;
        // Only the matching radio is checked. If no row of a key matches the stored text, this
        // loop checks none of them and the group keeps its previous state.
        case Bind::Radio:
            if (sameValue(value, b.value))
                control<QRadioButton>(b.control)->setChecked(true);
            break;
        }
    }
    // A count of 1 selects the single-message radio. Any other count selects the multi radio and
    // puts the count in the spin; for example 50 shows multi with 50.
    const int perEmail = form_.number("MessageRecipientCount");
    control<QRadioButton>(perEmail == 1 ? "rdbsingleemail" : "rdbmultiemail")->setChecked(true);
    if (perEmail != 1)
        control<QSpinBox>("spnmaxsendcount")->setValue(perEmail);
    // A BounceMax above 0 ticks the box and shows its value. Otherwise the box is cleared and the
    // spin shows 10 as a starting value for when the user ticks it.
    const int bounceMax = form_.number("BounceMax");
    control<QCheckBox>("chkbouncemax")->setChecked(bounceMax > 0);
    control<QSpinBox>("spnbouncemax")->setValue(bounceMax > 0 ? bounceMax : 10);
    for (const ListBox &l : kListBoxes) {
        auto *box = control<QListWidget>(l.control);
        box->clear();
        box->addItems(qList(form_.lists[l.file]));
    }
    for (const Memo &m : kMemos)
        control<QPlainTextEdit>(m.control)->setPlainText(qList(form_.lists[m.file]).join('\n'));
    auto *grid = control<QTableWidget>("grdForms");
    const auto &tags = form_.lists["WebForms.ddt"];
    // Row r of column 1 shows tag r. Rows past the end of the tag list are blanked, and tags
    // beyond rowCount are not shown. Every row must already have an item in column 1.
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->item(r, 1)->setText(r < static_cast<int>(tags.size()) ? QString::fromStdString(tags[r])
                                                                    : QString());
    loading_ = false;
    applyEnabling();
}

// The reverse of loadControls for the bound controls, the two special counts, the memos and the
// form grid. List boxes are skipped because EditEntries keeps form_.lists current itself.
void Tdlgoptions::collect() {
    for (const Binding &b : kBindings) {
        std::string &value = form_.values[b.key];
        switch (b.kind) {
        case Bind::Check:
        case Bind::CheckInverted:
            value =
                core::boolText(control<QCheckBox>(b.control)->isChecked() != (b.kind == Bind::CheckInverted));
            break;
        case Bind::Spin:
            value = std::to_string(control<QSpinBox>(b.control)->value());
            break;
        case Bind::Edit:
            value = control<QLineEdit>(b.control)->text().toStdString();
            break;
        case Bind::Combo:
            value = control<QComboBox>(b.control)->currentText().trimmed().toStdString();
            break;
        case Bind::Radio:
            // An unchecked radio writes nothing, so the key keeps the value of whichever row of
            // its group is checked, or its old value if none is.
            if (control<QRadioButton>(b.control)->isChecked())
                value = b.value;
            break;
        }
    }
    // The spin counts only when the multi radio is chosen. Single always stores "1", whatever the
    // spin shows.
    form_.values["MessageRecipientCount"] =
        control<QRadioButton>("rdbsingleemail")->isChecked()
            ? "1"
            : std::to_string(control<QSpinBox>("spnmaxsendcount")->value());
    // Unticked stores "0", which loadControls reads back as an unticked box with 10 in the spin.
    form_.values["BounceMax"] = control<QCheckBox>("chkbouncemax")->isChecked()
                                    ? std::to_string(control<QSpinBox>("spnbouncemax")->value())
                                    : "0";
    for (const Memo &m : kMemos)
        form_.lists[m.file] = linesOf(control<QPlainTextEdit>(m.control)->toPlainText());
    auto *grid = control<QTableWidget>("grdForms");
    std::vector<std::string> tags;
    // Every row is stored, blanks included, so the saved tag list always has rowCount entries and
    // row r lines up with tag r.
    for (int r = 0; r < grid->rowCount(); ++r)
        tags.push_back(grid->item(r, 1)->text().toStdString());
    form_.lists["WebForms.ddt"] = tags;
}

// Runs collect first, so every call also refreshes form_ from the controls. It returns at once
// while loading_ is set.
void Tdlgoptions::applyEnabling() {
    if (loading_)
        return;
    collect();
    // The separate-message choice decides the spin, whatever number it shows.
    options::OptionsForm shown = form_;
    // With multi chosen and the spin showing 1, collect stores "1", and enabledControls would read
    // that as single. The copy uses "2" so the rules follow the radio; form_ keeps "1".
    if (control<QRadioButton>("rdbmultiemail")->isChecked() && shown.number("MessageRecipientCount") == 1)
        shown.values["MessageRecipientCount"] = "2";
    // Any positive value marks the limit as on, so a ticked box counts as on whatever the spin
    // holds.
    if (control<QCheckBox>("chkbouncemax")->isChecked())
        shown.values["BounceMax"] = "1";
    // Names that enabledControls lists but that no child control carries are skipped, since this
    // lookup is checked for null.
    for (const auto &[name, enabled] : options::enabledControls(shown, app_.settings.RetrieveMethod))
        if (QWidget *w = control<QWidget>(name.c_str()))
            w->setEnabled(enabled);
    UpdateSendMethodDisplay();
}

// Each combo keeps the text it showed before the refill. If that text is no longer a group,
// setCurrentText leaves it as Qt handles an unmatched name for that combo.
void Tdlgoptions::UpdateCategoryListBoxes() {
    const QStringList groups = qList(form_.lists["Cats.txt"]);
    for (const char *name : {"edtAlternativeCategory", "edtdefaultcategory"}) {
        auto *combo = control<QComboBox>(name);
        const QString text = combo->currentText();
        combo->clear();
        combo->addItems(groups);
        combo->setCurrentText(text);
    }
}

void Tdlgoptions::UpdateSendMethodDisplay() {
    control<QLineEdit>("edtSendMethod")
        ->setText(QString::fromStdString(options::SendMethodAsString(form_.number("EmailMethod"))));
    control<QLineEdit>("edtAltSendMethod")
        ->setText(QString::fromStdString(options::SendMethodAsString(form_.number("AltSendMethod"))));
}

// Returns false for an unknown list box name or when the editor is cancelled; in both cases
// nothing changes. Otherwise the edited list replaces form_.lists in place, the box is refilled,
// and the follow-up for that list type runs.
bool Tdlgoptions::EditEntries(const QString &listBox) {
    const ListBox *l = nullptr;
    for (const ListBox &b : kListBoxes)
        if (listBox == b.control)
            l = &b;
    if (!l)
        return false;
    std::vector<std::string> &items = form_.lists[l->file];
    Tdlgeditentries editor(items, this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // The raw lines, blanks included, go through editedListItems with the rules for this list,
    // which may report problems through app_.op before the result is stored.
    items = options::editedListItems(editor.lines(), options::listEditRules(l->list), app_.op);
    auto *box = control<QListWidget>(l->control);
    box->clear();
    box->addItems(qList(items));
    // Groups also feed the two category combos. The exception and blocked lists are handed to the
    // application hooks at once, before OK is pressed.
    if (l->list == EditedList::Groups)
        UpdateCategoryListBoxes();
    else if (l->list == EditedList::Exceptions)
        options::afterExceptionsEdited(app_, items);
    else if (l->list == EditedList::Blocked)
        options::afterBlockedEdited(app_, items);
    return true;
}

// With the default-inbox retrieve method no folder tree is offered, only a notice. Cancelling the
// chooser leaves the field as it was.
void Tdlgoptions::btnmaillistfolderClick() {
    if (app_.settings.RetrieveMethod == core::RetrieveDefaultInbox) {
        app_.op.inform(
            "You are not using the mail store integration option, so only the default folder can be "
            "scanned.");
        return;
    }
    if (auto path =
            chooseFolder("Please select the mail store folder that ORV should scan for new mailing list "
                         "messages (when you select 'File|Check Mail Store for New Entries')"))
        control<QLineEdit>("edtmaillistfolder")->setText(QString::fromStdString(*path));
}

void Tdlgoptions::btnUserSendingFolderClick() {
    if (app_.settings.RetrieveMethod == core::RetrieveDefaultInbox) {
        app_.op.inform(
            "You are not using the mail store integration option, so only the default folder can be "
            "scanned.");
        return;
    }
    if (auto path =
            chooseFolder("Please select the mail store folder that ORV should scan for messages intended "
                         "for forwarding to your groups (when you select 'File|Check Mail Store for New "
                         "Entries')"))
        control<QLineEdit>("edtUserSendingFolder")->setText(QString::fromStdString(*path));
}

// Unlike the two folder buttons above, this one opens the chooser whatever the retrieve method is.
void Tdlgoptions::btnMoveProcessedClick() {
    if (auto path = chooseFolder(
            "Please select the mail store folder where ORV should move messages after processing"))
        control<QLineEdit>("edtMoveProcessed")->setText(QString::fromStdString(*path));
}

// collect keeps the typed values in form_ before the send-method dialogs open. The chosen method
// number is stored as text, and applyEnabling then updates the enabling rules and the method names
// shown.
void Tdlgoptions::selectSendMethod(int row) {
    collect();
    const char *key = row == 0 ? "EmailMethod" : "AltSendMethod";
    // GetSendingMethod receives both settings dialogs as callbacks, so it can open SMTP or relay
    // settings as part of the choice.
    outgoing::SettingsDialogs dialogs{[this] { return GetSMTPSettings(app_.settings, app_.op, this); },
                                      [this] { return GetSMTPServerSettings(app_.settings, app_.op, this); }};
    const int chosen =
        outgoing::GetSendingMethod(app_.settings, app_.op, form_.number(key), row == 1, dialogs);
    form_.values[key] = std::to_string(chosen);
    applyEnabling();
}

// Method 3 opens the SMTP dialog and any other number opens the relay-server dialog. The result is
// not used, because those dialogs save to settings themselves.
void Tdlgoptions::sendMethodSettings(int row) {
    const int method = form_.number(row == 0 ? "EmailMethod" : "AltSendMethod");
    if (method == 3)
        GetSMTPSettings(app_.settings, app_.op, this);
    else
        GetSMTPServerSettings(app_.settings, app_.op, this);
}

// collect first so the typed values survive the loadControls call below. The controls are reloaded
// whatever the advanced dialog returns, since it may change the retrieve method.
void Tdlgoptions::btnAdvancedClick() {
    collect();
    TdlgAdvancedSettings dialog(app_, this);
    dialog.exec();
    options::showRetrieveMethod(form_, app_.settings.RetrieveMethod);
    loadControls();
}

void Tdlgoptions::btnEmailSoftwareClick() {
    // SetUpWizard is called as a function, and an empty one gets a notice instead. When it runs,
    // the same collect-then-reload pattern keeps typed values across any change it makes to the
    // retrieve method.
    if (app_.settings.SetUpWizard.empty()) {
        app_.op.inform("\"Specify E-mail Software\" is not available in this version of Orvantis yet.");
        return;
    }
    collect();
    app_.settings.SetUpWizard();
    options::showRetrieveMethod(form_, app_.settings.RetrieveMethod);
    loadControls();
}

// buildGroupList fills the Cats.txt list in form_. The controls, including the category combos,
// are reloaded only when it reports success.
void Tdlgoptions::lnkBuildCatListClick() {
    collect();
    const WaitCursor wait;
    if (options::buildGroupList(app_, form_.lists["Cats.txt"]))
        loadControls();
}

// Inserts at the cursor rather than replacing the memo. An empty or non-text clipboard only shows
// a notice.
void Tdlgoptions::pasteInto(const char *memo) {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) {
        app_.op.inform("Clipboard does not contain text!");
        return;
    }
    control<QPlainTextEdit>(memo)->insertPlainText(text);
}

// Replaces the whole memo with the file's text. Cancelling the chooser does nothing, and a file
// that cannot be opened shows a notice and leaves the memo unchanged.
void Tdlgoptions::loadInto(const char *memo) {
    const QString file = chooseSignatureFile();
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        app_.op.inform("Load Error");
        return;
    }
    control<QPlainTextEdit>(memo)->setPlainText(QTextStream(&f).readAll());
}

// Trimming is used only for the check; the field keeps its text. An empty or valid address passes
// silently. Answering No clears the field, and Yes keeps the invalid address.
void Tdlgoptions::defaulttoaddressExit() {
    QLineEdit *to = control<QLineEdit>("defaulttoaddress");
    const std::string address = to->text().trimmed().toStdString();
    if (address.empty() || core::CheckAddress(address).valid)
        return;
    if (app_.op.messageBox(core::BoxKind::Confirmation, core::Buttons::YesNo,
                           "The To: address that you specified, " + address +
                               ", does not appear to be valid.  Are you sure you want to use it?") ==
        core::Answer::No)
        to->clear();
}

// OptionsOk checks and stores the collected form. Only Accepted closes the dialog, and it calls
// SetLoadAllRecords first when one was given. The other two verdicts keep the dialog open, and
// StayUserSending also switches to the user-sending page.
void Tdlgoptions::BitBtn1Click() {
    collect();
    switch (options::OptionsOk(form_, app_.settings, app_.op, &app_.logs)) {
    case options::OptionsVerdict::Accepted:
        if (SetLoadAllRecords)
            SetLoadAllRecords();
        accept();
        return;
    case options::OptionsVerdict::StayUserSending:
        pages->setCurrentIndex(options::PageUserSending);
        break;
    case options::OptionsVerdict::Stay:
        break;
    }
    loadControls(); // a group check may have changed a name or the group list
}

// The help topic follows the tab being shown, so F1 and the Help button open help for the current
// page.
void Tdlgoptions::BitBtn3Click() {
    showHelp(options::optionsHelpTopic(pages->currentIndex()));
}

// The order matters: the callback must be set before exec, and FormShow must fill the controls
// first. exec's result is ignored because OptionsOk has already stored the settings on an accepted
// OK.
void Options1Click(app::Application &app, QWidget *parent, const std::function<void()> &setLoadAllRecords) {
    Tdlgoptions dialog(app, parent);
    dialog.SetLoadAllRecords = setLoadAllRecords;
    dialog.FormShow();
    dialog.exec();
}

} // namespace orv::ui
