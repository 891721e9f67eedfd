// The preview's browser: pictures by file name, remote addresses never loaded.
#include "ui/outgoing/preview_browser.h"

#include <QFileInfo>
#include <QImage>

namespace orv::ui {

PreviewBrowser::PreviewBrowser(QWidget *parent) : QTextBrowser(parent) {
    // Both off: a clicked link only emits anchorClicked, so the preview never navigates or opens
    // another program.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void PreviewBrowser::showMessage(const QString &html, const std::vector<std::string> &pictures) {
    // Cleared first so the last message's pictures cannot answer; of two with one file name, the
    // later path wins.
    pictures_.clear();
    for (const auto &p : pictures) {
        const QString path = QString::fromStdString(p);
        pictures_.insert(QFileInfo(path).fileName(), path);
    }
    setHtml(html);
}

QVariant PreviewBrowser::loadResource(int type, const QUrl &name) {
    if (type == QTextDocument::ImageResource) {
        // Matched against the whole URL text, so only a bare file name as the source finds its
        // picture.
        const auto it = pictures_.find(name.toString());
        if (it != pictures_.end())
            return QImage(it.value());
    }
    // A scheme other than file yields an empty result; relative names still reach the base class.
    if (!name.scheme().isEmpty() && !name.isLocalFile())
        return {}; // a preview reaches no server
    return QTextBrowser::loadResource(type, name);
}

} // namespace orv::ui
