// The advanced settings dialog: two pages over the core's rules, the mail-store panel on the first.
#include "ui/options/tdlg_advanced_settings.h"

#include "app/application.h"
#include "options/connection_settings.h"
#include "ui/core/help.h"
#include "ui/options/dialog_parts.h"
#include "ui/options/mail_store_panel.h"
#include "ui/options/tdlg_profiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// The combo is named, given its accessible name and filled in one call. Each item's row is the
// index stored in the form.
QComboBox *combo(QWidget *parent, const char *name, const QString &accessible, const QStringList &items) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setAccessibleName(accessible);
    c->addItems(items);
    return c;
}
} // namespace

// The constructor builds both pages, loads the settings, then connects the handlers. Connecting
// them last keeps the loading from running them; enable() is called once by hand instead.
TdlgAdvancedSettings::TdlgAdvancedSettings(app::Application &app, QWidget *parent)
    : QDialog(parent), app_(app) {
    setObjectName("TdlgAdvancedSettings");
    setWindowTitle("Advanced Settings");
    auto *layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    pages->setDocumentMode(true);
    layout->addWidget(pages);

    auto *integration = new QWidget(pages);
    auto *il = new QVBoxLayout(integration);
    // The panel gets the operator for its messages and the application path for its default
    // Maildir folder.
    pnlMailStore = new MailStorePanel(app.op, app.settings.appPath(), integration);
    il->addWidget(pnlMailStore);
    auto *form = new QFormLayout;
    // The row order is the stored number: setCurrentIndex(f.retrieveMethod) and currentIndex() map
    // between them directly, so rows must not be reordered.
    cmbRetrieveMethod = combo(integration, "cmbRetrieveMethod", "Method used to access messages",
                              {"Mail Store Integration (all folders of the mail store)",
                               "Default Inbox Only (Supported by most E-mail Software)"});
    form->addRow("Method used to access messages in your E-mail Software:", cmbRetrieveMethod);
    cmbContactRetrieveMethod =
        combo(integration, "cmbContactRetrieveMethod", "Where to retrieve extra contacts",
              {"Mail Store Contacts", "Address Book", "None"});
    form->addRow("Where should ORV retrieve extra contacts from (When selecting File|Scan for Addresses...):",
                 cmbContactRetrieveMethod);
    btnProfiles = new QPushButton("E-mail Login Profiles...", integration);
    btnProfiles->setObjectName("btnProfiles");
    form->addRow("Always use a specific Login Profile:", btnProfiles);
    il->addLayout(form);
    grpOutlook = new QGroupBox("Mail Store Integration", integration);
    grpOutlook->setObjectName("grpOutlook");
    auto *gl = new QFormLayout(grpOutlook);
    // The six rows are indices 0 to 5 of senderAddressMethod, in this order.
    cmbGetSenderMethod =
        combo(grpOutlook, "cmbGetSenderMethod", "Sender Address Retrieval Method",
              {"None: Only process if email found in Sender Name",
               "Dynamically select Reply or ReplyRecipients ", "Use Reply Object",
               "Use ReplyRecipients property", "Use MAPI to retrieve sender address (may be unstable)",
               "Use Extended MAPI Integration (RECOMMENDED)"});
    gl->addRow("Sender Address Retrieval Method:", cmbGetSenderMethod);
    chkAlwaysShowSenderError = checkBox(grpOutlook, "chkAlwaysShowSenderError",
                                        "Always display error when cannot retrieve a sender address");
    chkUseRedemption =
        checkBox(grpOutlook, "chkUseRedemption", "Use Extended MAPI to avoid Outlook Security Warnings");
    gl->addRow(chkAlwaysShowSenderError);
    gl->addRow(chkUseRedemption);
    il->addWidget(grpOutlook);
    il->addStretch();
    pages->addTab(integration, " E-mail Software Integration ");

    auto *other = new QWidget(pages);
    auto *ol = new QVBoxLayout(other);
    auto *stagger = new QGroupBox("Stagger Sending", other);
    auto *sl = new QVBoxLayout(stagger);
    sl->addWidget(new QLabel(
        "You can minimise the load on the mail system by staggering the sending of messages", stagger));
    auto *row = new QHBoxLayout;
    chkStaggerSending = checkBox(stagger, "chkStaggerSending", "Send messages at");
    spnStaggerDelay = new QSpinBox(stagger);
    spnStaggerDelay->setObjectName("spnStaggerDelay");
    // The delay runs from 1 to 10000000 seconds. setValue clamps a stored 0 to 1.
    spnStaggerDelay->setRange(1, 10000000);
    spnStaggerDelay->setAccessibleName("Seconds between messages");
    row->addWidget(chkStaggerSending);
    row->addWidget(spnStaggerDelay);
    row->addWidget(new QLabel("second intervals", stagger));
    row->addStretch();
    sl->addLayout(row);
    ol->addWidget(stagger);
    chkOnlyScanSubject =
        checkBox(other, "chkOnlyScanSubject", "Only check subject line for Subscribe/Unsubscribe commands");
    chkSpellChecking =
        checkBox(other, "chkSpellChecking", "Use the spell checker for spell checking functionality");
    chkAlwaysStartInInfo = checkBox(other, "chkAlwaysStartInInfo",
                                    "Always display the Database Information page on Orvantis start-up");
    chkAlwaysResolveAddresses =
        checkBox(other, "chkAlwaysResolveAddresses", "Always resolve outgoing e-mail addresses");
    chkDBIsExclusive = checkBox(other, "chkDBIsExclusive", "ORV has exclusive access to its database");
    chkCheck4InternetConnection = checkBox(other, "chkCheck4InternetConnection",
                                           "When sending with via SMTP check for an Internet Connection");
    chkDontLogManualEntries = checkBox(other, "chkDontLogManualEntries",
                                       "Do not include manually entered or imported addresses in statistics");
    for (QCheckBox *c :
         {chkOnlyScanSubject, chkSpellChecking, chkAlwaysStartInInfo, chkAlwaysResolveAddresses,
          chkDBIsExclusive, chkCheck4InternetConnection, chkDontLogManualEntries})
        ol->addWidget(c);
    auto *bounceRow = new QHBoxLayout;
    spnBounceDays = new QSpinBox(other);
    spnBounceDays->setObjectName("spnBounceDays");
    // 1 to 365 days. A stored value outside this range is clamped when loaded.
    spnBounceDays->setRange(1, 365);
    auto *bounceLabel = new QLabel("Do not process more than one bounce per recipient per", other);
    bounceLabel->setBuddy(spnBounceDays);
    spnBounceDays->setAccessibleName("Days between bounces of one recipient");
    bounceRow->addWidget(bounceLabel);
    bounceRow->addWidget(spnBounceDays);
    bounceRow->addWidget(new QLabel("days", other));
    bounceRow->addStretch();
    ol->addLayout(bounceRow);
    ol->addStretch();
    pages->addTab(other, " Other Settings ");

    auto *bottom = new QHBoxLayout;
    // The href is not used; the handler always opens the maker's site followed by "support/".
    auto *support = new QLabel("<a href=\"support\">Support web site</a>", this);
    support->setObjectName("lnkSupport");
    support->setAccessibleName("Support web site");
    connect(support, &QLabel::linkActivated, this,
            [] { QDesktopServices::openUrl(QUrl(QString(core::kMakerWebSite) + "support/")); });
    bottom->addWidget(support);
    bottom->addStretch();
    // This is the help button for topic 13.
    bottom->addWidget(helpButton(this, 13));
    layout->addLayout(bottom);
    // Cancel rejects the dialog. OK is connected below to btnOKClick, which accepts only after the
    // checks pass.
    btnOK = okCancelRow(this, layout);

    // On show: the settings into the controls.
    const options::AdvancedForm f = options::advancedFormOf(app.settings);
    pnlMailStore->load(app.settings);
    cmbRetrieveMethod->setCurrentIndex(f.retrieveMethod);
    cmbContactRetrieveMethod->setCurrentIndex(f.contactRetrieveMethod);
    cmbGetSenderMethod->setCurrentIndex(f.senderAddressMethod);
    chkAlwaysShowSenderError->setChecked(f.alwaysShowSenderError);
    chkUseRedemption->setChecked(f.useRedemption);
    chkStaggerSending->setChecked(f.stagger);
    spnStaggerDelay->setValue(f.staggerDelay);
    chkOnlyScanSubject->setChecked(f.onlyScanSubject);
    chkSpellChecking->setChecked(f.spellChecking);
    chkAlwaysStartInInfo->setChecked(f.alwaysStartInInfo);
    chkAlwaysResolveAddresses->setChecked(f.alwaysResolveAddresses);
    chkDBIsExclusive->setChecked(f.dbIsExclusive);
    chkCheck4InternetConnection->setChecked(f.check4InternetConnection);
    chkDontLogManualEntries->setChecked(f.dontLogManualEntries);
    spnBounceDays->setValue(f.bounceDays);
    // Whether both retrieval combos can be used is decided once, from the settings, and is not
    // re-evaluated while the dialog is open.
    const bool retrieval = options::retrievalChoicesEnabled(app.settings);
    cmbRetrieveMethod->setEnabled(retrieval);
    cmbContactRetrieveMethod->setEnabled(retrieval);
    enable();
    connect(cmbRetrieveMethod, &QComboBox::currentIndexChanged, this, [this] { enable(); });
    connect(chkStaggerSending, &QCheckBox::toggled, this, [this] { enable(); });
    connect(btnProfiles, &QPushButton::clicked, this, [this] { btnProfilesClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TdlgAdvancedSettings::enable() {
    // Only retrieveMethod is filled in. The other fields of the form keep their defaults when
    // senderGroupEnabled is asked.
    options::AdvancedForm f;
    f.retrieveMethod = cmbRetrieveMethod->currentIndex();
    grpOutlook->setEnabled(options::senderGroupEnabled(f));
    // The delay can be edited only while staggering is checked. Its value is still saved either
    // way.
    spnStaggerDelay->setEnabled(chkStaggerSending->isChecked());
}

void TdlgAdvancedSettings::btnProfilesClick() {
    // The profiles dialog runs modally over this one, working on the settings directly. Its result
    // is not used here.
    TdlgProfiles dialog(app_.settings, this);
    dialog.exec();
}

void TdlgAdvancedSettings::btnOKClick() {
    // The mail store is checked first. On failure the first page, which holds the panel, is
    // brought forward and the dialog stays open.
    if (!pnlMailStore->check()) {
        pages->setCurrentIndex(0);
        return;
    }
    options::AdvancedForm f;
    f.retrieveMethod = cmbRetrieveMethod->currentIndex();
    f.contactRetrieveMethod = cmbContactRetrieveMethod->currentIndex();
    f.senderAddressMethod = cmbGetSenderMethod->currentIndex();
    f.alwaysShowSenderError = chkAlwaysShowSenderError->isChecked();
    f.useRedemption = chkUseRedemption->isChecked();
    f.stagger = chkStaggerSending->isChecked();
    f.staggerDelay = spnStaggerDelay->value();
    f.onlyScanSubject = chkOnlyScanSubject->isChecked();
    f.spellChecking = chkSpellChecking->isChecked();
    f.alwaysStartInInfo = chkAlwaysStartInInfo->isChecked();
    f.alwaysResolveAddresses = chkAlwaysResolveAddresses->isChecked();
    f.dbIsExclusive = chkDBIsExclusive->isChecked();
    f.check4InternetConnection = chkCheck4InternetConnection->isChecked();
    f.dontLogManualEntries = chkDontLogManualEntries->isChecked();
    f.bounceDays = spnBounceDays->value();
    // The check box is set from f.dbIsExclusive after the call whatever the result, so any change
    // the check makes to that field shows even when the dialog stays open.
    const bool accepted = options::advancedSettingsOk(f, app_.settings, app_.op);
    chkDBIsExclusive->setChecked(f.dbIsExclusive);
    if (!accepted)
        return;
    // The mail store is written into the settings only once the form is accepted. The settings are
    // then saved and the dialog closes.
    pnlMailStore->store(app_.settings);
    app_.saveSettings();
    accept();
}

} // namespace orv::ui
