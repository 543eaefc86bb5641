#include "live_connection.h"

#include <QTcpSocket>

#include "live/keep_alive.h"

namespace zelvora {

LiveConnection::LiveConnection(QObject* parent) : QObject(parent) {}

LiveConnection::~LiveConnection() { Close(); }

void LiveConnection::Open(const QString& host, quint16 port) {
    Close();
    socket_ = new QTcpSocket(this);
    socket_->setReadBufferSize(kReadBufferBytes);
    phase_ = Phase::Connecting;
    lost_ = false;
    connect(socket_, &QTcpSocket::connected, this, [this] {
        phase_ = Phase::Connected;
        // A peer that vanished without a reset is noticed by the probes; a
        // socket that refuses them still works, only without them.
        EnableKeepAlive(static_cast<int>(socket_->socketDescriptor()));
        emit connected();
        // Bytes may have come with the connection itself.
        if (socket_ && socket_->bytesAvailable() > 0) QueueSlice();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &LiveConnection::QueueSlice);
    connect(socket_, &QTcpSocket::errorOccurred, this, &LiveConnection::SocketErrorOccurred);
    connect(socket_, &QTcpSocket::disconnected, this, &LiveConnection::SocketDisconnected);
    socket_->connectToHost(host, port);
}

qintptr LiveConnection::SocketDescriptor() const { return socket_ ? socket_->socketDescriptor() : -1; }

void LiveConnection::Close() {
    phase_ = Phase::Idle;
    sliceQueued_ = false;
    lost_ = false;
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LiveConnection::QueueSlice() {
    if (sliceQueued_ || !socket_) return;
    sliceQueued_ = true;
    QMetaObject::invokeMethod(this, &LiveConnection::ReadSlice, Qt::QueuedConnection);
}

void LiveConnection::ReadSlice() {
    if (!sliceQueued_ || !socket_) return;
    sliceQueued_ = false;
    const QByteArray bytes = socket_->read(kSliceBytes);
    if (!bytes.isEmpty()) {
        bytesReceived_ += bytes.size();
        ++slicesRead_;
        if (receiver_) receiver_(bytes.constData(), bytes.size());
        emit sliceRead();
    }
    // The receiver or a slot may have closed the connection.
    if (!socket_) return;
    if (socket_->bytesAvailable() > 0) {
        QueueSlice();
    } else if (lost_) {
        FinishLost();
    }
}

void LiveConnection::SocketErrorOccurred(QAbstractSocket::SocketError error) {
    if (phase_ != Phase::Connecting || !socket_) return; // a broken connection ends in SocketDisconnected
    const QString reason = socket_->errorString();
    Close();
    emit attemptFailed(error, reason);
}

void LiveConnection::SocketDisconnected() {
    if (!socket_) return;
    lost_ = true;
    lostReason_ = socket_->error() == QAbstractSocket::RemoteHostClosedError ? QString("the server closed the connection")
                                                                              : socket_->errorString();
    // Bytes that came before the end are handed on first.
    if (socket_->bytesAvailable() > 0) {
        QueueSlice();
    } else if (!sliceQueued_) {
        FinishLost();
    }
}

void LiveConnection::FinishLost() {
    const QString reason = lostReason_;
    Close();
    emit connectionLost(reason);
}

} // namespace zelvora
