// The "Enter Addresses" window over the core's rules (views/enter_addresses).
#include "ui/views/tdlg_enter_more.h"

#include "core/operator.h"
#include "ui/core/file_dialogs.h"
#include "ui/core/help.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// The box is editable so a group not in the list can be typed. Index -1 leaves it blank until the
// caller sets a text.
QComboBox *groupBox(const char *name, const std::vector<std::string> &groups, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    for (const auto &g : groups)
        box->addItem(QString::fromStdString(g));
    box->setCurrentIndex(-1);
    return box;
}
} // namespace

// Builds the window from top to bottom: heading, text box with the Paste and Load column, prompt,
// choice grid, then the button box. Every text edit and radio toggle is wired to updateState,
// which is also called once at the end so the prompt and the enabled states match the starting
// contents.
TdlgEnterMore::TdlgEnterMore(views::Importer &importer, core::Operator &op,
                             const std::vector<std::string> &groups, const std::string &defaultGroup,
                             QWidget *parent)
    : QDialog(parent), core_(importer), op_(op) {
    setObjectName("dlgEnterMore");
    setWindowTitle("Enter Addresses");
    auto *layout = new QVBoxLayout(this);
    lblHeading = new QLabel("Please enter the e-mail addresses you would like to process:\n"
                            "For example: john@example.com or John Smith <john@example.com>",
                            this);
    lblHeading->setObjectName("lblHeading");
    layout->addWidget(lblHeading);
    auto *box = new QHBoxLayout;
    memin = new QPlainTextEdit(this);
    memin->setObjectName("memin");
    // Without wrapping, each line on screen is one line that lines() returns.
    memin->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Stretch 1 gives the text box all extra width, while the side buttons keep their size.
    box->addWidget(memin, 1);
    auto *side = new QVBoxLayout;
    btnPaste = new QPushButton("Paste", this);
    btnPaste->setObjectName("btnPaste");
    btnLoad = new QPushButton("Load..", this);
    btnLoad->setObjectName("btnLoad");
    side->addWidget(btnPaste);
    side->addWidget(btnLoad);
    side->addStretch();
    box->addLayout(side);
    layout->addLayout(box, 1);

    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName("lblPrompt");
    layout->addWidget(lblPrompt);
    auto *choices = new QGridLayout;
    rdbadd = new QRadioButton("Add to Mailing List", this);
    rdbadd->setObjectName("rdbadd");
    edtcategory = groupBox("edtcategory", groups, this);
    // Because the box is editable, the default group shows even when it is not among the listed
    // groups.
    edtcategory->setCurrentText(QString::fromStdString(defaultGroup));
    rdbremove = new QRadioButton("Remove from Mailing List", this);
    rdbremove->setObjectName("rdbremove");
    rdbremoveall = new QRadioButton("All Groups", this);
    rdbremoveall->setObjectName("rdbremoveall");
    rdbremovecat = new QRadioButton("Group:", this);
    rdbremovecat->setObjectName("rdbremovecat");
    edtremovecat = groupBox("edtremovecat", groups, this);
    rdbbounce = new QRadioButton("Process as Undeliverable", this);
    rdbbounce->setObjectName("rdbbounce");
    // Two sets of choices: the action, and the groups a removal takes.
    auto *actions = new QButtonGroup(this);
    for (QRadioButton *r : {rdbadd, rdbremove, rdbbounce})
        actions->addButton(r);
    auto *removal = new QButtonGroup(this);
    removal->addButton(rdbremoveall);
    removal->addButton(rdbremovecat);
    // Ticked once in their groups: before, the radio buttons of one parent untick each other, and
    // "All Groups" would take the tick from "Add to Mailing List".
    rdbadd->setChecked(true);
    rdbremoveall->setChecked(true);
    choices->addWidget(rdbadd, 0, 0);
    // The add group spans columns 1 and 2 so it lines up with the removal choices and their group
    // box in the rows below.
    choices->addWidget(edtcategory, 0, 1, 1, 2);
    choices->addWidget(rdbremove, 1, 0);
    choices->addWidget(rdbremoveall, 1, 1);
    choices->addWidget(rdbremovecat, 2, 1);
    choices->addWidget(edtremovecat, 2, 2);
    choices->addWidget(rdbbounce, 3, 0);
    layout->addLayout(choices);

    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // Kept so updateState can enable and disable OK as the text changes.
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    layout->addWidget(buttons);
    resize(520, 460);

    connect(memin, &QPlainTextEdit::textChanged, this, &TdlgEnterMore::updateState);
    for (QRadioButton *r : {rdbadd, rdbremove, rdbbounce, rdbremoveall, rdbremovecat})
        connect(r, &QRadioButton::toggled, this, &TdlgEnterMore::updateState);
    connect(btnPaste, &QPushButton::clicked, this, &TdlgEnterMore::btnPasteClick);
    // Cancelling the file dialog returns an empty name, so nothing is loaded.
    connect(btnLoad, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), fileDialogFolder(), "Text Files (*.csv *.txt)");
        if (!file.isEmpty())
            loadFile(file);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &TdlgEnterMore::btnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { showHelp(203); });
    updateState();
}

void TdlgEnterMore::asHarvestStep(const std::string &heading, const std::vector<std::string> &collected) {
    setWindowTitle("Process Addresses (Step 2 of 2)");
    lblHeading->setText(QString::fromStdString(heading));
    btnPaste->hide();
    btnLoad->hide();
    QStringList text;
    for (const std::string &line : collected)
        text << QString::fromStdString(line);
    // Replacing the text fires textChanged, so updateState refreshes the prompt and OK for the
    // collected lines.
    memin->setPlainText(text.join('\n'));
}

// Splits on '\n' only and keeps empty lines. An empty box gives one empty string, and "a\nb\n"
// gives "a", "b" and "". The core's prompt and okEnabled decide what counts.
std::vector<std::string> TdlgEnterMore::lines() const {
    std::vector<std::string> out;
    for (const QString &line : memin->toPlainText().split('\n'))
        out.push_back(line.toStdString());
    return out;
}

// Runs on every keystroke and every toggle, splitting the whole text again each time.
void TdlgEnterMore::updateState() {
    const std::vector<std::string> memo = lines();
    lblPrompt->setText(QString::fromStdString(views::TdlgEnterMore::prompt(memo)));
    btnOK->setEnabled(views::TdlgEnterMore::okEnabled(memo));
    // The add group is usable only with Add. Both removal choices are usable only with Remove, and
    // the removal group box only with Remove and "Group:" both checked.
    edtcategory->setEnabled(rdbadd->isChecked());
    rdbremoveall->setEnabled(rdbremove->isChecked());
    rdbremovecat->setEnabled(rdbremove->isChecked());
    edtremovecat->setEnabled(rdbremove->isChecked() && rdbremovecat->isChecked());
}

void TdlgEnterMore::btnPasteClick() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) {
        op_.inform("Clipboard does not contain text!");
        return;
    }
    // Inserts at the cursor rather than replacing the box, so pasted lines join what was already
    // typed.
    memin->insertPlainText(text);
}

void TdlgEnterMore::loadFile(const QString &file) {
    QFile in(file);
    // Text mode turns CRLF line ends into '\n', so lines() leaves no stray '\r' on each address.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        op_.inform("Load Error");
        return;
    }
    // Replaces the whole box and reads the file as UTF-8.
    memin->setPlainText(QString::fromUtf8(in.readAll()));
}

void TdlgEnterMore::btnOKClick() {
    std::vector<std::string> memo = lines();
    views::EnterAddressesChoice choice;
    // The three action buttons are in one exclusive group that starts with Add checked, so Bounce
    // is chosen exactly when neither Add nor Remove is checked.
    choice.action = rdbadd->isChecked()      ? views::EnterAction::Add
                    : rdbremove->isChecked() ? views::EnterAction::Remove
                                             : views::EnterAction::Bounce;
    choice.edtcategory = edtcategory->currentText().toStdString();
    choice.rdbremoveall = rdbremoveall->isChecked();
    choice.edtremovecat = edtremovecat->currentText().toStdString();
    // Both group texts are passed whatever the action. On failure the dialog stays open with its
    // lines. On success the core has filled result.
    if (!core_.btnOKClick(memo, choice, &result)) {
        // The group check may have changed the group's spelling.
        edtcategory->setCurrentText(QString::fromStdString(choice.edtcategory));
        return;
    }
    // Clearing before accept leaves the box empty if the same dialog object is shown again.
    memin->clear();
    accept();
}

} // namespace orv::ui
