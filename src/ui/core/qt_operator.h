// The desktop's operator: Qt message boxes with the core's texts and button sets, the input dialogs,
// the progress window and the status-bar gauge.
#pragma once

#include "core/operator.h"
#include "ui/core/tdlg_progress.h"
#include "ui/core/throttle.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace orv::ui {

class TdlgProgress;

// Not thread-safe: used from the desktop's thread only.
class QtOperator : public core::Operator {
public:
    explicit QtOperator(QWidget *parent = nullptr) : parent_(parent) {}
    ~QtOperator() override;

    // The window the dialogs are centred on (the main window once it exists).
    void setParentWindow(QWidget *parent) { parent_ = parent; }
    // Called before every modal box: the splash screen goes first so it never hides a question.
    std::function<void()> beforeModal;
    // The status-bar gauge of the main window (visible, percent).
    std::function<void(bool, int)> gaugeSink;

    core::Answer messageBox(core::BoxKind kind, core::Buttons buttons, const std::string &text) override;
    std::optional<std::string> inputBox(const std::string &caption, const std::string &prompt,
                                        const std::string &initial) override;
    void progressOpened(bool cancellable) override;
    void progressUpdated(const std::string &message, std::optional<int> percent) override;
    void progressClosed() override;
    bool pumpEvents() override;
    void statusGauge(bool visible, int percent) override;
    std::optional<std::string> chooseGroup(const std::string &heading, const std::string &initial,
                                           const std::vector<std::string> &groups, bool allowBlank) override;
    std::optional<core::ChangeAddressInput> changeAddressDialog(const std::string &oldAddress,
                                                                const std::string &newAddress,
                                                                bool showIgnoreRules) override;
    std::optional<std::string> chooseDatabaseFolder() override;
    std::optional<core::ReprocessInput> reprocessDialog(const core::ReprocessInput &preset,
                                                        const std::vector<std::string> &groups) override;
    core::SenderMethodAnswer senderMethodDialog(const std::string &text) override;
    void beep() override;
    // The sending's windows: the error dialog, the stagger countdown, the method chooser, the
    // recipients viewer; and the events let through while a server is waited for.
    core::SendErrorAnswer sendErrorDialog(const std::string &text, bool canShowRecipients) override;
    core::StaggerAnswer staggerDialog(int seconds) override;
    std::optional<int> chooseSendingMethod(int current, const std::vector<bool> &enabled) override;
    std::optional<std::string> recipientsViewer(const std::vector<core::RecipientRow> &rows) override;
    std::optional<std::string> recipientListViewer(const std::vector<core::RecipientRow> &rows,
                                                   const core::RecipientListActions &actions) override;
    void whileWaiting() override;
    // The SMTP and relay settings dialogs the method chooser's "Settings..." buttons open.
    std::function<void()> smtpSettings, relaySettings;

    // The progress window while it exists.
    TdlgProgress *progressWindow() const { return progress_; }

private:
    void prepareModal();
    QWidget *dialogParent() const;
    QPointer<QWidget> parent_;
    QString lastDatabaseFolder_; // the Create/Open dialog's last folder
    QPointer<TdlgProgress> progress_;
    std::unique_ptr<Throttle> paint_;    // the progress window's paints
    static constexpr int kPaintMs = 100; // ten paints a second show a gauge moving smoothly
};

// The caption of a box of this kind.
const char *boxCaption(core::BoxKind kind);

} // namespace orv::ui
