// The recipients dialog's controls, its count off the window's thread, and the choice it hands back.
#include "ui/outgoing/tdlg_add_recip.h"

#include "app/application.h"
#include "outgoing/recipient_counter.h"
#include "outgoing/recipients.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextStream>
#include <QVBoxLayout>

namespace orv::ui {

using outgoing::RecipientMode;

// Only what the send dialog supplies is kept: given_ records the mode the choice arrived with,
// before anything below writes choice_.mode. perEmail_ starts from the MessageRecipientCount
// setting until setRecipientsPerEmail replaces it. The constructor ends with setSelection, which
// checks a mode button and so starts the first count.
TdlgAddRecip::TdlgAddRecip(app::Application &app, app::RecipientChoice &choice, QWidget *parent)
    : QDialog(parent), app_(app), choice_(choice), given_(choice.mode),
      perEmail_(app.settings.MessageRecipientCount) {
    setObjectName("dlgAddRecip");
    setWindowTitle("Message Recipients");
    resize(560, 600);
    // The dialog's layout must exist before buildMode and buildExtras run, because both add their
    // group boxes through layout().
    auto *layout = new QVBoxLayout(this);
    buildMode();
    buildExtras();
    lblcount = new QLabel(this);
    lblcount->setObjectName("lblcount");
    lblcount->setAccessibleName("Recipient count");
    layout->addWidget(lblcount);
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // The choice as the send dialog left it; a first opening keeps the dialog's defaults.
    if (choice_.mode) {
        chkvalidity->setChecked(choice_.ignoreInvalid);
        // Each line is followed by a line break, so the lines "a" and "b" become "a\nb\n".
        // manualChanged then counts 2, and writeChoice drops the empty line after the last break,
        // which gives back the same two lines.
        memCustom->setPlainText(QString::fromStdString([&] {
            std::string text;
            for (const auto &line : choice_.manualLines)
                text += line + "\n";
            return text;
        }()));
    }
    for (const auto &a : choice_.to)
        lbxTo->addItem(QString::fromStdString(a));
    for (const auto &a : choice_.cc)
        lbxCC->addItem(QString::fromStdString(a));
    // A default selection picks the starting mode button from given_; the send dialog's own
    // setSelection call later offers the real selection.
    setSelection({});
    // The handler is connected after the restored text is in place, so setting that text does not
    // count by itself; a restored manual list is counted through setSelection.
    connect(memCustom, &QPlainTextEdit::textChanged, this, [this] { manualChanged(); });
}

TdlgAddRecip::~TdlgAddRecip() {
    // The body runs before the QDialog base and its child widgets are destroyed, so the counter
    // goes first.
    counter_.reset(); // a count still running reports nothing any more
}

void TdlgAddRecip::buildMode() {
    auto *group = new QGroupBox("Message Recipients", this);
    auto *g = new QVBoxLayout(group);
    g->addWidget(new QLabel("Who is this message being sent to?", group));
    rdball = new QRadioButton("Send to all entries in the mailing list", group);
    rdball->setObjectName("rdball");
    rdball->setToolTip("The message will be sent to every address in your mailing list");
    rdbCurrentSelection = new QRadioButton("Send to entries in the Selected Groups", group);
    rdbCurrentSelection->setObjectName("rdbCurrentSelection");
    rdbCurrentSelection->setToolTip(
        "The message will only be sent to the entries from your current search or group selection");
    rdbManual = new QRadioButton("Send to the entries that I have specified below:", group);
    rdbManual->setObjectName("rdbManual");
    rdbManual->setToolTip("If this option is specified then you can paste a set of e-mail addresses to use "
                          "for sending your mail in the space below");
    // The three buttons share one handler that acts only for the button turned on. A change of
    // mode also toggles the button turned off, and this keeps it to one count per change.
    for (QRadioButton *r : {rdball, rdbCurrentSelection, rdbManual}) {
        g->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rdballClick();
        });
    }
    memCustom = new QPlainTextEdit(group);
    memCustom->setObjectName("memCustom");
    memCustom->setAccessibleName("Addresses to send to, one a line");
    memCustom->setLineWrapMode(QPlainTextEdit::NoWrap);
    g->addWidget(memCustom);
    auto *buttons = new QHBoxLayout;
    btnPasteRecip = new QPushButton("Paste", group);
    btnPasteRecip->setObjectName("btnPasteRecip");
    btnPasteRecip->setToolTip("Paste a list of e-mail addresses from the clipboard");
    btnLoadRecip = new QPushButton("Load from File...", group);
    btnLoadRecip->setObjectName("btnLoadRecip");
    btnLoadRecip->setToolTip("Load a list of e-mail addresses from a file");
    btnScan = new QPushButton("From Mail Folder...", group);
    btnScan->setObjectName("btnScan");
    btnScan->setToolTip("Obtains a list of e-mail addresses from the messages in your e-mail software");
    chkvalidity = new QCheckBox("Ignore Invalid addresses", group);
    chkvalidity->setObjectName("chkvalidity");
    chkvalidity->setChecked(true);
    chkvalidity->setToolTip(
        "If checked all addresses are checked to ensure they are valid, invalid addresses "
        "will be saved to a file, rejects.txt");
    buttons->addWidget(btnPasteRecip);
    buttons->addWidget(btnLoadRecip);
    buttons->addWidget(btnScan);
    buttons->addStretch();
    buttons->addWidget(chkvalidity);
    g->addLayout(buttons);
    layout()->addWidget(group);
    connect(btnPasteRecip, &QPushButton::clicked, this, [this] { btnPasteRecipClick(); });
    connect(btnLoadRecip, &QPushButton::clicked, this, [this] { btnLoadRecipClick(); });
    // Found addresses replace the manual text, one per line; a nullopt result leaves the text as
    // it was.
    connect(btnScan, &QPushButton::clicked, this, [this] {
        if (!scanMailFolder)
            return;
        if (auto found = scanMailFolder()) {
            QStringList lines;
            for (const auto &a : *found)
                lines << QString::fromStdString(a);
            memCustom->setPlainText(lines.join('\n'));
        }
    });
}

void TdlgAddRecip::buildExtras() {
    auto *group = new QGroupBox("Extra Recipients", this);
    auto *g = new QGridLayout(group);
    auto *note =
        new QLabel("If you want all messages to also be sent to or CC'ed to a special address add it "
                   "here (All other addresses will appear in the bcc: field so they will be invisible "
                   "to recipients)",
                   group);
    note->setWordWrap(true);
    g->addWidget(note, 0, 0, 1, 4);
    // Each call builds one extra row: the label, the box and Add on row at, then the list and
    // Remove on row at + 1. To takes rows 1–2 and CC rows 3–4, below the note on row 0; cc chooses
    // the object names and which list the handlers act on.
    auto row = [&](int at, const char *caption, QLineEdit *&edit, QListWidget *&list, QPushButton *&add,
                   QPushButton *&remove, bool cc) {
        auto *label = new QLabel(caption, group);
        edit = new QLineEdit(group);
        edit->setObjectName(cc ? "edtCC" : "edtTo");
        label->setBuddy(edit);
        list = new QListWidget(group);
        list->setObjectName(cc ? "lbxCC" : "lbxTo");
        // The list keeps its addresses sorted, so writeChoice hands them back in alphabetical
        // order rather than the order they were added.
        list->setSortingEnabled(true);
        list->setAccessibleName(cc ? "Extra CC addresses" : "Extra To addresses");
        list->setMaximumHeight(70);
        add = new QPushButton("Add", group);
        add->setObjectName(cc ? "btnCCAdd" : "btnToAdd");
        add->setAccessibleName(cc ? "Add CC address" : "Add To address");
        remove = new QPushButton("Remove", group);
        remove->setObjectName(cc ? "btnCCRemove" : "btnToRemove");
        remove->setAccessibleName(cc ? "Remove CC address" : "Remove To address");
        g->addWidget(label, at, 0);
        g->addWidget(edit, at, 1);
        g->addWidget(add, at, 2);
        g->addWidget(list, at + 1, 1);
        g->addWidget(remove, at + 1, 2, Qt::AlignTop);
        connect(add, &QPushButton::clicked, this, [this, cc] { btnToAddClick(cc); });
        connect(remove, &QPushButton::clicked, this, [this, cc] { btnToRemoveClick(cc); });
        // Leaving the box adds what was typed (Return too).
        connect(edit, &QLineEdit::editingFinished, this, [this, cc] { addExtra(cc); });
        list->installEventFilter(this);
    };
    row(1, "To:", edtTo, lbxTo, btnToAdd, btnToRemove, false);
    row(3, "CC:", edtCC, lbxCC, btnCCAdd, btnCCRemove, true);
    layout()->addWidget(group);
}

void TdlgAddRecip::setSelection(const outgoing::ListSelection &selection) {
    selection_ = selection;
    // The selection mode is offered unless the list view is on the Information or All tab. When it
    // is not offered, the button's caption goes back to the generic text.
    const bool available = selection_.tabIndex != core::TabInformation && selection_.tabIndex != core::TabAll;
    rdbCurrentSelection->setEnabled(available);
    rdbCurrentSelection->setText(available ? QString::fromStdString(selection_.modeText)
                                           : "Send to entries in the Selected Groups");
    // A choice without a mode takes the selection while the list view shows one.
    RecipientMode mode = given_.value_or(available ? RecipientMode::CurrentSelection : RecipientMode::All);
    // A choice that came with CurrentSelection falls back to All when the selection is not
    // offered, for example while the list view shows the All tab.
    if (mode == RecipientMode::CurrentSelection && !available)
        mode = RecipientMode::All;
    QRadioButton *button = mode == RecipientMode::Manual             ? rdbManual
                           : mode == RecipientMode::CurrentSelection ? rdbCurrentSelection
                                                                     : rdball;
    // setChecked on a button that is already checked emits no toggled signal, so the count is
    // started directly. A new selection is still counted.
    if (button->isChecked())
        rdballClick();
    else
        button->setChecked(true); // its toggled handler counts
}

// Only the count line is re-formatted; nothing is counted again. If a count is still running, its
// result picks up the new value through showCount.
void TdlgAddRecip::setRecipientsPerEmail(int perEmail) {
    perEmail_ = perEmail;
    if (estimate_)
        showCount(*estimate_);
}

void TdlgAddRecip::rdballClick() {
    const bool manual = rdbManual->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{chkvalidity, btnPasteRecip, btnLoadRecip, memCustom})
        w->setEnabled(manual);
    btnScan->setEnabled(manual && static_cast<bool>(scanMailFolder));
    // The mode is written to the choice at once, unlike the lists and lines, which are written by
    // writeChoice.
    choice_.mode = manual                             ? RecipientMode::Manual
                   : rdbCurrentSelection->isChecked() ? RecipientMode::CurrentSelection
                                                      : RecipientMode::All;
    if (manual) {
        manualChanged();
        return;
    }
    // estimate() reports nullopt from here until a result arrives.
    estimate_.reset();
    lblcount->setText("Counting the recipients...");
    // With no database open, 0 is shown at once and no counting thread is started.
    if (!app_.db.DatabaseOpen) {
        showCount(0);
        return;
    }
    // The counter is created on the first count and reused for every later one.
    if (!counter_)
        counter_ = std::make_unique<outgoing::RecipientCounter>(app_.db);
    const bool selected = rdbCurrentSelection->isChecked();
    // The result comes on the counting thread: it is shown on the window's, unless a newer count
    // replaced it or the window has gone.
    auto shown = [this](std::uint64_t ticket, const outgoing::RecipientCount &r) {
        QMetaObject::invokeMethod(
            this,
            [this, ticket, r] {
                // Each start returns a new ticket, and ticket_ keeps only the latest one. A result
                // from an earlier count that finishes late is dropped, so it cannot overwrite the
                // newer line.
                if (ticket != ticket_)
                    return;
                if (!r.error.empty()) {
                    lblcount->setText(
                        QString::fromStdString("The recipients could not be counted: " + r.error));
                    return;
                }
                showCount(r.count);
            },
            Qt::QueuedConnection);
    };
    // The selection mode counts through the selection's SQL when it has any, and otherwise through
    // its filter. All passes an empty filter.
    ticket_ = selected && selection_.sql
                  ? counter_->countHere(*selection_.sql, shown)
                  : counter_->start(selected ? selection_.filter : std::string(), shown);
}

// Both the database counts and the manual line counts end here, and each one is formatted with the
// current perEmail_.
void TdlgAddRecip::showCount(std::int64_t count) {
    estimate_ = count;
    lblcount->setText(QString::fromStdString(outgoing::countLine(count, perEmail_, false)));
    emit counted(count);
}

void TdlgAddRecip::manualChanged() {
    if (!rdbManual->isChecked())
        return;
    // The lines of the list; the empty line after a last line break is none.
    const QTextDocument *doc = memCustom->document();
    // "a\nb\n" has three blocks, and the last is empty, so 2 is shown. An empty box has one empty
    // block and shows 0. Blank lines in the middle are counted.
    std::int64_t lines = doc->blockCount();
    if (doc->lastBlock().text().isEmpty())
        --lines;
    showCount(lines);
}

void TdlgAddRecip::btnPasteRecipClick() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) {
        app_.op.inform("Clipboard does not contain text!");
        return;
    }
    // The pasted text goes in at the cursor; it does not replace the list.
    memCustom->insertPlainText(text);
}

void TdlgAddRecip::btnLoadRecipClick() {
    // An empty path means the file dialog was cancelled. A file that opens replaces the whole
    // list.
    const QString file = chooseFile ? chooseFile()
                                    : QFileDialog::getOpenFileName(this, "Load from File", QString(),
                                                                   "Text Files (*.csv *.txt)");
    if (file.isEmpty())
        return;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        app_.op.warn("Load Error");
        return;
    }
    memCustom->setPlainText(QTextStream(&f).readAll());
}

void TdlgAddRecip::addExtra(bool cc) {
    QLineEdit *edit = cc ? edtCC : edtTo;
    const std::string text = edit->text().toStdString();
    // When the rules refuse the address, it stays in its box and nothing is written.
    if (!outgoing::mayAddExtra(app_.op, &app_.settings, cc ? outgoing::ExtraBox::CC : outgoing::ExtraBox::To,
                               text))
        return;
    (cc ? lbxCC : lbxTo)->addItem(QString::fromStdString(text));
    edit->clear();
    writeChoice();
}

void TdlgAddRecip::btnToAddClick(bool cc) {
    const std::string text = (cc ? edtCC : edtTo)->text().toStdString();
    // An empty box is passed to mayAddExtraClicked, which is also told whether both extra lists
    // are still empty. A non-empty box takes the same route as leaving it.
    if (text.empty()) {
        outgoing::mayAddExtraClicked(app_.op, &app_.settings,
                                     cc ? outgoing::ExtraBox::CC : outgoing::ExtraBox::To, text,
                                     lbxTo->count() == 0 && lbxCC->count() == 0);
        return;
    }
    addExtra(cc);
}

void TdlgAddRecip::btnToRemoveClick(bool cc) {
    QListWidget *list = cc ? lbxCC : lbxTo;
    if (QListWidgetItem *item = list->currentItem()) {
        // Deleting the item also takes it out of its list widget; with nothing selected, there is
        // only a beep.
        delete item;
        writeChoice();
    } else {
        app_.op.beep();
    }
}

void TdlgAddRecip::writeChoice() {
    auto items = [](QListWidget *list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i)->text().toStdString());
        return out;
    };
    choice_.to = items(lbxTo);
    choice_.cc = items(lbxCC);
    choice_.ignoreInvalid = chkvalidity->isChecked();
    choice_.manualLines.clear();
    // Splitting on line breaks keeps blank lines, and only one trailing empty line is dropped.
    // "a\n\nb\n" gives "a", "" and "b".
    const QStringList lines = memCustom->toPlainText().split('\n');
    for (const QString &line : lines)
        choice_.manualLines.push_back(line.toStdString());
    if (!choice_.manualLines.empty() && choice_.manualLines.back().empty())
        choice_.manualLines.pop_back();
}

bool TdlgAddRecip::eventFilter(QObject *watched, QEvent *event) {
    // Only Delete pressed in one of the two extra lists is taken; every other event goes on to
    // QDialog.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
        (watched == lbxTo || watched == lbxCC)) {
        btnToRemoveClick(watched == lbxCC);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgAddRecip::done(int result) {
    // Closing is the only way out (Escape too): what the dialog shows is the choice.
    writeChoice();
    // The choice is written before the base call, so it is complete by the time exec() returns.
    QDialog::done(result);
}

} // namespace orv::ui
