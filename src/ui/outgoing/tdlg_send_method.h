// The "E-mail Sending Method" chooser: one choice per sending method with its two explanations, and
// "Settings..." for SMTP and for the relay server. The rules on what may be chosen are the core's.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace orv::ui {

class TdlgSendMethod : public QDialog {
    Q_OBJECT
public:
    // enabled[i] tells whether method i (0 to 4) may be chosen; current is preselected.
    TdlgSendMethod(int current, const std::vector<bool> &enabled, QWidget *parent = nullptr);

    // The chosen method number, -1 when none is chosen.
    int chosen() const;

    // The SMTP and relay settings dialogs of "Settings..."; a button without one stays disabled.
    std::function<void()> smtpSettings, relaySettings;

    std::array<QRadioButton *, 5> rdbMethod{};
    QPushButton *btnSMTPSettings = nullptr, *btnRelaySettings = nullptr, *btnOK = nullptr,
                *btnCancel = nullptr;

private:
    void updateSettingsButtons();
    QButtonGroup *group_ = nullptr;
};

} // namespace orv::ui
