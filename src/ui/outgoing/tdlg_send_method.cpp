// The method chooser's controls: captions and explanations per method, as the mail store and the
// submission program stand in for the mail software here.
#include "ui/outgoing/tdlg_send_method.h"

#include "ui/core/help.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Gives one method its radio button's object name and caption, plus two explanation texts; an
// empty text gets no label.
struct MethodText {
    const char *name, *caption, *pros, *how;
};
// An entry's position is its method id. chosen() returns that index, and updateSettingsButtons
// relies on SMTP being 3 and the relay server 4.
const MethodText kMethods[] = {
    {"rdbMAPI", "Use the mail submission program to send via your Default E-mail Software",
     "Advantages: Supports most e-mail software\r\nDisadvantages: Doesn't support HTML messages",
     "ORV will hand its messages to the mail submission program of your system.  Your e-mail software is "
     "used "
     "for sending the messages"},
    {"rdbCDO", "Use the Drafts folder of your mail store (plain text)",
     "Advantages: None\r\nDisadvantages: Only works with a mail store, doesn't support HTML messages",
     "ORV will create its messages in the Drafts folder of your mail store.  Your mail program will send "
     "the messages."},
    {"rdbOLE", "Use the Drafts folder of your mail store (plain text or HTML)",
     "Advantages: Supports HTML messages\r\nDisadvantages: Only works with a mail store",
     "ORV will create its messages in the Drafts folder of your mail store.  Your mail program will send the "
     "messages."},
    {"rdbSMTP", "Use SMTP to send via your Mail Server",
     "Advantages: Fastest method, supports HTML messages\r\nDisadvantages: None",
     "ORV communicates via the mail server of your company or ISP to send the messages.  You will need to "
     "be connected to the Internet when sending."},
    {"rdbServer", "Use ORV's own Mail Relay Server to send directly to users", "",
     "ORV will use it's own mail relay server to send messages directly to the mail system of your users.  "
     "Your ISP or company's mail server is not used."},
};
} // namespace

TdlgSendMethod::TdlgSendMethod(int current, const std::vector<bool> &enabled, QWidget *parent)
    : QDialog(parent) {
    setObjectName("dlgSendMethod");
    setWindowTitle("E-mail Sending Method");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please select your preferred method for sending your e-mails:", this));
    auto *grid = new QGridLayout;
    group_ = new QButtonGroup(this);
    int row = 0;
    for (int i = 0; i < 5; ++i) {
        const MethodText &m = kMethods[i];
        // Methods past the end of enabled are disabled. For example, an enabled of size 3 disables
        // SMTP and the relay server.
        const bool on = i < static_cast<int>(enabled.size()) && enabled[static_cast<size_t>(i)];
        auto *rdb = new QRadioButton(m.caption, this);
        rdb->setObjectName(m.name);
        rdb->setEnabled(on);
        group_->addButton(rdb, i);
        rdbMethod[static_cast<size_t>(i)] = rdb;
        grid->addWidget(rdb, row++, 0, 1, 2);
        // Each explanation gets its own indented row. The relay server's empty pros text is
        // skipped, so it has one label row.
        for (const char *text : {m.pros, m.how}) {
            if (!*text)
                continue;
            // Line breaks are stored as "\r\n", and QLabel wants "\n".
            auto *label = new QLabel(QString(text).replace("\r\n", "\n"), this);
            label->setWordWrap(true);
            label->setEnabled(on);
            label->setIndent(20);
            grid->addWidget(label, row++, 0, 1, 2);
        }
        if (i == 3 || i == 4) {
            auto *settings = new QPushButton("Settings...", this);
            settings->setObjectName(i == 3 ? "btnSMTPSettings" : "btnRelaySettings");
            settings->setAccessibleName(i == 3 ? "SMTP Settings" : "Relay Server Settings");
            (i == 3 ? btnSMTPSettings : btnRelaySettings) = settings;
            // row - 1 is the method's last explanation row, so the Settings button sits in column
            // 2 beside it.
            grid->addWidget(settings, row - 1, 2);
        }
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(helpButton(this, 314));
    buttons->addStretch();
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Anything outside 1 to 4 preselects the submission program.
    const int pre = current >= 1 && current <= 4 ? current : 0;
    rdbMethod[static_cast<size_t>(pre)]->setChecked(true);
    // idToggled fires for both the button being checked and the one being unchecked. Either way
    // the Settings buttons follow the selection.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool) { updateSettingsButtons(); });
    // Nothing happens when no callback is set.
    connect(btnSMTPSettings, &QPushButton::clicked, this, [this] {
        if (smtpSettings)
            smtpSettings();
    });
    connect(btnRelaySettings, &QPushButton::clicked, this, [this] {
        if (relaySettings)
            relaySettings();
    });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the buttons for the preselection, because setChecked ran before the connection existed.
    updateSettingsButtons();
}

int TdlgSendMethod::chosen() const {
    QAbstractButton *b = group_->checkedButton();
    // Returns -1 when nothing is checked or the checked method is disabled, such as a disabled
    // preselection the operator did not change.
    return b && b->isEnabled() ? group_->id(b) : -1;
}

void TdlgSendMethod::updateSettingsButtons() {
    // Each Settings button is enabled only while its own method is checked.
    btnSMTPSettings->setEnabled(rdbMethod[3]->isChecked());
    btnRelaySettings->setEnabled(rdbMethod[4]->isChecked());
}

} // namespace orv::ui
