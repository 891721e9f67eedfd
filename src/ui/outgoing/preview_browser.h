// The message preview: HTML shown as a mail program would, the pictures of the message from their
// files, nothing fetched from the network and no link followed.
#pragma once

#include <QMap>
#include <QTextBrowser>
#include <string>
#include <vector>

namespace orv::ui {

class PreviewBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit PreviewBrowser(QWidget *parent = nullptr);

    // Shows html; an <img> whose source is the file name of one of pictures shows that file.
    void showMessage(const QString &html, const std::vector<std::string> &pictures);

    QVariant loadResource(int type, const QUrl &name) override;

private:
    QMap<QString, QString> pictures_; // file name -> path
};

} // namespace orv::ui
