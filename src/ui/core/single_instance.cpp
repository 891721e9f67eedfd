// The single-instance hand-over over a local socket: the arguments as one line each, then an empty
// line; the running instance answers "OK" once its window is in front.
#include "ui/core/single_instance.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace orv::ui {

QString SingleInstance::serverName(const QString &home) {
    const QByteArray hash =
        QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QString("orvantis-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString &home, QObject *parent)
    : QObject(parent), name_(serverName(home)) {}

bool SingleInstance::handOver(const QStringList &arguments, int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(std::min(timeoutMs, 2000))) {
        QByteArray request;
        for (const QString &a : arguments)
            request += a.toUtf8().replace('\n', ' ') + '\n';
        request += '\n';
        socket.write(request);
        socket.flush();
        QByteArray answer;
        while (!answer.contains('\n') && elapsed.elapsed() < timeoutMs) {
            const int left = static_cast<int>(timeoutMs - elapsed.elapsed());
            if (socket.waitForReadyRead(std::max(left, 1)))
                answer += socket.readAll();
            else if (socket.state() != QLocalSocket::ConnectedState)
                break;
        }
        if (answer.startsWith("OK"))
            return true;
        // The running instance did not answer in time: run on as a normal instance, without taking
        // over its name.
        return false;
    }
    listen();
    return false;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A name left behind by a crashed instance: nobody answered above, so it can be taken over.
        QLocalServer::removeServer(name_);
        server_->listen(name_);
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (!buffer->endsWith("\n\n") && *buffer != "\n")
                return;
            QStringList arguments;
            for (const QByteArray &line : buffer->split('\n'))
                if (!line.isEmpty())
                    arguments << QString::fromUtf8(line);
            buffer->clear();
            if (onSecondStart)
                onSecondStart(arguments);
            socket->write("OK\n");
            socket->flush();
        });
    }
}

} // namespace orv::ui
