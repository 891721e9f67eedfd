// The splash window shown from program entry until the main window has finished showing.
#pragma once

#include <QFrame>

namespace orv::ui {

class TdlgSplash : public QFrame {
    Q_OBJECT
public:
    explicit TdlgSplash(QWidget *parent = nullptr);
};

} // namespace orv::ui
