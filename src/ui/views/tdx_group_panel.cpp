// The grouping panel's drag and drop: header sections and its own buttons travel as column names.
#include "ui/views/tdx_group_panel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

namespace orv::ui {

namespace {
// Both columnMime and columnOf use this format, so any drag whose data comes from columnMime is
// accepted here, whether it started at a grid header or at one of this panel's buttons.
const char *kColumnMime = "application/x-orvantis-grid-column";
}

TdxGroupPanel::TdxGroupPanel(QWidget *parent) : QFrame(parent) {
    setObjectName("pnlGroupBy");
    setFrameShape(QFrame::StyledPanel);
    // Without this the panel receives no drag-enter, drag-move or drop events.
    setAcceptDrops(true);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(6, 4, 6, 4);
    lblHint_ = new QLabel("Drag a column header here to group by that column", this);
    lblHint_->setObjectName("lblGroupByHint");
    lblHint_->setEnabled(false);
    layout_->addWidget(lblHint_);
    // The stretch keeps the hint and the buttons packed at the left edge.
    layout_->addStretch();
    // The strip stays at least the hint's height plus 14 pixels, whether the hint or the buttons
    // are showing.
    setMinimumHeight(lblHint_->sizeHint().height() + 14);
}

// The caller owns the returned data until it hands it to a QDrag, which takes ownership.
QMimeData *TdxGroupPanel::columnMime(const QString &column) {
    auto *mime = new QMimeData;
    mime->setData(kColumnMime, column.toUtf8());
    return mime;
}

// An empty result means "not a column drag", so a column with an empty name can never be dropped
// here.
QString TdxGroupPanel::columnOf(const QMimeData *mime) {
    return mime && mime->hasFormat(kColumnMime) ? QString::fromUtf8(mime->data(kColumnMime)) : QString();
}

void TdxGroupPanel::setColumns(const std::vector<std::pair<QString, QString>> &columns) {
    for (QWidget *b : buttons_)
        delete b;
    buttons_.clear();
    // The hint shows only while nothing is grouped.
    lblHint_->setVisible(columns.empty());
    int at = 0;
    for (const auto &[name, caption] : columns) {
        auto *button = new QToolButton(this);
        button->setObjectName("grp" + name);
        button->setText(caption);
        button->setProperty("column", name);
        // Presses and moves on the button go to eventFilter, which starts the drag that carries
        // its column out.
        button->installEventFilter(this);
        // Buttons go in at indexes 0, 1, 2 and so on, ahead of the hint and the stretch, which
        // keeps them in grouping order.
        layout_->insertWidget(at++, button);
        buttons_.push_back(button);
    }
}

void TdxGroupPanel::dragEnterEvent(QDragEnterEvent *event) {
    if (!columnOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Accepting only on enter is not enough: each move must accept as well, or the drop is refused as
// the cursor travels.
void TdxGroupPanel::dragMoveEvent(QDragMoveEvent *event) {
    if (!columnOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TdxGroupPanel::dropEvent(QDropEvent *event) {
    const QString column = columnOf(event->mimeData());
    if (column.isEmpty())
        return;
    // Dropped left of a button: that button's level; anywhere else: the last level.
    int level = -1;
    const int x = event->position().toPoint().x();
    // For example, with button centres at x 40 and 120, a drop at x 90 gives level 1, and a drop
    // at x 150 gives -1.
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (x < buttons_[i]->geometry().center().x()) {
            level = static_cast<int>(i);
            break;
        }
    event->acceptProposedAction();
    emit groupRequested(column, level);
}

bool TdxGroupPanel::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!button)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The press point is in the button's coordinates, the same coordinates the move position
        // is measured in.
        pressAt_ = static_cast<QMouseEvent *>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            auto *drag = new QDrag(button);
            drag->setMimeData(columnMime(button->property("column").toString()));
            // exec returns only when the drag ends; returning true keeps the button from also
            // handling this move.
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace orv::ui
