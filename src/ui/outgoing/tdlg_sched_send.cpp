// The schedule dialog's controls and their rules (a changed date picks "Start at the date:", a changed
// count picks batches, the delay only with batches); the checks and the item are the core's.
#include "ui/outgoing/tdlg_sched_send.h"

#include "app/application.h"
#include "app/schedule_message.h"
#include "outgoing/mail/mail_send.h"
#include "ui/core/help.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Help topic number for the Help button and the example link.
constexpr int kHelpTopic = 14;

// Packs a draft and a recipient choice into a SendRequest so the second constructor can delegate
// to the first.
app::SendRequest requestOf(const outgoing::MessageDraft &draft, const app::RecipientChoice &recipients) {
    app::SendRequest r;
    r.draft = draft;
    r.recipients = recipients;
    return r;
}

QSpinBox *spinBox(const char *name, const char *accessibleName, int minimum, int maximum, int value,
                  QWidget *parent) {
    auto *b = new QSpinBox(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessibleName);
    // The range is set before the value: a QSpinBox starts with the range 0 to 99, so setting 1000
    // first would clamp it to 99.
    b->setRange(minimum, maximum);
    b->setValue(value);
    return b;
}

QRadioButton *radio(const char *name, const char *text, QButtonGroup *group, QWidget *parent) {
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(name);
    // Adding to the group makes the buttons exclusive, as QButtonGroup is exclusive by default;
    // each group in build is one question.
    group->addButton(b);
    return b;
}
} // namespace

TdlgSchedSend::TdlgSchedSend(app::Application &app, const app::SendRequest &request, QWidget *parent)
    : QDialog(parent), app_(app), request_(request) {
    // The fields start from a default choice: an empty name becomes "Mail-Out" with the current
    // time, and the method comes from the settings.
    build(false);
    ShowScheduleSettings({});
}

TdlgSchedSend::TdlgSchedSend(app::Application &app, const outgoing::MessageDraft &draft,
                             const app::RecipientChoice &recipients, QWidget *parent)
    : TdlgSchedSend(app, requestOf(draft, recipients), parent) {}

TdlgSchedSend::TdlgSchedSend(app::Application &app, std::int64_t index, QWidget *parent)
    : QDialog(parent), app_(app), editing_(index) {
    build(true);
    std::optional<outgoing::ScheduleItem> item;
    try {
        item = app_.schedules().item(index);
    } catch (const std::exception &) {
        core::debugCaught("ShowScheduleSettings", &app_.logs);
    }
    if (!item) {
        app_.op.inform("Error displaying Schedule settings!");
        // The dialog still opens with default fields after the message, so it can be cancelled.
        ShowScheduleSettings({});
        return;
    }
    ShowScheduleSettings(app_.schedules().ShowScheduleSettings(*item));
}

void TdlgSchedSend::build(bool editing) {
    setObjectName("dlgSchedSend");
    setWindowTitle("Schedule Sending of this Message");
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        "This function allows you to send a message at a later date, or to send your mailing in batches "
        "(e.g. to minimize your server load you might only want to send messages to 5000 recipients per "
        "day)",
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *lblName = new QLabel("Specify a name for this Mailing:", this);
    edtName = new QLineEdit(this);
    edtName->setObjectName("edtName");
    edtName->setMaxLength(50);
    lblName->setBuddy(edtName);
    layout->addWidget(lblName);
    layout->addWidget(edtName);

    // When the first batch goes.
    auto *start = new QGroupBox("When do you want to start sending these message?", this);
    auto *startGrid = new QGridLayout(start);
    auto *startGroup = new QButtonGroup(this);
    rdbStartNow = radio("rdbStartNow", "Start Now", startGroup, start);
    rdbStartAt = radio("rdbStartAt", "Start at the date:", startGroup, start);
    rdbStartByHand =
        radio("rdbStartByHand", "Do not begin until I start it under View|Scheduled Mail Messages...",
              startGroup, start);
    dtpDate = new QDateEdit(start);
    dtpDate->setObjectName("dtpDate");
    dtpDate->setAccessibleName("Start date");
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat("yyyy-MM-dd");
    dtpTime = new QTimeEdit(start);
    dtpTime->setObjectName("dtpTime");
    dtpTime->setAccessibleName("Start time");
    dtpTime->setDisplayFormat("HH:mm");
    // The clock's seconds become a local date-time; the pickers start at today and the current
    // minute, with seconds dropped.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(app_.clock.now());
    // The earliest date that can be picked is the day before today.
    dtpDate->setMinimumDate(now.date().addDays(-1));
    dtpDate->setDate(now.date());
    dtpTime->setTime(QTime(now.time().hour(), now.time().minute()));
    startGrid->addWidget(rdbStartNow, 0, 0, 1, 3);
    startGrid->addWidget(rdbStartAt, 1, 0);
    startGrid->addWidget(dtpDate, 1, 1);
    startGrid->addWidget(dtpTime, 1, 2);
    startGrid->addWidget(rdbStartByHand, 2, 0, 1, 3);
    layout->addWidget(start);

    // How many recipients a batch takes.
    auto *count = new QGroupBox("How many recipients do you want to send to with each batch?", this);
    auto *countGrid = new QGridLayout(count);
    auto *countGroup = new QButtonGroup(this);
    rdbAllRecipients =
        radio("rdbAllRecipients", "Send messages to all recipients (at the date above) ", countGroup, count);
    rdbBatches = radio("rdbBatches", "Send messages to ", countGroup, count);
    // From 1 to 1,000,000 recipients per batch, stepping by 100 and starting at 1000.
    spnBatchCount = spinBox("spnBatchCount", "Recipients per batch", 1, 1000000, 1000, count);
    spnBatchCount->setSingleStep(100);
    countGrid->addWidget(rdbAllRecipients, 0, 0, 1, 3);
    countGrid->addWidget(rdbBatches, 1, 0);
    countGrid->addWidget(spnBatchCount, 1, 1);
    countGrid->addWidget(new QLabel("recipients", count), 1, 2);
    layout->addWidget(count);

    // The pause between batches: only with batches.
    auto *between = new QGroupBox(this);
    between->setObjectName("grpBetween");
    auto *betweenGrid = new QGridLayout(between);
    auto *betweenGroup = new QButtonGroup(this);
    rdbDelay = radio("rdbDelay", "With a", betweenGroup, between);
    // The delay is 1 to 24 of the unit chosen next; hours (row 1) is the starting unit.
    spnEvery = spinBox("spnEvery", "Delay between each batch", 1, 24, 1, between);
    cmbUnit = new QComboBox(between);
    cmbUnit->setObjectName("cmbUnit");
    cmbUnit->setAccessibleName("Unit of the delay");
    cmbUnit->addItems({"minutes", "hours", "days"});
    cmbUnit->setCurrentIndex(1);
    rdbBatchByHand =
        radio("rdbBatchByHand", "Do not begin each batch until I start it under View|Scheduled Mail...",
              betweenGroup, between);
    betweenGrid->addWidget(rdbDelay, 0, 0);
    betweenGrid->addWidget(spnEvery, 0, 1);
    betweenGrid->addWidget(cmbUnit, 0, 2);
    betweenGrid->addWidget(new QLabel("delay between each batch", between), 0, 3);
    betweenGrid->addWidget(rdbBatchByHand, 1, 0, 1, 4);
    layout->addWidget(between);

    auto *methodRow = new QHBoxLayout;
    auto *lblMethodCaption = new QLabel("Sending Method:", this);
    lblMethod = new QLabel(this);
    lblMethod->setObjectName("lblMethod");
    lblMethod->setAccessibleName("Sending Method:");
    btnChangeMethod = new QPushButton("Change...", this);
    btnChangeMethod->setObjectName("btnChangeMethod");
    methodRow->addWidget(lblMethodCaption);
    methodRow->addWidget(lblMethod, 1);
    methodRow->addWidget(btnChangeMethod);
    layout->addLayout(methodRow);
    // The sending method row is shown only when editing, since only then does choice carry a
    // method.
    for (QWidget *w : std::initializer_list<QWidget *>{lblMethodCaption, lblMethod, btnChangeMethod})
        w->setVisible(editing);

    lnkExample = new QLabel("<a href=\"help\">View an Example Schedule</a>", this);
    lnkExample->setObjectName("lnkExample");
    lnkExample->setAccessibleName("View an Example Schedule");
    lnkExample->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The example link shows only when a new item is being made.
    lnkExample->setVisible(!editing);
    layout->addWidget(lnkExample);

    auto *note =
        new QLabel("Note:  Scheduled sending will not occur while ORV is not running.  If a scheduled "
                   "sending is missed because ORV is closed, then the schedule will recommence the "
                   "next time you run ORV",
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QDialogButtonBox::Ok);
    btnOK->setObjectName("btnOK");
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");
    buttons->addButton(helpButton(this, kHelpTopic), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);

    // The link's href is ignored; any activation opens the help topic.
    connect(lnkExample, &QLabel::linkActivated, this, [] { showHelp(kHelpTopic); });
    connect(btnOK, &QPushButton::clicked, this, &TdlgSchedSend::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnChangeMethod, &QPushButton::clicked, this, &TdlgSchedSend::btnChangeMethodClick);
    // toggled fires on both checking and unchecking, so the delay group follows rdbBatches either
    // way.
    connect(rdbBatches, &QRadioButton::toggled, this, &TdlgSchedSend::enableBetweenBatches);
    // A value changed by hand chooses the option it belongs to.
    connect(dtpDate, &QDateEdit::dateChanged, rdbStartAt, [this] { rdbStartAt->setChecked(true); });
    connect(dtpTime, &QTimeEdit::timeChanged, rdbStartAt, [this] { rdbStartAt->setChecked(true); });
    connect(spnBatchCount, &QSpinBox::valueChanged, rdbBatches, [this] { rdbBatches->setChecked(true); });
    connect(spnEvery, &QSpinBox::valueChanged, rdbDelay, [this] { rdbDelay->setChecked(true); });
    connect(cmbUnit, &QComboBox::currentIndexChanged, rdbDelay, [this] { rdbDelay->setChecked(true); });
}

void TdlgSchedSend::ShowScheduleSettings(const outgoing::ScheduleChoice &c) {
    using Start = outgoing::ScheduleChoice::Start;
    using Unit = outgoing::ScheduleChoice::Unit;
    // The values first: setting them picks their options, which the choice then overrules.
    edtName->setText(QString::fromStdString(c.name));
    // An empty stored name becomes "Mail-Out " plus the current time text, so the empty-name check
    // on OK passes on an untouched dialog.
    if (edtName->text().isEmpty())
        edtName->setText(QString::fromStdString("Mail-Out " + outgoing::timeText(app_.clock.now())));
    // Only a start "At" moves the pickers; otherwise they keep today and the current minute from
    // build.
    if (c.start == Start::At) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(c.at);
        dtpDate->setDate(at.date());
        dtpTime->setTime(at.time());
    }
    // These setters can check rdbBatches and rdbDelay through the value signals, but only when a
    // value actually changes; the setChecked calls below overrule that.
    spnBatchCount->setValue(c.batchCount);
    spnEvery->setValue(c.every);
    // Minutes, hours and days map to the combo's rows 0, 1 and 2, the same order in which choice
    // reads them back.
    cmbUnit->setCurrentIndex(c.unit == Unit::Minutes ? 0 : c.unit == Unit::Hours ? 1 : 2);
    (c.start == Start::Now  ? rdbStartNow
     : c.start == Start::At ? rdbStartAt
                            : rdbStartByHand)
        ->setChecked(true);
    (c.allAtOnce ? rdbAllRecipients : rdbBatches)->setChecked(true);
    (c.byHandBetween ? rdbBatchByHand : rdbDelay)->setChecked(true);
    // A stored item without its own method shows the settings' email method.
    method_ = c.sendType.value_or(app_.settings.EmailMethod);
    lblMethod->setText(QString::fromStdString(outgoing::sendingMethodName(method_)));
    // Called here because toggled fires only when rdbBatches changes state, so the delay group's
    // state matches even when no toggle happened.
    enableBetweenBatches();
}

outgoing::ScheduleChoice TdlgSchedSend::choice() const {
    using Start = outgoing::ScheduleChoice::Start;
    using Unit = outgoing::ScheduleChoice::Unit;
    outgoing::ScheduleChoice c;
    c.name = edtName->text().toStdString();
    // When neither "Start Now" nor "Start at the date:" is checked, the start counts as by hand.
    c.start = rdbStartNow->isChecked() ? Start::Now : rdbStartAt->isChecked() ? Start::At : Start::ByHand;
    // The time of day joins the date: the two pickers make one moment.
    c.at = QDateTime(dtpDate->date(), QTime(dtpTime->time().hour(), dtpTime->time().minute()))
               .toSecsSinceEpoch();
    c.allAtOnce = rdbAllRecipients->isChecked();
    c.batchCount = spnBatchCount->value();
    c.byHandBetween = rdbBatchByHand->isChecked();
    // The delay fields are read even while disabled, so their values go into the choice whether or
    // not batches are chosen.
    c.every = spnEvery->value();
    // Row 0 is minutes, row 1 hours, and any other row days.
    c.unit = cmbUnit->currentIndex() == 0   ? Unit::Minutes
             : cmbUnit->currentIndex() == 1 ? Unit::Hours
                                            : Unit::Days;
    // Only an edited item carries a method; for a new item the choice leaves it unset.
    if (editing_ != 0)
        c.sendType = method_;
    return c;
}

void TdlgSchedSend::enableBetweenBatches() {
    // The delay group is usable only while batches ("Send messages to") are chosen.
    for (QWidget *w : std::initializer_list<QWidget *>{rdbDelay, spnEvery, cmbUnit, rdbBatchByHand})
        w->setEnabled(rdbBatches->isChecked());
}

void TdlgSchedSend::btnOKClick() {
    // Only an empty name blocks OK, and the focus goes back to the name box.
    if (edtName->text().isEmpty()) {
        app_.op.inform("You have not specified a name for this delivery.");
        edtName->setFocus();
        return;
    }
    accept();
}

void TdlgSchedSend::btnChangeMethodClick() {
    // The picker starts from the method shown and its result replaces it, so choice stores the new
    // one.
    method_ = outgoing::GetSendingMethod(app_.settings, app_.op, method_, false, {});
    lblMethod->setText(QString::fromStdString(outgoing::sendingMethodName(method_)));
}

std::optional<outgoing::ScheduleChoice> TdlgSchedSend::ask() {
    // The base class's exec is called by name, because a plain exec() call would dispatch to the
    // override and run the whole flow again.
    if (QDialog::exec() != QDialog::Accepted)
        return std::nullopt;
    return choice();
}

int TdlgSchedSend::exec() {
    if (request_) {
        // When making an item, scheduleMessage drives the flow and calls ask to show the dialog; a
        // nonzero index means the item was stored. Example: Cancel in ask yields nothing, created_
        // stays 0 and exec returns Rejected.
        created_ = app::scheduleMessage(app_, *request_, [this] { return ask(); });
        // setResult keeps result() in line with what exec returns.
        setResult(created_ != 0 ? QDialog::Accepted : QDialog::Rejected);
        return result();
    }
    if (QDialog::exec() != QDialog::Accepted)
        return QDialog::Rejected;
    outgoing::Schedules &schedules = app_.schedules();
    // The item is read again after OK, so an item that no longer exists ends as Rejected without
    // saving.
    std::optional<outgoing::ScheduleItem> item = schedules.item(editing_);
    if (!item)
        return QDialog::Rejected;
    if (!schedules.SaveScheduleSettings(*item, choice())) {
        // A completed item was said; any other refusal is a failure to store.
        if (item->status != outgoing::Completed)
            app_.op.warn("Error saving schedule settings");
        // The result is set so that result() also reads Rejected after a refused save.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // On success result() already reads Accepted from the dialog loop.
    return QDialog::Accepted;
}

} // namespace orv::ui
