// What the network thread reads for a reply it keeps to itself.
//
// Every reader holds the body it takes to a limit, and the socket is read
// only as fast as a reader takes it. One kind of reply escapes both: the
// network layer (Qt 6.4) reads the body of a 401 or 407 reply whole, at the
// link's pace, before it shows the reply (or any of its body) to anyone, to
// see whether it may answer the challenge itself. A peer that never ends
// such a body would fill the memory until the request's time limit.
//
// The manager that every transfer of the process goes through therefore
// watches its network thread: what the thread has read from its sockets
// since a request started, less what all replies were handed meanwhile, is
// what it holds unseen. A request whose head has not been shown yet (as the
// head of a 401 or 407 never is before its end) and past whose limit that
// grows (with room for what other replies leave unread) is broken off, and
// the connection to its port that took the most since it started is reset
// under the network thread, which may otherwise read on long after the
// abort, or leave the connection open and unread. Its reader sees CutUnseen
// and reports the reply too large. While any request waits for its head, and
// for three seconds after one ended without it, the watch looks every 20 ms.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>

class QNetworkReply;

namespace platform {

// The most a request's reply may hold, in bytes (a qint64; the manager's
// default when unset): set by the reader on its request.
inline constexpr QNetworkRequest::Attribute kReplyLimitAttribute =
    static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 71);

// The limit of a request that sets none.
inline constexpr qint64 kDefaultReplyLimit = 32 * 1024 * 1024;

// Whether the watch broke this reply off because its network thread held
// more of it than its limit, unseen.
bool CutUnseen(const QNetworkReply *reply);

// A network manager whose requests are watched.
class WatchedNetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit WatchedNetworkManager(QObject *parent = nullptr);
    ~WatchedNetworkManager() override;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    void look();
    struct Watched;
    struct State;
    State *state_;
};

} // namespace platform
