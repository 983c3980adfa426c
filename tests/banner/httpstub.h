// A tiny HTTP/1.0 server on the loopback interface, plain or over TLS. Every request gets the same
// answer unless its path, or its method and path, was given one of its own; it keeps the request
// line of everything it was asked.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

// Hands out each connection at once; over TLS, as a socket whose handshake has begun (what the
// server reads from it is what the handshake let through).
class StubServer : public QTcpServer {
public:
    std::optional<QSslConfiguration> tls;

protected:
    void incomingConnection(qintptr descriptor) override {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setSslConfiguration(*tls);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }
};

class HttpStub : public QObject {
public:
    struct Answer {
        QByteArray status = "200 OK";
        QByteArray body = defaultBody();
        QByteArray headers; // extra header lines, each ending in "\r\n"
        QByteArray contentType = "text/html";
    };

    explicit HttpStub(QByteArray status = "200 OK", QByteArray body = defaultBody())
        : answer_{std::move(status), std::move(body), {}} {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    static QByteArray defaultBody() {
        return "<html><body style=\"margin:0;background:#fc0\">Banner</body></html>";
    }

    // request: "/path" for every method, or "HEAD /path" for one
    void answer(const QByteArray& request, Answer answer) {
        answers_.insert(request, std::move(answer));
    }

    // From now on the server speaks HTTPS with this certificate and key.
    void useTls(const QSslConfiguration& tls) { server_.tls = tls; }

    bool listening() const { return server_.isListening(); }
    // host: "127.0.0.1", or "localhost" for the same server under another host name
    QUrl url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const {
        return QUrl(QStringLiteral("%1://%2:%3%4")
                        .arg(server_.tls ? QStringLiteral("https") : QStringLiteral("http"), host)
                        .arg(server_.serverPort())
                        .arg(path));
    }
    int requests() const { return static_cast<int>(requestLines_.size()); }
    // "GET /dispbanner.php", "HEAD /dispbanner.php", ...
    const std::vector<QByteArray>& requestLines() const { return requestLines_; }
    bool asked(const QByteArray& path) const {
        for (const QByteArray& line : requestLines_)
            if (line.endsWith(' ' + path))
                return true;
        return false;
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { reply(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                pending_.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void reply(QTcpSocket* socket) {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        pending_.remove(socket);
        const QByteArray method = words.value(0);
        const QByteArray path = words.value(1);
        const QByteArray line = method + ' ' + path;
        requestLines_.push_back(line);
        const Answer& answer = answers_.contains(line)   ? answers_[line]
                               : answers_.contains(path) ? answers_[path]
                                                         : answer_;
        socket->write("HTTP/1.0 " + answer.status + "\r\nContent-Type: " + answer.contentType +
                      "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n" +
                      answer.headers + "Connection: close\r\n\r\n");
        if (method != "HEAD")
            socket->write(answer.body);
        socket->disconnectFromHost();
    }

    StubServer server_;
    Answer answer_;
    QHash<QByteArray, Answer> answers_;
    QHash<QTcpSocket*, QByteArray> pending_;
    std::vector<QByteArray> requestLines_;
};

// An address on the loopback interface where nothing listens, so that a connection to it is
// refused at once; invalid if no free port could be found.
inline QUrl closedLoopbackUrl(const QString& path) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(probe.serverPort()).arg(path));
}
