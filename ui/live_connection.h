// The socket of a live session: connects with QTcpSocket on the window's
// thread and hands the bytes that arrive to a receiver in bounded slices, so
// that a peer that floods the connection never holds the window up: each
// pass through the event loop reads at most kSliceBytes, the rest waits for
// a queued call, and input events run in between. It knows nothing of KISS.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "live/live_session.h"

class QTcpSocket;

namespace zelvora {

class LiveConnection : public QObject {
    Q_OBJECT
public:
    // Bytes read and handed on per pass through the event loop: what the
    // live session takes at once.
    static constexpr qint64 kSliceBytes = static_cast<qint64>(LiveSession::kFeedSliceBytes);
    // What the socket buffers beyond the slices; when full, TCP makes the peer wait.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    enum class Phase { Idle, Connecting, Connected };

    explicit LiveConnection(QObject* parent = nullptr);
    ~LiveConnection() override;

    // Takes every slice of bytes that arrives, in order.
    void SetReceiver(std::function<void(const char* data, qsizetype size)> receiver) { receiver_ = std::move(receiver); }

    // Starts connecting; `connected` or `attemptFailed` follows. An open
    // connection is closed first, silently.
    void Open(const QString& host, quint16 port);
    // Closes at once, dropping bytes not yet handed on; no signal follows.
    void Close();

    Phase CurrentPhase() const { return phase_; }
    // The socket's descriptor, -1 when there is none. Once connected it
    // probes a silent peer (KeepAlive's times), so a peer that vanished
    // without a reset ends the connection.
    qintptr SocketDescriptor() const;
    // Bytes handed to the receiver since this object was made.
    qint64 BytesReceived() const { return bytesReceived_; }
    // Slices handed on since this object was made.
    qint64 SlicesRead() const { return slicesRead_; }

signals:
    void connected();
    // The attempt to connect failed; the object is idle again.
    void attemptFailed(QAbstractSocket::SocketError error, const QString& reason);
    // After each slice has been handed to the receiver.
    void sliceRead();
    // The peer closed or the connection broke; every byte that had arrived
    // has been handed on before. The object is idle again.
    void connectionLost(const QString& reason);

private:
    void ReadSlice();
    void QueueSlice();
    void SocketErrorOccurred(QAbstractSocket::SocketError error);
    void SocketDisconnected();
    void FinishLost();

    QPointer<QTcpSocket> socket_;
    std::function<void(const char*, qsizetype)> receiver_;
    Phase phase_ = Phase::Idle;
    bool sliceQueued_ = false;
    bool lost_ = false;
    QString lostReason_;
    qint64 bytesReceived_ = 0;
    qint64 slicesRead_ = 0;
};

} // namespace zelvora
