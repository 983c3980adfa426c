// A tiny HTTP/1.0 server on the loopback interface that answers every request alike.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

class HttpStub : public QObject {
public:
    explicit HttpStub(QByteArray status = "200 OK", QByteArray body = defaultBody())
        : status_(std::move(status)), body_(std::move(body)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    static QByteArray defaultBody() {
        return "<html><body style=\"margin:0;background:#fc0\">Banner</body></html>";
    }

    bool listening() const { return server_.isListening(); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    int requests() const { return requests_; }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                pending_.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void answer(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        pending_.remove(socket);
        ++requests_;
        socket->write("HTTP/1.0 " + status_ + "\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray status_;
    QByteArray body_;
    QHash<QTcpSocket*, QByteArray> pending_;
    int requests_ = 0;
};
