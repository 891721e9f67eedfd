// The options dialog's eleven pages: their controls, named as the settings they hold, with captions
// and accessible names.
#include "options/options_form.h"
#include "ui/options/dialog_parts.h"
#include "ui/options/tdlgoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Derives an accessible name from a caption by dropping every '&' and every ':' and then trimming
// the ends. For example, "Change the group to:" gives "Change the group to". Colons inside the
// text go too, so "Send a separate message to each e-mail address (using the To: field)" ends in
// "(using the To field)".
QString plain(const QString &caption) {
    return QString(caption).remove('&').remove(':').trimmed();
}

// A null name leaves the object name unset, for labels that nothing needs to find again. Word wrap
// is on because several captions run to a full sentence and would otherwise widen the whole page.
QLabel *label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// The radio's accessible name comes from its caption through plain(). Radios created with the same
// parent widget are mutually exclusive in Qt, so each group box that parents a set of radios forms
// one choice.
QRadioButton *radio(QWidget *parent, const char *name, const QString &caption) {
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setAccessibleName(plain(caption));
    return r;
}

// The accessible name is passed separately because several buttons share a caption such as
// "Select..." or "Edit..". Only the accessible name tells them apart for assistive tools.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &accessible) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    return b;
}

// Read-only edits are the ones filled by a chooser button beside them (the scanned folder, the
// sending methods, the user message folder, the back-up file) rather than by typing. readOnly
// defaults to false for ordinary text fields.
QLineEdit *edit(QWidget *parent, const char *name, const QString &accessible, bool readOnly = false) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setReadOnly(readOnly);
    return e;
}

// The range is set before the step. QSpinBox keeps its value inside [low, high], so a value set
// outside the range is clamped to the nearer end.
QSpinBox *spin(QWidget *parent, const char *name, const QString &accessible, int low, int high, int step) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setAccessibleName(accessible);
    s->setRange(low, high);
    s->setSingleStep(step);
    return s;
}

// Carries an accessible name only; its items are filled elsewhere.
QListWidget *listBox(QWidget *parent, const char *name, const QString &accessible) {
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setAccessibleName(accessible);
    return l;
}

QPlainTextEdit *memo(QWidget *parent, const char *name, const QString &accessible) {
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setAccessibleName(accessible);
    return m;
}

// A null name leaves the group unnamed. Only groups given a name (grpWebFormFormat, grpUserFolder,
// grpWhichMessages, grpForwardTo, grpUserOther, grpFwdSignature) can be looked up by object name.
QGroupBox *group(QWidget *parent, const char *name, const QString &title) {
    auto *g = new QGroupBox(title, parent);
    if (name)
        g->setObjectName(name);
    return g;
}

// A row of widgets.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretch = true) {
    // The layout is created without a parent; the caller's addLayout takes ownership of it. With
    // stretch (the default), a trailing stretch takes the spare width and packs the widgets to the
    // left. The edit-plus-button rows pass false, so no stretch follows them.
    auto *r = new QHBoxLayout;
    for (QWidget *w : widgets)
        r->addWidget(w);
    if (stretch)
        r->addStretch();
    return r;
}

// A list box captioned by a label (its buddy) with its "Edit.." button.
QWidget *editableList(QWidget *parent, const char *labelName, const QString &caption, const char *list,
                      const char *editButton) {
    // The box holds the caption, the list and the Edit button, so the caller adds all three as one
    // widget. Zero margins keep the list aligned with the controls around it.
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    QLabel *lbl = label(box, labelName, caption);
    // For "Specify the mailing list groups of the current database:" the list's accessible name is
    // that sentence without the colon. The button's name becomes "Edit Specify the mailing list
    // groups of the current database".
    QListWidget *lbx = listBox(box, list, plain(caption));
    // The buddy lets the label's mnemonic, if its caption has one, move focus to the list.
    lbl->setBuddy(lbx);
    l->addWidget(lbl);
    l->addWidget(lbx);
    l->addLayout(row({button(box, editButton, "Edit..", "Edit " + plain(caption))}));
    return box;
}
} // namespace

// Each page builder parents its page to pages, so pages must already exist before this runs. The
// order of these calls is the tab index: Groups is 0 and Other is 10. Inserting or reordering a
// tab shifts every later index, which FormShow's last-shown page and Help's topic work from.
void Tdlgoptions::buildPages() {
    pages->addTab(pageGroups(), "Groups");
    pages->addTab(pageScanning(), "Scanning");
    pages->addTab(pageWebForms(), "Web Forms");
    pages->addTab(pageAcknowledge(), "Acknowledge");
    pages->addTab(pageSendingMail(), "Sending Mail");
    pages->addTab(pageUserSending(), "User Sending");
    pages->addTab(pageSignatures(), "Signatures");
    pages->addTab(pageExceptions(), "Exceptions");
    pages->addTab(pageSynonyms(), "Synonyms");
    pages->addTab(pageDeliveryFailure(), "Delivery Failure");
    pages->addTab(pageOther(), "Other");
}

// Builds the Groups page: the category list with its editor, a link that fills the list from the
// current database, the choice for an unlisted group, the default group and the multiple-groups
// flag. No pointers to these widgets are kept, so anything that needs them later must find them by
// object name.
QWidget *Tdlgoptions::pageGroups() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    l->addWidget(editableList(p, nullptr, "Specify the mailing list groups of the current database:",
                              "lbxcategories", "edtcategories"));
    // The href "#" only makes the text a link. Activation is routed to lnkBuildCatListClick
    // through linkActivated rather than opening any target.
    auto *link = label(p, "lnkBuildCatList", "<a href=\"#\">Add all Groups in current database</a>");
    link->setAccessibleName("Add all Groups in current database");
    // Adding keyboard access lets the link be tabbed to and activated without the mouse.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [this] { lnkBuildCatListClick(); });
    l->addWidget(link);
    auto *wrong = group(p, nullptr, "When a user supplies a group name which is not listed:");
    auto *wl = new QVBoxLayout(wrong);
    // The three radios share the parent wrong, so at most one of "error list", "change" and
    // "confirm" is checked. The combo beside the second radio holds the replacement group.
    wl->addWidget(radio(wrong, "rdbWrongCategoryIsError", "Add the subscribe entry to the Error List"));
    auto *alternative = new QComboBox(wrong);
    alternative->setObjectName("edtAlternativeCategory");
    // Editable, so a replacement group that is not in the combo's list can still be typed in.
    alternative->setEditable(true);
    alternative->setAccessibleName("Replacement group");
    wl->addLayout(row({radio(wrong, "rdbWrongCategoryDoChange", "Change the group to:"), alternative}));
    wl->addWidget(radio(wrong, "rdbWrongCategoryConfirmAdd", "Confirm the addition of the group"));
    l->addWidget(wrong);
    auto *other = group(p, nullptr, "Other");
    auto *ol = new QVBoxLayout(other);
    auto *defaultGroup = new QComboBox(other);
    defaultGroup->setObjectName("edtdefaultcategory");
    defaultGroup->setEditable(true);
    defaultGroup->setAccessibleName("Default group");
    // The buddy ties the caption to the default-group combo for focus and accessibility.
    QLabel *dl = label(other, nullptr, "When a group is not specified, use the following group:");
    dl->setBuddy(defaultGroup);
    ol->addWidget(dl);
    ol->addWidget(defaultGroup);
    ol->addWidget(checkBox(other, "chkCanJoinMultiple", "Users can belong to multiple groups"));
    l->addWidget(other);
    return p;
}

// Builds the Scanning page: the folder that is scanned, automatic checking at start-up and on a
// timer, and what becomes of a message once it has been processed.
QWidget *Tdlgoptions::pageScanning() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    l->addWidget(
        label(p, nullptr,
              "The following settings relate to one of the main functions of ORV, processing of messages "
              "that contain Subscribe and Unsubscribe commands, Bounced messages, etc."));
    auto *folder = group(p, nullptr, "Mailing List Folder");
    auto *fl = new QVBoxLayout(folder);
    fl->addWidget(
        label(folder, nullptr,
              "Which message folder should be scanned for Subscribe and Unsubscribe messages and Bounces?"));
    // The folder edit is read-only and is filled through btnmaillistfolder. Passing false leaves
    // the row without a trailing stretch.
    fl->addLayout(row({edit(folder, "edtmaillistfolder", "Mailing list folder", true),
                       button(folder, "btnmaillistfolder", "Select...", "Select the mailing list folder")},
                      false));
    l->addWidget(folder);
    auto *auto_ = group(p, nullptr, "Auto-Checking");
    auto *al = new QVBoxLayout(auto_);
    al->addWidget(checkBox(auto_, "chkautoscan_startup", "Always check for new entries on start-up"));
    // Minutes between checks run from 5 to 1000, and the arrows move by 30, so from 5 they give
    // 35, then 65. Other in-range values can still be typed.
    al->addLayout(row({checkBox(auto_, "chkautoscan_timed", "Check for new entries every"),
                       spin(auto_, "spnAutoScanDelay", "Minutes between checks", 5, 1000, 30),
                       label(auto_, nullptr, "minutes")}));
    l->addWidget(auto_);
    auto *after = group(p, nullptr, "After Processing");
    auto *afl = new QVBoxLayout(after);
    afl->addWidget(
        label(after, nullptr, "What should be done with the message after it has been processed?"));
    // The three radios share the parent after, so at most one action is checked. The edit and
    // button below serve the third choice.
    afl->addWidget(radio(after, "rdbMarkAsRead", "Mark messages as read"));
    afl->addWidget(radio(after, "rdbDelete", "Delete messages"));
    afl->addWidget(radio(after, "rdbMoveProcessed", "Move processed messages to the folder:"));
    // Unlike the scanned folder, this edit is writable, so the folder for processed messages can
    // also be typed in.
    afl->addLayout(
        row({edit(after, "edtMoveProcessed", "Folder for processed messages"),
             button(after, "btnMoveProcessed", "Select...", "Select the folder for processed messages")},
            false));
    l->addWidget(after);
    l->addStretch();
    return p;
}

// Builds the Web Forms page: the on/off flag in bold, then the subject text and the field-tag
// table that describe a web form message.
QWidget *Tdlgoptions::pageWebForms() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    l->addWidget(
        label(p, nullptr,
              "This option allow you to use ORV to automatically process forms submitted from your web "
              "site and input the details into your database."));
    QCheckBox *process = checkBox(p, "chkProcessWebForms", "Automatically process web form submissions");
    // The bold font is a copy of the check box's own font with bold set, so its size and family
    // stay as the style gives them.
    QFont bold = process->font();
    bold.setBold(true);
    process->setFont(bold);
    l->addWidget(process);
    auto *format = group(p, "grpWebFormFormat", "Format of Web Submission Messages ");
    auto *fl = new QVBoxLayout(format);
    QLabel *subjectLabel = label(format, "lblWebFormSubject",
                                 "An e-mail will be considered a web form when the subject contains:");
    QLineEdit *subject = edit(format, "edtWebFormSubject", "Web form subject text");
    subjectLabel->setBuddy(subject);
    fl->addWidget(subjectLabel);
    fl->addWidget(subject);
    fl->addWidget(
        label(format, "lblWebFormTags", "Specify the tag that precedes each field within the message body"));
    // The 12 rows match the 12 entries of captions, and the loop indexes captions by row. Adding a
    // field therefore means changing the row count, the array and the loop bound together.
    auto *grid = new QTableWidget(12, 2, format);
    grid->setObjectName("grdForms");
    grid->setAccessibleName("Web form field tags");
    grid->setHorizontalHeaderLabels({"Field", "Tag"});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    const char *captions[] = {"Action (e.g. Action: Subscribe)",
                              "E-mail (REQUIRED)",
                              "Group (Seperate multiple groups with commas)",
                              "Full Name (either use this field or the next two)",
                              "First Name",
                              "Surname",
                              "Company",
                              "Address",
                              "City",
                              "State",
                              "Zip",
                              "Country"};
    for (int r = 0; r < 12; ++r) {
        auto *caption = new QTableWidgetItem(captions[r]);
        // Only ItemIsEnabled is set, so caption cells can be neither selected nor edited. The tag
        // cells in column 1 keep the default flags and stay editable.
        caption->setFlags(Qt::ItemIsEnabled);
        grid->setItem(r, 0, caption);
        // Every tag cell gets an empty item up front, so item(r, 1) returns an item rather than
        // null for each of the 12 rows.
        grid->setItem(r, 1, new QTableWidgetItem);
    }
    // Sized after the captions are in, so column 0 fits the longest caption; the stretched last
    // section takes the remaining width.
    grid->resizeColumnToContents(0);
    fl->addWidget(grid);
    fl->addWidget(label(format, "lblWebFormNote",
                        "All Fields are optional, except \"Email.\"   If a field is not specified in the web "
                        "submission message a blank or default value will be used."));
    l->addWidget(format);
    return p;
}

// Builds the Acknowledge page: two groups of the same shape, for subscribe and for unsubscribe,
// from the acks table. These are followed by the flag for manual entries and a note on %RESULT%.
QWidget *Tdlgoptions::pageAcknowledge() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    // One entry per group: its title, then the object names of its check box, subject label,
    // subject edit, body label and body memo, in that order.
    struct Ack {
        const char *title, *check, *caption, *subjectLabel, *subject, *bodyLabel, *body;
    };
    const Ack acks[] = {{"Acknowledgement to Subscribers", "chkSubAck",
                         "Send the following message to users when they subscribe:", "lblSubAckSubject",
                         "edtSubAckSubject", "lblSubAckBody", "memSubAck"},
                        {"Acknowledgement to Unsubscribers", "chkUnsuback",
                         "Send the following message to users when they unsubscribe:", "lblUnsubAckSubject",
                         "edtUnsubAckSubject", "lblUnsubAckBody", "memUnsubAck"}};
    for (const Ack &a : acks) {
        auto *g = group(p, nullptr, a.title);
        auto *gl = new QVBoxLayout(g);
        gl->addWidget(checkBox(g, a.check, a.caption));
        // The form layout has no parent until gl->addLayout adopts it.
        auto *form = new QFormLayout;
        QLabel *sl = label(g, a.subjectLabel, "Subject:");
        // Accessible names are built on the title, giving for example "Acknowledgement to
        // Subscribers subject" and "Acknowledgement to Unsubscribers body".
        QLineEdit *subject = edit(g, a.subject, QString(a.title) + " subject");
        sl->setBuddy(subject);
        form->addRow(sl, subject);
        QLabel *bl = label(g, a.bodyLabel, "Message Body:");
        QPlainTextEdit *body = memo(g, a.body, QString(a.title) + " body");
        bl->setBuddy(body);
        form->addRow(bl, body);
        gl->addLayout(form);
        l->addWidget(g);
    }
    l->addWidget(
        checkBox(p, "chkDontAckManualEntries", "Do not send when manually entering or importing addresses"));
    l->addWidget(label(p, "lblResult",
                       "Note:  %RESULT% will be replaced by the processing summary.  It is optional."));
    return p;
}

// Builds the Sending Mail page. The first method row serves mail sent to the list, and the second
// serves acknowledgements and forwarded messages. Each row has a read-only display, a Select
// button and a Settings button.
QWidget *Tdlgoptions::pageSendingMail() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    auto *method = group(p, nullptr, "Sending Method");
    auto *ml = new QVBoxLayout(method);
    ml->addWidget(label(method, nullptr, "What method should be used when you send mail to your list:"));
    // The method edits are read-only; their text reflects what the Select button beside them
    // chooses.
    ml->addLayout(row({edit(method, "edtSendMethod", "Sending method", true),
                       button(method, "BitBtn4", "Select...", "Select the sending method"),
                       button(method, "btnSMTPSettings", "Settings...", "Settings of the sending method")},
                      false));
    ml->addWidget(
        label(method, nullptr,
              "What method should be used for sending acknowledgements and forwarding users' messages:"));
    ml->addLayout(
        row({edit(method, "edtAltSendMethod", "Sending method for acknowledgements", true),
             button(method, "BitBtn10", "Select...", "Select the sending method for acknowledgements"),
             button(method, "btnSMTPSettings2", "Settings...",
                    "Settings of the sending method for acknowledgements")},
            false));
    l->addWidget(method);
    auto *how = group(p, nullptr, "How should messages be sent?");
    auto *hl = new QVBoxLayout(how);
    // rdbsingleemail and rdbmultiemail share the parent how, so they exclude each other. The
    // explanation label and the count's label are named (lblmultiemail, lblmaxsendcount), unlike
    // most labels here.
    hl->addWidget(
        radio(how, "rdbsingleemail", "Send a separate message to each e-mail address (using the To: field)"));
    hl->addWidget(radio(how, "rdbmultiemail", "Add multiple addresses (hidden) to each e-mail"));
    hl->addWidget(
        label(how, "lblmultiemail",
              "Messages are sent by adding recipients to the BCC: line of outgoing messages.  Set the "
              "maximum number of recipients that should be added to each message (if the number is less "
              "than your mailing list size, multiple messages will be sent)"));
    // From 1 to 99999 recipients per message, with the arrows stepping by 25, so from 1 the next
    // value is 26.
    QSpinBox *count = spin(how, "spnmaxsendcount", "Maximum number of recipients per message", 1, 99999, 25);
    QLabel *countLabel = label(how, "lblmaxsendcount", "Maximum number of recipients per message:");
    countLabel->setBuddy(count);
    hl->addLayout(row({countLabel, count}));
    l->addWidget(how);
    auto *other = group(p, nullptr, "Other");
    auto *ol = new QVBoxLayout(other);
    QLabel *toLabel =
        label(other, nullptr, "Always add the following e-mail address to the To: line of sent mail:");
    // Named defaulttoaddress with no "edt" prefix; any lookup must use that exact name.
    QLineEdit *to = edit(other, "defaulttoaddress", "Address always added to the To: line");
    toLabel->setBuddy(to);
    ol->addWidget(toLabel);
    ol->addWidget(to);
    ol->addWidget(checkBox(other, "chkSendLog", "Save a log file when sending e-mail"));
    l->addWidget(other);
    l->addStretch();
    return p;
}

// Builds the User Sending page. Every group on it carries an object name, so each group can be
// reached as a whole.
QWidget *Tdlgoptions::pageUserSending() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    QCheckBox *sending = checkBox(p, "chkUserSending", "Allows users to send to mailing list");
    QFont bold = sending->font();
    bold.setBold(true);
    sending->setFont(bold);
    l->addWidget(sending);
    auto *folder = group(p, "grpUserFolder", "Mail Store Folder");
    auto *fl = new QVBoxLayout(folder);
    fl->addWidget(label(folder, nullptr, "User Message Folder:"));
    // Read-only; the folder is set through btnUserSendingFolder.
    fl->addLayout(row({edit(folder, "edtUserSendingFolder", "User message folder", true),
                       button(folder, "btnUserSendingFolder", "Select...", "Select the user message folder")},
                      false));
    l->addWidget(folder);
    auto *which = group(p, "grpWhichMessages", "Which Messages?");
    auto *wl = new QVBoxLayout(which);
    wl->addWidget(label(which, nullptr, "Which messages should be forwarded?"));
    // These two radios and the four in grpForwardTo have different parents. They therefore form
    // two separate choices: which messages to forward, and how the target group is found.
    wl->addWidget(radio(which, "rdbForwardAll", "All messages in the above folder"));
    wl->addWidget(radio(which, "rdbForwardSubject", "Messages with the text [GROUP_NAME] in the subject"));
    l->addWidget(which);
    auto *to = group(p, "grpForwardTo", "Forward to Group");
    auto *tl = new QVBoxLayout(to);
    tl->addWidget(label(to, nullptr, "How should the group be determined"));
    tl->addWidget(radio(to, "rdbMLInSubject", "From the Subject, e.g. '[GROUP_NAME] My Feedback'"));
    tl->addWidget(radio(to, "rdbMLInEmail", "From the E-mail Address, e.g. 'GROUP_NAME@mydomain.com'"));
    tl->addWidget(radio(to, "rdbMLSenderGroup", "Use the Group that the sender belongs to"));
    tl->addWidget(radio(to, "rdbMLAll", "Ignore Group, send to all users in the database"));
    l->addWidget(to);
    auto *other = group(p, "grpUserOther", "Other");
    auto *ol = new QVBoxLayout(other);
    ol->addWidget(checkBox(other, "chkCheckUser", "Check user exists in database and has sending rights"));
    ol->addWidget(
        checkBox(other, "chkMustBelongToGroup", "User must belong to the group they are sending to"));
    ol->addWidget(
        checkBox(other, "chkDefaultNoUserSend", "Do not allow users to send to the list until accepted"));
    l->addWidget(other);
    return p;
}

// Builds the Signatures page: the signature added to the user's own mail, then the signature added
// to users' messages under its own flag.
QWidget *Tdlgoptions::pageSignatures() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    auto *own = group(p, nullptr, "Sending Signature");
    auto *ownl = new QVBoxLayout(own);
    QLabel *ownLabel =
        label(own, nullptr,
              "If you would like a certain text to be added to the end of all e-mails that you send "
              "then enter the text here:");
    QPlainTextEdit *ownMemo = memo(own, "memOwnSignature", "Sending signature");
    ownLabel->setBuddy(ownMemo);
    ownl->addWidget(ownLabel);
    ownl->addWidget(ownMemo);
    // Each memo has its own Paste and Load.. pair. The names tell memOwnSignature's pair
    // (btnPasteSig, btnLoadSig) apart from memFWDSignature's pair (btnPasteFWDSig, btnLoadFWDSig).
    ownl->addLayout(row({button(own, "btnPasteSig", "Paste", "Paste the sending signature"),
                         button(own, "btnLoadSig", "Load..", "Load the sending signature")}));
    l->addWidget(own);
    auto *fwd = group(p, "grpFwdSignature", "User Sending Signature");
    auto *fwdl = new QVBoxLayout(fwd);
    fwdl->addWidget(
        checkBox(fwd, "chkSigOnForward", "Add the following signature to messages sent by users:"));
    // Unlike memOwnSignature, this memo gets no label buddy; the check box above it serves as its
    // caption.
    fwdl->addWidget(memo(fwd, "memFWDSignature", "User sending signature"));
    fwdl->addLayout(row({button(fwd, "btnPasteFWDSig", "Paste", "Paste the user sending signature"),
                         button(fwd, "btnLoadFWDSig", "Load..", "Load the user sending signature")}));
    l->addWidget(fwd);
    return p;
}

// Builds the Exceptions page: the invalid-address flag with its list of texts, then the
// blocked-address list and the option to add unsubscribers to it.
QWidget *Tdlgoptions::pageExceptions() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    auto *invalid = group(p, nullptr, "Invalid E-mail Address Checking");
    auto *il = new QVBoxLayout(invalid);
    il->addWidget(checkBox(invalid, "chkExcept", "Do not allow the insertion of invalid addresses"));
    // This label is named lblExceptions. The blocked list below passes nullptr, so its label stays
    // unnamed.
    il->addWidget(
        editableList(invalid, "lblExceptions",
                     "The standard rules for valid addresses apply.  In addition, an address that contains "
                     "any of the following texts is put on the Error List:",
                     "lbxexceptions", "btninvalidentries"));
    l->addWidget(invalid);
    auto *blocked = group(p, nullptr, "Blocked Addresses");
    auto *bl = new QVBoxLayout(blocked);
    bl->addWidget(editableList(blocked, nullptr,
                               "Never allow the following addresses to be added to the mailing list:",
                               "lbxneversubscribe", "btnneverjoin"));
    bl->addWidget(checkBox(blocked, "chkAddUnsubscribers", "If a user unsubscribes, add them to this list"));
    l->addWidget(blocked);
    return p;
}

// Builds the Synonyms page as one group per entry of words. Each group holds a command list with
// its editor and, for some entries, an address field.
QWidget *Tdlgoptions::pageSynonyms() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    struct Words {
        const char *title, *caption, *list, *button, *addressEdit, *addressName;
    };
    const Words words[] = {
        {"Subscribe Synonyms", "These command strings add an address to your mailing list", "lbxAddStrings",
         "btnsubsynonyms", "edtAddAddress", "Subscribe address"},
        {"Unsubscribe Synonyms", "These command strings remove an address from your mailing list",
         "lbxRemovalStrings", "btnunsubsynonyms", "edtRemoveAddress", "Unsubscribe address"},
        {"Modify Synonyms",
         "These command strings change an address of your mailing list, e.g. CHANGE old@example.com "
         "new@example.com",
         "lbxModifyStrings", "BitBtn6", nullptr, nullptr}};
    for (const Words &w : words) {
        auto *g = group(p, nullptr, w.title);
        auto *gl = new QVBoxLayout(g);
        gl->addWidget(editableList(g, nullptr, w.caption, w.list, w.button));
        // Only Subscribe and Unsubscribe get the address field, as edtAddAddress and
        // edtRemoveAddress respectively.
        if (w.addressEdit) {
            QLabel *al = label(g, nullptr, "Or any message sent to the address:");
            QLineEdit *address = edit(g, w.addressEdit, w.addressName);
            al->setBuddy(address);
            gl->addWidget(al);
            gl->addWidget(address);
        }
        l->addWidget(g);
    }
    return p;
}

// Builds the Delivery Failure page: the processing flag with its subject list, the bounce limit,
// and the deletion of warnings and out-of-office replies.
QWidget *Tdlgoptions::pageDeliveryFailure() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    auto *failure = group(p, nullptr, "Delivery Failure Processing");
    auto *fl = new QVBoxLayout(failure);
    fl->addWidget(checkBox(failure, "chkfailedmail", "Automatically process Delivery Failure messages"));
    fl->addWidget(editableList(
        failure, "lblfailure",
        "Subject lines containing the following strings will be considered Delivery Failures:", "lbxfailure",
        "btndeliveryfailure"));
    l->addWidget(failure);
    auto *removal = group(p, nullptr, "Removal of Erroneous Addresses");
    auto *rl = new QVBoxLayout(removal);
    // The bounce count runs from 0 to 999 in steps of 1. The flag and the count sit in one row
    // with the "times" label.
    rl->addLayout(row({checkBox(removal, "chkbouncemax", "Remove addresses that have bounced more than"),
                       spin(removal, "spnbouncemax", "Bounces before removal", 0, 999, 1),
                       label(removal, nullptr, "times")}));
    l->addWidget(removal);
    auto *special = group(p, nullptr, "Special Message Deletion");
    auto *sl = new QVBoxLayout(special);
    sl->addWidget(
        checkBox(special, "chkDeleteDeliveryWarnings", "Automatically delete Mail Delivery Warnings"));
    sl->addWidget(checkBox(special, "chkRemoveOutofOffice", "Automatically delete 'Out of Office' messages"));
    l->addWidget(special);
    return p;
}

// Builds the Other page: the insertion options, the database options with the cache limit, the
// back-up options, and two buttons that open further dialogs.
QWidget *Tdlgoptions::pageOther() {
    auto *p = new QWidget(pages);
    auto *l = new QVBoxLayout(p);
    auto *insertion = group(p, nullptr, "Database Insertion Options");
    auto *il = new QVBoxLayout(insertion);
    il->addWidget(checkBox(insertion, "chkGuessSalutation",
                           "When First Name or Surname are missing, extract from the Full Name"));
    il->addWidget(checkBox(insertion, "chkallowfromaddressasentry",
                           "If the subscribe e-mail address is not given, use the From address"));
    il->addWidget(checkBox(insertion, "chkUpdateFieldsofOldEntry",
                           "When an entry already exists update the fields with the new values"));
    l->addWidget(insertion);
    auto *database = group(p, nullptr, "Database Setting");
    auto *dl = new QVBoxLayout(database);
    dl->addWidget(checkBox(database, "chkStrictChangeDetection",
                           "Strict detection of Database changes (lower performance)"));
    // The cache limit runs from 100 to 50000 records, with the arrows stepping by 500, so from 100
    // they give 600, then 1100.
    dl->addLayout(row({checkBox(database, "chkLimitDBCache", "Limit caching of database records to:"),
                       spin(database, "spncachesize", "Records cached", 100, 50000, 500),
                       label(database, nullptr, "records")}));
    dl->addWidget(checkBox(database, "chkMaintainLog", "Maintain Log File of Database Changes"));
    l->addWidget(database);
    auto *backup = group(p, nullptr, "Back Up Options");
    auto *bl = new QVBoxLayout(backup);
    QLabel *fileLabel = label(backup, nullptr, "Default Back Up Filename:");
    // Read-only; BitBtn5 ("...") beside it picks the file name.
    QLineEdit *file = edit(backup, "edtBackUpFile", "Default back-up file name", true);
    fileLabel->setBuddy(file);
    bl->addWidget(fileLabel);
    bl->addLayout(row({file, button(backup, "BitBtn5", "...", "Choose the back-up file name")}, false));
    bl->addWidget(checkBox(backup, "chknewBUfilename", "Always save back-up file to a new file name"));
    bl->addWidget(checkBox(backup, "chkBUOnEXit", "Always back up the database on exit"));
    l->addWidget(backup);
    // Both buttons sit on the page itself, outside any group. btnEmailSoftware's accessible name
    // equals its caption, while btnAdvanced's drops the trailing "..".
    l->addLayout(row({button(p, "btnEmailSoftware", "Specify E-mail Software", "Specify E-mail Software"),
                      button(p, "btnAdvanced", "Advanced Options..", "Advanced Options")}));
    l->addStretch();
    return p;
}

} // namespace orv::ui
