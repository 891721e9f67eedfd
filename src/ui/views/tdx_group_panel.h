// The grid's grouping panel: a strip above the grid that takes a column header dragged into it and
// groups the rows by that column; each grouped column stands in it as a button, in grouping order,
// and dragging that button back onto the grid ends the grouping by it.
#pragma once

#include <QFrame>
#include <QString>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMimeData;

namespace orv::ui {

class TdxGroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit TdxGroupPanel(QWidget *parent = nullptr);

    // The drag data that names a grid column (dxDBGrid1Item, ...), and the name it carries.
    static QMimeData *columnMime(const QString &column);
    static QString columnOf(const QMimeData *mime);

    // The grouped columns (name, caption) in grouping order.
    void setColumns(const std::vector<std::pair<QString, QString>> &columns);

signals:
    // A column dropped at a grouping level (the button it was dropped before; -1 for last).
    void groupRequested(const QString &column, int level);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *layout_ = nullptr;
    QLabel *lblHint_ = nullptr;
    std::vector<QWidget *> buttons_;
    QPoint pressAt_;
};

} // namespace orv::ui
