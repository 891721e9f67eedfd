// One running desktop per home folder: a second start hands its arguments to the running one, which
// comes to the front, and ends; when the running one does not answer within the time allowed, the
// second start runs on as a normal instance.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace orv::ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The name of the local socket for this user and home folder.
    static QString serverName(const QString &home);

    explicit SingleInstance(const QString &home, QObject *parent = nullptr);

    // True when a running instance took the arguments (this one should end). Otherwise this
    // instance listens for later starts (unless the running one timed out, when it runs on alone).
    bool handOver(const QStringList &arguments, int timeoutMs = 10000);

    // Called in the running instance when a later start handed over its arguments.
    std::function<void(const QStringList &)> onSecondStart;

private:
    void listen();
    void acceptConnection();
    QString name_;
    QLocalServer *server_ = nullptr;
};

} // namespace orv::ui
