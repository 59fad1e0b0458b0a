// The transfer control against a loopback HTTP(S) server: requests as built,
// replies of every status readable, failures as the error state, time-out,
// cancel, large and cut replies, hostile replies (endless bodies and heads,
// compression bombs) ended where they arrive, the shared cookie store,
// redirects, TLS verification with the test authority (and no certificate
// read for plain http), and the reply's text decoding.
#include "platform/http_transfer.h"
#include "platform/inet.h"
#include "support/dualscheme.h"
#include "support/hostile.h"
#include "support/httpserver.h"
#include "support/printers.h"
#include "support/processes.h"
#include "support/read_watch.h"
#include "support/streamserver.h"
#include "support/tempenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::InetControl;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// Records the states a control goes through.
struct StateLog {
    // The connection has the control as its context, so it lasts as long as the control and not as
    // long as the log, while the lambda writes through this log. Where a control is used on after
    // its log has gone, the states must be disconnected first, as the loops below do at the end of
    // a round.
    explicit StateLog(InetControl &inet) {
        QObject::connect(&inet, &InetControl::StateChanged, &inet, [this](int s) { states << s; });
    }
    // States are appended in the order they are emitted and repeats are kept, so last() is how a
    // request ended and a whole-list comparison also finds a state that came twice or too late.
    QList<int> states;
};

// Runs the event loop until the control reports its end, and gives false when that takes longer
// than ms. The time given here is the test's own patience and has nothing to do with the control's
// RequestTimeout, so a request that fails to time out shows as a false result.
bool waitFinished(InetControl &inet, int ms = 30000) {
    if (!inet.StillExecuting())
        return true;
    // A spy sees just the signals emitted after it was made. A control that had finished before
    // this point would keep the wait going until ms ran out, hence the question above it.
    QSignalSpy spy(&inet, &InetControl::Finished);
    return spy.wait(ms);
}

// Reads the reply text to its end through GetChunk, which moves on with each call and gives an
// empty piece when nothing is left. With full pieces, a page of 276 characters read by 100 comes
// as 100, 100 and 76, then the empty piece ends the loop.
QString readAllChunks(InetControl &inet, int size) {
    QString all;
    for (QString piece = inet.GetChunk(size); !piece.isEmpty(); piece = inet.GetChunk(size)) {
        EXPECT_LE(piece.size(), size);
        all += piece;
    }
    return all;
}

// Threads that keep the processor cores busy while they live.
class BusyCores {
public:
    // The threads start here and spin until the destructor, so the load covers exactly the scope
    // the object is declared in.
    explicit BusyCores(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                // Relaxed order is enough because the flag carries no other data with it. It does
                // have to be atomic: with a plain bool the compiler could take the empty loop as
                // one that reads an unchanging value, and the threads would spin on.
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    // The flag has to be set before the first join, or that join would wait for a thread that has
    // no reason to end. Joining is required too, since destroying a std::thread that is still
    // joinable terminates the process.
    ~BusyCores() {
        stop_ = true;
        for (std::thread &t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The processor time this thread has used, in seconds: the transfers run on
// it (the test's servers on threads of their own).
double threadCpuSeconds() {
    // The clock counts the calling thread alone. Two readings can be subtracted only when both
    // were taken on the same thread, and time spent asleep or waiting for the network does not add
    // to the difference.
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Whole seconds and the nanosecond part are joined into one number: 1 s and 500000000 ns give
    // 1.5.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A port on which nothing listens.
quint16 closedPort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free port, so no fixed number can clash with a program on
    // the test machine.
    probe.listen(QHostAddress::LocalHost, 0);
    // The number has to be read while the probe still listens, because serverPort() gives 0 after
    // close(). Once closed, a connection to the port is refused as long as no other program takes
    // it in the meantime.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Follows one request from start to end: Execute only starts it, the states arrive while the event
// loop runs, and the status, head and body are read from the control after it has finished. The
// server's journal then shows what really went over the wire.
TEST(InetControl, GetCompletesWithStatusHeadersAndBodyReadInChunks) {
    HttpServer server;
    const QByteArray page = "<html><body>" + QByteArray(250, 'x') + "</body></html>";
    server.route("GET", "/usage", HttpResponse::text(page).withHeader("X-Trace", "t1"));
    InetControl inet;
    StateLog log(inet);

    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/usage?month=3",
                             QString(), QString(), "Content-Type: application/x-www-form-urlencoded\r\n"));
    // No event loop has run since Execute returned, so the request must still count as running
    // here even though the server is on the same machine.
    EXPECT_TRUE(inet.StillExecuting());
    ASSERT_TRUE(waitFinished(inet));

    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_EQ(log.states.first(), platform::icRequesting);
    EXPECT_EQ(log.states.last(), platform::icResponseCompleted);
    EXPECT_EQ(inet.ResponseCode(), 200);
    // A header is found by name whatever its case: the server sent X-Trace. Asked without a name,
    // GetHeader gives the whole head instead, with the server's own spelling and its line ends.
    EXPECT_EQ(inet.GetHeader("x-trace"), "t1");
    EXPECT_TRUE(inet.GetHeader().contains("X-Trace: t1\r\n"));
    EXPECT_EQ(readAllChunks(inet, 100), QString::fromLatin1(page));

    ASSERT_EQ(server.journal().size(), 1);
    const HttpRequest &req = server.journal().first();
    EXPECT_EQ(req.method, "GET");
    // The route is registered without the query but the request keeps it, so the journal shows the
    // target exactly as it was asked for.
    EXPECT_EQ(req.target, "/usage?month=3");
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
}

// The body must go out byte for byte: the %26 is already encoded by the caller, and encoding it
// again would change both the body and its length. The 18 in Content-Length is 8 for user=jan, 1
// for the ampersand and 9 for pwd=a%26b.
TEST(InetControl, PostSendsMethodBodyAndEveryHeaderLineAsGiven) {
    HttpServer server;
    server.route("POST", "/login", HttpResponse::text("ok"));
    InetControl inet;
    const QString headers = "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/login", "POST", "user=jan&pwd=a%26b", headers));
    ASSERT_TRUE(waitFinished(inet));

    ASSERT_EQ(server.journal().size(), 1);
    const HttpRequest &req = server.journal().first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.body, "user=jan&pwd=a%26b");
    EXPECT_EQ(req.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)");
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.header("Content-Length"), "18");
}

// An error status is still a whole reply. These pages must end in icResponseCompleted with their
// text readable, which keeps them apart from the icError of a transfer that broke. One control
// serves the four requests in turn, so nothing of an earlier page may show in a later one.
TEST(InetControl, ErrorStatusPagesCompleteWithTheirBodyReadable) {
    struct Case {
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        {401, "<html>Login required: wrong password</html>"},
        {404, "<html>No such page</html>"},
        {500, "<html>Internal trouble</html>"},
        {504, "<html>Gateway Timeout</html>"},
    };
    HttpServer server;
    InetControl inet;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        HttpResponse r = HttpResponse::text(c.body);
        r.status = c.status;
        if (c.status == 401)
            r.withHeader("WWW-Authenticate", "Basic realm=\"usage\"");
        server.route("GET", "/e" + QByteArray::number(c.status), r);
        StateLog log(inet);
        ASSERT_TRUE(inet.Execute(server.baseUrl() + "/e" + QString::number(c.status)));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_EQ(log.states.last(), platform::icResponseCompleted);
        EXPECT_EQ(inet.ResponseCode(), c.status);
        EXPECT_EQ(readAllChunks(inet, 100), QString::fromLatin1(c.body));
        // The log ends with this round and the control goes on to the next, whose states would
        // otherwise be written into a list that no longer exists.
        QObject::disconnect(&inet, &InetControl::StateChanged, nullptr, nullptr);
    }
}

// Three ways to fail before a reply is whole: nobody listens, the body stops after 1200 of its
// 5000 bytes, and the server hangs up without a word. They must look alike to the caller: icError
// at the end, no completed state on the way and no body.
TEST(InetControl, FailuresBeforeAWholeReplyEndInTheErrorStateWithoutBody) {
    HttpServer server;
    HttpResponse cut = HttpResponse::text(QByteArray(5000, 'c'));
    cut.mode = HttpResponse::Mode::CutBody;
    cut.cutAfter = 1200;
    server.route("GET", "/cut", cut);
    HttpResponse closed;
    closed.mode = HttpResponse::Mode::CloseAtOnce;
    server.route("GET", "/closed", closed);

    const QString urls[] = {
        QStringLiteral("http://127.0.0.1:%1/refused").arg(closedPort()),
        server.baseUrl() + "/cut",
        server.baseUrl() + "/closed",
    };
    InetControl inet;
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        StateLog log(inet);
        // Made before Execute, so that the count below covers the whole request. A failure that
        // was reported on two paths would give 2.
        QSignalSpy finished(&inet, &InetControl::Finished);
        ASSERT_TRUE(inet.Execute(url));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_FALSE(inet.StillExecuting());
        EXPECT_EQ(log.states.last(), platform::icError);
        EXPECT_FALSE(log.states.contains(platform::icResponseCompleted));
        EXPECT_EQ(finished.count(), 1);
        // For the cut reply this means that the 1200 bytes which did arrive are not handed out; a
        // part must not pass for a page. What went wrong is told by ResponseInfo instead.
        EXPECT_TRUE(inet.GetChunk(100).isEmpty());
        EXPECT_FALSE(inet.ResponseInfo().isEmpty());
        QObject::disconnect(&inet, &InetControl::StateChanged, nullptr, nullptr);
    }
}

TEST(InetControl, ServerThatNeverAnswersEndsInErrorAfterTheRequestTimeout) {
    HttpServer server;
    HttpResponse silent;
    silent.mode = HttpResponse::Mode::NeverAnswer;
    server.route("GET", "/silent", silent);
    InetControl inet;
    // The limit is in seconds. The bounds below put the end between 900 and 4000 ms: the lower one
    // shows that the request was really waited for and did not fail at once, the upper one leaves
    // room for a busy machine.
    inet.RequestTimeout = 1;
    StateLog log(inet);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/silent"));
    ASSERT_TRUE(waitFinished(inet, 30000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(log.states.last(), platform::icError);
    EXPECT_FALSE(inet.StillExecuting());

    // The same limit holds for OpenURL, which then gives nothing.
    clock.restart();
    // QString treats a null and an empty string as equal, so this comparison holds for either. The
    // same goes for the other comparisons of OpenURL with QString().
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/silent"), QString());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 4000);
}

// Cancel has to leave the control ready at once: Finished is emitted from within the call, no
// state is reported, and the transfer is gone before Cancel returns. No event loop runs between
// the call and these checks, so a clean-up put off until later would fail them.
TEST(InetControl, CancelEndsTheRequestQuietlyAndTheControlServesTheNextOne) {
    HttpServer server;
    HttpResponse silent;
    silent.mode = HttpResponse::Mode::NeverAnswer;
    server.route("GET", "/silent", silent);
    server.route("GET", "/page", HttpResponse::text("next page"));
    InetControl inet;
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/silent"));
    EXPECT_EQ(platform::ActiveTransfers(), 1);
    QSignalSpy received(&server, &HttpServer::requestReceived);
    // Waits until the request is with the server, so that what gets cancelled is a transfer
    // waiting for its reply and not one that is still connecting.
    ASSERT_TRUE(received.wait(30000));

    // Started only now, after the states of the request's own beginning, so the empty list below
    // means that Cancel itself reported none. The log stays connected for the next request.
    StateLog log(inet);
    QSignalSpy finished(&inet, &InetControl::Finished);
    inet.Cancel();
    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_EQ(finished.count(), 1);
    // Once the transfer is gone, nothing of the request can reach the control.
    EXPECT_EQ(platform::ActiveTransfers(), 0) << "the cancelled request's transfer was kept";
    EXPECT_TRUE(log.states.isEmpty());
    EXPECT_TRUE(inet.GetChunk(100).isEmpty());

    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/page"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.GetChunk(100), "next page");
    // Up to the next request's end only its own states came.
    EXPECT_EQ(log.states, QList<int>({platform::icRequesting, platform::icReceivingResponse,
                                      platform::icResponseCompleted}));
}

// The delay of 300 ms keeps the first request running while the other two calls are made. Both
// must be turned away without a request leaving the program and without disturbing the first,
// whose body arrives whole afterwards.
TEST(InetControl, SecondExecuteWhileRunningIsRefused) {
    HttpServer server;
    HttpResponse slow = HttpResponse::text("first");
    slow.delayMs = 300;
    server.route("GET", "/slow", slow);
    InetControl inet;
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/slow"));
    EXPECT_FALSE(inet.Execute(server.baseUrl() + "/other"));
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/other"), QString());
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.GetChunk(100), "first");
    EXPECT_TRUE(server.requestsFor("/other").isEmpty());
}

// An empty address, text that is no address, and two schemes other than http and https. Execute
// answers false and leaves the control idle, so there is nothing to wait for and no Finished to
// expect.
TEST(InetControl, AddressesThatAreNotWebAddressesStartNothing) {
    InetControl inet;
    for (const QString &url : {QString(), QStringLiteral("not an address"), QStringLiteral("ftp://127.0.0.1/x"),
                               QStringLiteral("file:///etc/passwd")}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(inet.Execute(url));
        EXPECT_FALSE(inet.StillExecuting());
        EXPECT_EQ(inet.OpenURL(url), QString());
    }
}

TEST(InetControl, EightMegabyteReplyIsReadWhole) {
    HttpServer server;
    // A z at offsets 0, 1000, 2000 and so on marks the otherwise uniform text. Pieces lost,
    // doubled or joined in the wrong order would mostly shift these marks, where a body of one
    // letter could show a wrong length and nothing else.
    QByteArray big(8 * 1024 * 1024, 'a');
    for (qsizetype i = 0; i < big.size(); i += 1000)
        big[i] = 'z';
    server.route("GET", "/big", HttpResponse::text(big, "text/plain"));
    InetControl inet;
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/big"));
    ASSERT_TRUE(waitFinished(inet, 30000));
    // Looking at the whole body does not use it up: the piecewise reading below still starts at
    // the first byte and must give all of it again.
    EXPECT_EQ(inet.ResponseBytes().size(), big.size());
    QByteArray viaChunks;
    for (QByteArray piece = inet.GetChunkBytes(65536); !piece.isEmpty(); piece = inet.GetChunkBytes(65536))
        viaChunks += piece;
    EXPECT_EQ(viaChunks, big);
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/big").size(), big.size());
}

namespace {

// A peer that answers every connection with a reply whose body never ends
// (no length, sent until the client hangs up or the cap of the test).
class EndlessSender : public QObject {
public:
    // Bounds the test itself. If a reader failed to stop, the peer would end its sending at 256
    // MiB instead of filling memory or running on, and the comparison with sent() would show the
    // failure.
    static constexpr qint64 kTestCap = 256LL * 1024 * 1024;
    EndlessSender() {
        server_.listen(QHostAddress::LocalHost);
        // The peer has no thread of its own: it accepts and sends from the event loop of the
        // thread that made it, which is the one the test runs on.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
                connect(s, &QTcpSocket::bytesWritten, s, [this, s] {
                    // A new block is queued only when less than 1 MiB is waiting, so no more than
                    // 2 MiB is ever queued on one socket however slowly the client reads. Without
                    // this check the peer would pile up its endless body in the memory of the test
                    // process.
                    if (s->bytesToWrite() < (1 << 20) && sent_ < kTestCap) {
                        s->write(QByteArray(1 << 20, 'x'));
                        sent_ += 1 << 20;
                    }
                });
                s->write(QByteArray(1 << 20, 'x'));
                sent_ += 1 << 20;
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/endless").arg(server_.serverPort()); }
    qint64 sent() const { return sent_; }

private:
    QTcpServer server_;
    // Counts the bytes queued, not those delivered, and adds them up over all connections. A test
    // that makes several requests has to compare differences.
    qint64 sent_ = 0;
};

} // namespace

// Uses the control's limit as it stands, without setting MaxReplyBytes. The later tests set a
// small one of their own to measure memory and traffic closely.
TEST(InetControl, AReplyThatNeverEndsIsBrokenOffAtItsLimit) {
    EndlessSender peer;
    InetControl inet;
    StateLog log(inet);
    ASSERT_TRUE(inet.Execute(peer.url()));
    ASSERT_TRUE(waitFinished(inet, 60000));
    EXPECT_EQ(log.states.last(), platform::icError);
    EXPECT_EQ(inet.ResponseInfo(), QStringLiteral("Reply too large"));
    EXPECT_TRUE(inet.ResponseBytes().isEmpty());
    EXPECT_LT(peer.sent(), EndlessSender::kTestCap) << "the reader went on past its limit";

    // The synchronous read gives nothing rather than a part.
    const qint64 before = peer.sent();
    EXPECT_EQ(inet.OpenURL(peer.url()), QString());
    EXPECT_LT(peer.sent() - before, EndlessSender::kTestCap);

    // A following request of the same control is whole again.
    HttpServer server;
    server.route("GET", "/small", HttpResponse::text("small", "text/plain"));
    // The limit and its error belong to one request. A control that kept its byte count or its
    // error text would fail this small reply.
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/small"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.ResponseBytes(), QByteArray("small"));
}

// Runs each hostile body twice, once through the event loop and once through OpenURL, with a
// server and a control of its own each time so that the server's counts belong to one request. The
// synchronous read has only its empty result to show; the error state and its words are checked
// for Execute.
TEST(InetControl, HostileBodiesEndInTheErrorStateWithinTheLimitsAndTheSocketStopsBeingRead) {
    using testsupport::StreamServer;
    constexpr qint64 kCap = 4 * 1024 * 1024;
    for (const testsupport::HostileBody &c : testsupport::HostileBodies()) {
        for (const bool synchronous : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (synchronous ? " (OpenURL)" : " (Execute)"));
            StreamServer server(c.plan);
            InetControl inet;
            inet.MaxReplyBytes = kCap;
            // The drip runs into the time limit; the others must end by their
            // own fault well before a generous one (a loaded machine with the
            // sanitizers took more than 3 s for the endless body's 4 MB).
            inet.RequestTimeout = c.plan.kind == StreamServer::Kind::Drip ? 3 : 20;
            StateLog log(inet);
            // The order matters: the peak is set back first and the present use is read after it,
            // so that the peak minus this value is the growth caused by the request and not by an
            // earlier test.
            ASSERT_TRUE(testsupport::ResetPeakMemory());
            const int64_t before = testsupport::ResidentMemory();
            testsupport::LoopWatch watch;
            QElapsedTimer clock;
            clock.start();
            if (synchronous) {
                EXPECT_EQ(inet.OpenURL(server.url("/page")), QString());
            } else {
                ASSERT_TRUE(inet.Execute(server.url("/page")));
                ASSERT_TRUE(waitFinished(inet, 60000));
                EXPECT_EQ(log.states.last(), platform::icError);
                EXPECT_TRUE(inet.ResponseBytes().isEmpty());
                EXPECT_EQ(inet.GetChunk(100), QString());
                // The words are fixed for the time limit and the size limit. A connection reset in
                // the middle of a body gets no expected text, and the empty string here just
                // leaves the comparison out.
                const QString expected = c.plan.kind == StreamServer::Kind::Drip ? "Request timed out"
                                         : c.plan.kind == StreamServer::Kind::ResetMidBody ? QString()
                                                                                          : "Reply too large";
                if (!expected.isEmpty()) {
                    EXPECT_EQ(inet.ResponseInfo(), expected);
                }
                // Only the program's own loop, not a wait of the test, served it.
                EXPECT_LT(watch.longestGapMs(), 5000) << "the event loop stalled";
            }
            EXPECT_LT(clock.elapsed(), 30000);
            EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kCap));
            // The server may notice the end of a connection later than the client makes it, so
            // this is waited for. Equal counts mean that no connection was left open after the
            // control had given up.
            EXPECT_TRUE(testsupport::WaitUntil([&] { return server.connectionsEnded() == server.requests(); }, 20000));
            // The server counts what it handed to its socket, which is more than the client read.
            // The cap of 4 MiB with 32 MiB for buffers on both sides allows 36 MiB; a client that
            // read on after its limit would go past that.
            EXPECT_LT(server.bodyBytesSent(), kCap + 32 * 1024 * 1024);
        }
    }
}

// An endless body is cut at its cap where it arrives whatever the request's
// method and whatever the reply: a login's POST, a PUT, a redirect on its
// way, an error page, a challenge, a chunked body, a compressed one that
// inflates without end (the cap counts what it inflates to). Each
// connection takes no more than the cap and the sockets' buffers, and the
// process no more memory than the cap allows.
TEST(InetControl, AnEndlessReplyToEveryMethodRedirectAndErrorStopsAtTheCapOnItsConnection) {
    using testsupport::StreamServer;
    using K = StreamServer::Kind;
    constexpr qint64 kCap = 4 * 1024 * 1024;
    // What the sockets on both sides of a loopback connection hold at most.
    constexpr qint64 kSocketBuffers = 32 * 1024 * 1024;
    // Rows that name no kind get the plain endless body, so the last column appears only where the
    // body is chunked or compressed.
    struct Case {
        const char *name;
        const char *method;
        QByteArray status;
        QByteArray headers;
        K kind = K::Endless;
    };
    const QByteArray challenge = "WWW-Authenticate: Basic realm=\"x\"\r\n";
    const Case cases[] = {
        {"a POST answered 200", "POST", "200 OK", {}},
        {"a PUT answered 200", "PUT", "200 OK", {}},
        {"a POST redirected with 303", "POST", "303 See Other", "Location: /next\r\n"},
        {"a POST redirected with 307", "POST", "307 Temporary Redirect", "Location: /next\r\n"},
        {"a GET redirected with 302", "GET", "302 Found", "Location: /next\r\n"},
        {"a POST answered 500", "POST", "500 Internal Server Error", {}},
        {"a GET answered 404", "GET", "404 Not Found", {}},
        {"a POST answered 401", "POST", "401 Unauthorized", challenge},
        {"a GET answered 401 with no challenge", "GET", "401 Unauthorized", {}},
        {"a GET answered 407", "GET", "407 Proxy Authentication Required", {}},
        {"a GET answered 200, chunked", "GET", "200 OK", {}, K::EndlessChunked},
        {"a POST answered 401, chunked", "POST", "401 Unauthorized", challenge, K::EndlessChunked},
        {"a GET answered 200, gzip", "GET", "200 OK", {}, K::EndlessGzip},
        {"a POST answered 401, gzip", "POST", "401 Unauthorized", challenge, K::EndlessGzip},
        {"a POST redirected with 302, deflate", "POST", "302 Found", "Location: /next\r\n", K::EndlessDeflate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamServer server({c.kind, 0, 0, 1, 50}, c.status, c.headers);
        InetControl inet;
        inet.MaxReplyBytes = kCap;
        // In seconds, and shorter than the 60 seconds of waitFinished. An ending by time would
        // bring other words than the ones expected below, so it cannot pass for an ending at the
        // cap.
        inet.RequestTimeout = 30;
        StateLog log(inet);
        ASSERT_TRUE(testsupport::ResetPeakMemory());
        const int64_t before = testsupport::ResidentMemory();
        ASSERT_TRUE(inet.Execute(server.url("/login"), c.method, "user=jan&password=secret"));
        ASSERT_TRUE(waitFinished(inet, 60000));
        EXPECT_EQ(log.states.last(), platform::icError);
        EXPECT_EQ(inet.ResponseInfo(), "Reply too large");
        // The status line did arrive, but the reply as a whole failed. A caller that looks at the
        // code alone must not take half a 200 page for a good one.
        EXPECT_EQ(inet.ResponseCode(), 0) << "a reply that broke off has no status";
        EXPECT_TRUE(inet.ResponseBytes().isEmpty());
        EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kCap));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return server.connectionsEnded() == server.requests(); }, 20000));
        // One request in total means that a redirect was not followed to /next while its own body
        // was still running, and that a 401 was not answered with a second attempt.
        EXPECT_EQ(server.requests(), 1);
        // Measured on the wire. For the compressed kinds the cap counts the inflated bytes, so
        // their connections carry far less than this bound allows.
        EXPECT_LT(server.largestConnectionBytes(), kCap + kSocketBuffers)
            << server.largestConnectionBytes() / (1024 * 1024) << " MB on one connection";
        // The figures are printed on success too, so that a slow drift towards the bounds can be
        // seen before a check fails.
        std::printf("%s: %lld KB on its connection, %lld KB more memory at the peak\n", c.name,
                    static_cast<long long>(server.largestConnectionBytes() / 1024),
                    static_cast<long long>((testsupport::PeakMemory() - before) / 1024));
    }
}

// A login page answered 401 completes whole with its status, a large one
// too; an endless one is cut at the limit for OpenURL as for Execute, and
// its connection ends.
TEST(InetControl, AChallengeBodyWithinTheLimitCompletesAndAnEndlessOneIsCutForEveryReader) {
    // The cap is 4194304 bytes. Both pages, of 60000 and 3000000 bytes, stay below it and must
    // complete; the second is large enough that it cannot arrive in one read.
    constexpr qint64 kCap = 4 * 1024 * 1024;
    for (const int size : {60000, 3000000}) {
        SCOPED_TRACE("a login page answered 401");
        HttpServer server;
        HttpResponse page = HttpResponse::text(QByteArray(size, 'p'));
        page.status = 401;
        page.withHeader("WWW-Authenticate", "Basic realm=\"usage\"");
        server.route("POST", "/login", page);
        InetControl inet;
        inet.MaxReplyBytes = kCap;
        StateLog log(inet);
        ASSERT_TRUE(inet.Execute(server.baseUrl() + "/login", "POST", "user=jan"));
        ASSERT_TRUE(waitFinished(inet, 60000));
        EXPECT_EQ(log.states.last(), platform::icResponseCompleted);
        EXPECT_EQ(inet.ResponseCode(), 401);
        EXPECT_EQ(inet.ResponseBytes(), QByteArray(size, 'p')) << inet.ResponseInfo().toStdString();
    }
    for (const QByteArray &status : {QByteArray("401 Unauthorized"), QByteArray("407 Proxy Authentication Required")}) {
        SCOPED_TRACE("OpenURL answered " + status.toStdString());
        testsupport::StreamServer server({testsupport::StreamServer::Kind::Endless, 0, 0, 1, 50}, status);
        InetControl inet;
        inet.MaxReplyBytes = kCap;
        inet.RequestTimeout = 30;
        ASSERT_TRUE(testsupport::ResetPeakMemory());
        const int64_t before = testsupport::ResidentMemory();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(inet.OpenURL(server.url("/page")), QString());
        // OpenURL gives the same empty text for a reply that was too large and for one that took
        // too long. The clock tells them apart: 25 s is below the request's limit of 30 s.
        EXPECT_LT(clock.elapsed(), 25000) << "ended by the time limit, not at the cap";
        EXPECT_LT(testsupport::PeakMemory() - before, testsupport::MemoryAllowance(kCap));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return server.connectionsEnded() == server.requests(); }, 20000));
        EXPECT_LT(server.largestConnectionBytes(), kCap + 32 * 1024 * 1024);
    }
}

// Here 5000 of 100000 bytes arrive before the connection ends. How the last data and the end of
// the connection meet differs from run to run, so a short body that is sometimes taken as complete
// may need several of the twenty rounds to show.
TEST(InetControl, ABodyShortOfItsAnnouncedLengthIsAnErrorNeverAPage) {
    HttpServer server;
    HttpResponse cut = HttpResponse::text(QByteArray(100000, 'p'));
    cut.mode = HttpResponse::Mode::CutBody;
    cut.cutAfter = 5000;
    server.route("GET", "/cut", cut);
    for (int run = 0; run < 20; ++run) {
        InetControl inet;
        StateLog log(inet);
        ASSERT_TRUE(inet.Execute(server.baseUrl() + "/cut"));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_EQ(log.states.last(), platform::icError) << run;
        EXPECT_TRUE(inet.ResponseBytes().isEmpty()) << run;
        EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/cut"), QString()) << run;
    }
}

TEST(InetControl, EachReaderHasItsOwnByteLimit) {
    using testsupport::StreamServer;
    // The limit itself is still allowed: a body of 100000 bytes passes a limit of 100000, and one
    // byte more is refused. An off-by-one in the comparison fails on one side or the other.
    StreamServer exact({StreamServer::Kind::File, 100000});
    StreamServer over({StreamServer::Kind::File, 100001});
    InetControl inet;
    inet.MaxReplyBytes = 100000;
    ASSERT_TRUE(inet.Execute(exact.url()));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.ResponseBytes(), StreamServer::Body(100000));
    EXPECT_EQ(inet.OpenURL(exact.url()).size(), 100000);
    ASSERT_TRUE(inet.Execute(over.url()));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.ResponseInfo(), "Reply too large");
    EXPECT_EQ(inet.OpenURL(over.url()), QString());
}

// The first control is destroyed before the second is made, so the cookie can only have reached it
// through a store that belongs to neither. OpenURL must send it as well.
TEST(InetControl, CookiesAreKeptForTheProcessAndSharedByEveryControl) {
    HttpServer server;
    server.route("GET", "/set", HttpResponse::text("set").withHeader("Set-Cookie", "frameSid=abc123; Path=/"));
    server.route("GET", "/use", HttpResponse::text("use"));
    {
        InetControl first;
        ASSERT_TRUE(first.Execute(server.baseUrl() + "/set"));
        ASSERT_TRUE(waitFinished(first));
    }
    InetControl second;
    ASSERT_TRUE(second.Execute(server.baseUrl() + "/use"));
    ASSERT_TRUE(waitFinished(second));
    EXPECT_TRUE(server.requestsFor("/use").first().header("Cookie").contains("frameSid=abc123"));
    second.OpenURL(server.baseUrl() + "/use");
    EXPECT_TRUE(server.requestsFor("/use").last().header("Cookie").contains("frameSid=abc123"));
}

TEST(InetControl, AnIdlePoolGoesWithItsConnectionsButNotWithTheCookiesNorDuringATransfer) {
    // This setting holds for the whole process and not for one control. It is short here so that
    // the pool goes quickly, and the end of the test sets it to 20000 for the tests that follow.
    platform::SetTransferIdleTime(200);
    HttpServer server;
    server.route("GET", "/set", HttpResponse::text("set").withHeader("Set-Cookie", "frameSid=idle42; Path=/"));
    server.route("GET", "/use", HttpResponse::text("use"));
    HttpResponse slow = HttpResponse::text("slow but whole");
    slow.delayMs = 1500;   // far past the idle time
    server.route("GET", "/slow", slow);
    InetControl inet;
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/set"));
    ASSERT_TRUE(waitFinished(inet));
    // The pool has to be gone before the next request starts, or the cookie check would only show
    // that the old pool still had it.
    EXPECT_TRUE(testsupport::WaitUntil([] { return !platform::TransfersHeld(); }, 30000));
    // A new pool for the next transfer, with the cookies of the old one.
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/use"));
    ASSERT_TRUE(waitFinished(inet));
    ASSERT_EQ(server.requestsFor("/use").size(), 1);
    EXPECT_TRUE(server.requestsFor("/use").first().header("Cookie").contains("frameSid=idle42"));
    // A transfer that outlasts the idle time keeps its pool.
    StateLog log(inet);
    // The reply comes after 1500 ms, more than seven times the idle time of 200. A timer that was
    // started by the last transfer and not stopped by this one would take the pool away in the
    // middle of it.
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/slow"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(log.states.last(), platform::icResponseCompleted);
    EXPECT_EQ(inet.ResponseText(), QString("slow but whole"));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !platform::TransfersHeld(); }, 30000));
    platform::SetTransferIdleTime(20000);
}

// Two kinds of redirect for a POST: after 302 the next request is a GET without the body, after
// 307 the method and body are sent again. The echo route answers with what it got, so the reply
// text alone shows which of the two happened.
TEST(InetControl, RedirectsAreFollowedAsABrowserDoesKeepingTheirCookies) {
    HttpServer server;
    HttpResponse found = HttpResponse::text("moved");
    found.status = 302;
    found.withHeader("Location", "/home").withHeader("Set-Cookie", "redirSid=r1; Path=/");
    server.route("POST", "/signon", found);
    HttpResponse temporary = HttpResponse::text("again");
    temporary.status = 307;
    temporary.withHeader("Location", "/echo");
    server.route("POST", "/keep", temporary);
    // An empty method makes the route answer whichever method comes, so a wrong method after the
    // redirect shows in the journal or in the echo and not as a missing page.
    server.route("", "/home", HttpResponse::text("home page"));
    server.route("", "/echo", [](const HttpRequest &r) { return HttpResponse::text(r.method + " " + r.body); });

    InetControl inet;
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/signon", "POST", "a=1", "Content-Type: application/x-www-form-urlencoded"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.ResponseCode(), 200);
    EXPECT_EQ(inet.GetChunk(100), "home page");
    ASSERT_EQ(server.requestsFor("/home").size(), 1);
    EXPECT_EQ(server.requestsFor("/home").first().method, "GET");
    // The cookie came with the redirect reply itself, not with a page. It has to be in the store
    // before the next hop is built, or a login that sets its session this way would arrive without
    // it.
    EXPECT_TRUE(server.requestsFor("/home").first().header("Cookie").contains("redirSid=r1"));

    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/keep", "POST", "b=2", "Content-Type: application/x-www-form-urlencoded"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.GetChunk(100), "POST b=2");
}

// Each hop of a redirect goes out once, and the last hop's reply completes
// with its body, also when the network thread lags behind (the machine busy).
TEST(InetControl, EveryRedirectHopGoesOutOnceWhileTheMachineIsBusy) {
    HttpServer server;
    HttpResponse temporary = HttpResponse::text("again");
    temporary.status = 307;
    temporary.withHeader("Location", "/echo");
    server.route("POST", "/keep", temporary);
    HttpResponse found = HttpResponse::text("moved");
    found.status = 302;
    found.withHeader("Location", "/echo");
    server.route("POST", "/found", found);
    server.route("", "/echo", [](const HttpRequest &r) {
        return HttpResponse::text(r.method + " " + r.body + " " + r.header("Content-Type"));
    });

    InetControl inet;
    // hardware_concurrency() may give 0 when the number is not known. With at least 2 there is a
    // load to run on such a machine too.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // From a light load up to one spinning thread for each core: 2, 5 and 8 threads on a machine
    // with 8 cores. Each load stays for 40 rounds.
    for (unsigned busy : {2u, cores / 2 + 1, cores}) {
        BusyCores load(busy);
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE(testing::Message() << "busy " << busy << ", round " << i);
            const bool repeat = i % 2 == 0;
            // Emptied in every round, so that the count of 2 below stands for the first request
            // and its one hop. A hop sent twice would make it 3, even when the reply looks right.
            server.clearJournal();
            StateLog log(inet);
            ASSERT_TRUE(inet.Execute(server.baseUrl() + (repeat ? "/keep" : "/found"), "POST", "b=2"));
            ASSERT_TRUE(waitFinished(inet));
            ASSERT_EQ(log.states.last(), platform::icResponseCompleted);
            // The echo joins method, body and Content-Type with spaces. A 307 repeats the POST
            // with the type the control gives a form by default; after a 302 the last two are
            // empty, which leaves GET and two spaces.
            ASSERT_EQ(inet.GetChunk(100), repeat ? "POST b=2 application/x-www-form-urlencoded" : "GET  ");
            ASSERT_EQ(server.journal().size(), 2);
            QObject::disconnect(&inet, &InetControl::StateChanged, nullptr, nullptr);
        }
    }
}

TEST(InetControl, TenRedirectsAreFollowedAndAnEleventhIsAnError) {
    HttpServer server;
    server.route("GET", "/hop", [](const HttpRequest &r) {
        // The number in the query is how many redirects are still to come. From n=10 the requests
        // are n=10 down to n=0, which makes 11 requests and 10 redirects followed.
        const int left = r.queryItems().value("n").toInt();
        if (left == 0)
            return HttpResponse::text("landed");
        HttpResponse next = HttpResponse::text("on");
        next.status = 302;
        next.withHeader("Location", "/hop?n=" + QByteArray::number(left - 1));
        return next;
    });
    InetControl inet;
    StateLog log(inet);
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/hop?n=10"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(log.states.last(), platform::icResponseCompleted);
    EXPECT_EQ(inet.GetChunk(100), "landed");
    EXPECT_EQ(server.requestsFor("/hop").size(), 11);
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/hop?n=10"), "landed");

    server.clearJournal();
    // One more than is allowed: n=11 down to n=1 are asked, again 11 requests. The reply to n=1
    // would be the eleventh redirect, so the request ends in an error and n=0 is not asked.
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/hop?n=11"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(log.states.last(), platform::icError);
    EXPECT_TRUE(inet.GetChunk(100).isEmpty());
    EXPECT_EQ(server.requestsFor("/hop").size(), 11);
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/hop?n=11"), QString());
}

// The authority file is set so that the https part succeeds and the redirect reply is really
// received. The reply must then be handed over as it is, status 302 with its body, and the plain
// server must not hear of it.
TEST(InetControl, RedirectFromHttpsToHttpIsNotFollowed) {
    testsupport::TempEnv env;
    env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
    HttpServer plain;
    plain.route("GET", "/target", HttpResponse::text("plain target"));
    HttpServer secure(true);
    HttpResponse down = HttpResponse::text("redirect body");
    down.status = 302;
    down.withHeader("Location", (plain.baseUrl() + "/target").toLatin1());
    secure.route("GET", "/down", down);

    InetControl inet;
    StateLog log(inet);
    ASSERT_TRUE(inet.Execute(secure.baseUrl() + "/down"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(inet.ResponseCode(), 302);
    // The redirect reply itself completes.
    EXPECT_EQ(log.states.last(), platform::icResponseCompleted);
    EXPECT_EQ(inet.GetChunk(100), "redirect body");
    EXPECT_EQ(inet.OpenURL(secure.baseUrl() + "/down"), "redirect body");
    EXPECT_TRUE(plain.journal().isEmpty());
}

// A redirect to anything but http or https is not followed: the redirect
// reply itself completes, for Execute and OpenURL alike.
TEST(InetControl, RedirectsToOtherSchemesAreNotFollowed) {
    HttpServer server;
    InetControl inet;
    for (const QByteArray &target : {QByteArray("file:///etc/passwd"), QByteArray("ftp://127.0.0.1/x"),
                                     QByteArray("dict://127.0.0.1/x"), QByteArray("gopher://127.0.0.1/x")}) {
        SCOPED_TRACE(target.toStdString());
        server.clearJournal();
        HttpResponse away = HttpResponse::text("redirect body");
        away.status = 302;
        away.withHeader("Location", target);
        server.route("GET", "/away", away);
        ASSERT_TRUE(inet.Execute(server.baseUrl() + "/away"));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_EQ(inet.ResponseCode(), 302);
        EXPECT_EQ(inet.GetChunk(100), "redirect body");
        EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/away"), "redirect body");
        // One request for Execute and one for OpenURL. A third entry would mean that the redirect
        // had led to another request to this server.
        EXPECT_EQ(server.journal().size(), 2);
    }
}

namespace {

// Every value of a header a request carried, in order.
QList<QByteArray> headerValues(const HttpRequest &r, const QByteArray &name) {
    // Gives a list and not the first match, because a header sent twice, such as one from the
    // caller and one added by the library, has to be seen by the tests.
    QList<QByteArray> values;
    for (const auto &h : r.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values << h.second;
    return values;
}

} // namespace

// The caller's Authorization, Proxy-Authorization and Cookie headers go
// with a redirect only to the request's own scheme, host and port, whatever
// the status; the method and body follow the status as before, the other
// headers go everywhere, and a host that set cookies of its own still gets
// them from the shared store.
TEST(InetControl, CallersCredentialsFollowARedirectOnlyToItsOwnSchemeHostAndPort) {
    // Crosses four destinations with five statuses, 20 redirects in all. The destinations differ
    // from the start in nothing, in the port, in the host, or in the scheme, so a rule that
    // compares too little fails on one row of them.
    testsupport::TempEnv env;
    env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
    HttpServer origin;
    HttpServer otherPort;
    HttpServer otherHost(false, QStringLiteral("127.0.0.2"));
    // Serves http and https at one host and port, so that in this row the scheme is the only
    // difference between the start and the target.
    testsupport::DualSchemeServer bothSchemes;
    // The second loopback address may not be usable on every machine. Without this check the rows
    // for another host would fail later with a less clear message.
    ASSERT_TRUE(otherHost.isListening());
    const QString secureUrl = "https://" + bothSchemes.hostPort();
    const std::pair<HttpServer *, QByteArray> targets[] = {
        {&origin, "near"}, {&otherPort, "port"}, {&otherHost, "far"}, {&bothSchemes.secure(), "secure"}};
    for (const auto &[target, cookie] : targets) {
        target->route("", "/target", [](const HttpRequest &r) { return HttpResponse::text(r.method + " " + r.body); });
        HttpResponse own = HttpResponse::text("own");
        own.withHeader("Set-Cookie", "own=" + cookie + "; Path=/");
        target->route("GET", "/own", own);
    }

    InetControl inet;
    // The hosts away from the origin's set a cookie of their own first.
    for (const QString &url : {otherHost.baseUrl(), secureUrl}) {
        // These cookies go into the store shared by the process and not into the caller's headers.
        // They must still reach their own host after a redirect that has dropped the caller's
        // Cookie header.
        ASSERT_TRUE(inet.Execute(url + "/own"));
        ASSERT_TRUE(waitFinished(inet));
        ASSERT_EQ(inet.ResponseCode(), 200);
    }

    struct Destination {
        const char *name;
        HttpServer *start;
        QString startUrl;
        HttpServer *target;
        QString targetUrl;
        bool keeps;
        // Left empty where the target is not expected to show a cookie of its own; the check for
        // it is then passed over.
        QByteArray ownCookie;
    };
    const Destination destinations[] = {
        {"the same host and port", &origin, origin.baseUrl(), &origin, origin.baseUrl(), true, {}},
        {"another port", &origin, origin.baseUrl(), &otherPort, otherPort.baseUrl(), false, {}},
        {"another host", &origin, origin.baseUrl(), &otherHost, otherHost.baseUrl(), false, "own=far"},
        {"another scheme", &bothSchemes.plain(), "http://" + bothSchemes.hostPort(), &bothSchemes.secure(), secureUrl,
         false, "own=secure"},
    };
    struct Status {
        int code;
        const char *method;
        const char *arrives; // the method and body the target gets
    };
    // A POST becomes a GET after 302 and 303 and stays a POST after 307 and 308. The expected text
    // of a GET ends in a space because the target answers with the method, a space and an empty
    // body.
    const Status statuses[] = {
        {301, "GET", "GET "},      {302, "POST", "GET "},     {303, "POST", "GET "},
        {307, "POST", "POST a=1"}, {308, "POST", "POST a=1"},
    };
    const QString callerHeaders = "Authorization: Basic amFuOnNlY3JldA==\r\n"
                                  "Proxy-Authorization: Basic cHJveHk6c2VjcmV0\r\n"
                                  "Cookie: session=caller\r\n"
                                  "X-Trace: t1";
    for (const Destination &d : destinations) {
        for (const Status &st : statuses) {
            SCOPED_TRACE(testing::Message() << st.code << " " << st.method << " to " << d.name);
            HttpResponse moved = HttpResponse::text("moved");
            moved.status = st.code;
            moved.withHeader("Location", (d.targetUrl + "/target").toLatin1());
            d.start->route("", "/start", moved);
            d.start->clearJournal();
            // In the first destination start and target are the same server. Clearing it twice
            // does no harm, and the paths /start and /target keep the two requests apart when they
            // are read back.
            d.target->clearJournal();

            const QString body = QByteArray(st.method) == "GET" ? QString() : QStringLiteral("a=1");
            ASSERT_TRUE(inet.Execute(d.startUrl + "/start", st.method, body, callerHeaders));
            ASSERT_TRUE(waitFinished(inet));
            ASSERT_EQ(inet.ResponseCode(), 200);
            EXPECT_EQ(inet.GetChunk(100), QString::fromLatin1(st.arrives));

            const QList<HttpRequest> first = d.start->requestsFor("/start");
            ASSERT_EQ(first.size(), 1);
            // The first request must carry the credentials in every row. Without this check, a
            // control that dropped them from the beginning would pass the rows where they must not
            // follow.
            EXPECT_EQ(first[0].header("Authorization"), "Basic amFuOnNlY3JldA==");
            const QList<HttpRequest> hop = d.target->requestsFor("/target");
            ASSERT_EQ(hop.size(), 1);
            const HttpRequest &r = hop[0];
            EXPECT_EQ(r.header("X-Trace"), "t1");
            // The caller's cookie and the stored ones may come in one header or in several. Joined
            // into one text, the checks below hold for both forms.
            const QByteArray cookies = headerValues(r, "Cookie").join("; ");
            if (d.keeps) {
                // Comparing whole lists asks for exactly one such header, so a value sent twice
                // fails as well as a missing one.
                EXPECT_EQ(headerValues(r, "Authorization"), QList<QByteArray>{"Basic amFuOnNlY3JldA=="});
                EXPECT_EQ(headerValues(r, "Proxy-Authorization"), QList<QByteArray>{"Basic cHJveHk6c2VjcmV0"});
                EXPECT_TRUE(cookies.contains("session=caller")) << cookies.constData();
            } else {
                EXPECT_TRUE(headerValues(r, "Authorization").isEmpty());
                EXPECT_TRUE(headerValues(r, "Proxy-Authorization").isEmpty());
                EXPECT_FALSE(cookies.contains("session=caller")) << cookies.constData();
            }
            if (!d.ownCookie.isEmpty()) {
                EXPECT_TRUE(cookies.contains(d.ownCookie)) << cookies.constData();
            }
        }
    }
}

TEST(InetControl, HttpsIsVerifiedAgainstTheAuthoritiesOfTheCaFile) {
    testsupport::TempEnv env;
    {
        // Without the test authority the server's certificate is refused.
        HttpServer secure(true);
        secure.route("GET", "/s", HttpResponse::text("secret page"));
        env.setEnv("VONDREL_CA_FILE", QString());
        InetControl inet;
        StateLog log(inet);
        ASSERT_TRUE(inet.Execute(secure.baseUrl() + "/s"));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_EQ(log.states.last(), platform::icError);
        // The refusal is said in words.
        EXPECT_TRUE(inet.ResponseInfo().startsWith("SSL certificate problem: ")) << inet.ResponseInfo().toStdString();
        EXPECT_TRUE(inet.GetChunk(100).isEmpty());
        EXPECT_EQ(inet.OpenURL(secure.baseUrl() + "/s"), QString());
        // The certificate is refused while the connection is being set up, so no request may have
        // reached the server, not even its path.
        EXPECT_TRUE(secure.journal().isEmpty());
    }
    {
        HttpServer secure(true);
        secure.route("GET", "/s", HttpResponse::text("secret page"));
        env.setEnv("VONDREL_CA_FILE", HttpServer::CaFile());
        InetControl inet;
        ASSERT_TRUE(inet.Execute(secure.baseUrl() + "/s"));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_EQ(inet.ResponseCode(), 200);
        EXPECT_EQ(inet.GetChunk(100), "secret page");
        EXPECT_EQ(inet.OpenURL(secure.baseUrl() + "/s"), "secret page");
    }
}

TEST(InetControl, ReplyTextFollowsTheDeclaredCharsetElseWindows1252) {
    struct Case {
        const char *contentType;
        QByteArray body;
        QString text;
    };
    // The 0x80 byte tells the encodings apart: it is the euro sign in windows-1252, and a page
    // declared ISO-8859-1 is read the same way. A charset may stand in quotes, an unknown one
    // falls back, and a byte order mark is not part of the text. The mark's literal is split
    // because the b after it would be read as another hex digit.
    const Case cases[] = {
        {"text/html; charset=utf-8", "caf\xc3\xa9 \xe2\x82\xac", QString::fromUtf8("café €")},
        {"text/html; charset=\"UTF-8\"", "\xef\xbb\xbf" "bom", QStringLiteral("bom")},
        {"text/html", "caf\xe9 \x80", QString::fromUtf8("café €")},
        {"text/html; charset=ISO-8859-1", "\x80\xe9", QString::fromUtf8("€é")},
        {"text/html; charset=windows-1252", "\x93q\x94", QString::fromUtf8("\u201cq\u201d")},
        {"text/html; charset=x-unknown", "\xe9", QString::fromUtf8("é")},
        {"", "\xe9", QString::fromUtf8("é")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(InetControl::DecodeBody(c.body, c.contentType), c.text);
    }
    // And through the wire, in pieces: a piece never splits a character.
    HttpServer server;
    // The character takes two bytes in UTF-8, so 300 bytes must become 150 characters. A piece
    // that ended between the two bytes would bring wrong characters into the joined text.
    server.route("GET", "/utf8", HttpResponse::text(QByteArray("\xc3\xa9").repeated(150), "text/html; charset=utf-8"));
    InetControl inet;
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/utf8"));
    ASSERT_TRUE(waitFinished(inet));
    EXPECT_EQ(readAllChunks(inet, 100), QString(150, QChar(0xe9)));
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/utf8"), QString(150, QChar(0xe9)));
}

// OpenURL reports no status: the body of a 404 page is returned like that of a document, and an
// empty text stands for no reply. A caller that has to tell these apart needs Execute and
// ResponseCode.
TEST(InetControl, OpenUrlGivesTheBodyOfAnyStatusAndNothingWhenNoReplyCame) {
    HttpServer server;
    server.route("GET", "/doc", HttpResponse::text("the document"));
    HttpResponse missing = HttpResponse::text("missing page body");
    missing.status = 404;
    server.route("GET", "/missing", missing);
    InetControl inet;
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/doc"), "the document");
    EXPECT_EQ(inet.OpenURL(server.baseUrl() + "/missing"), "missing page body");
    EXPECT_EQ(inet.OpenURL(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())), QString());
    EXPECT_EQ(server.journal().first().method, "GET");
}

// A head that never ends (header lines without end, or a status line that
// never ends) is cut at the head's limit as too large, for Execute and
// OpenURL alike, within a second of the program's processor time, the
// connection ending there.
TEST(InetControl, AnEndlessHeadEndsAsTooLargeWithinASecondOfProcessorTime) {
    using testsupport::StreamServer;
    constexpr qint64 kSocketBuffers = 32 * 1024 * 1024;
    for (const StreamServer::Kind kind : {StreamServer::Kind::EndlessHeadLines, StreamServer::Kind::EndlessStatusLine}) {
        for (const bool synchronous : {false, true}) {
            const std::string name = std::string(kind == StreamServer::Kind::EndlessHeadLines ? "header lines"
                                                                                             : "a status line") +
                                     (synchronous ? " (OpenURL)" : " (Execute)");
            SCOPED_TRACE(name);
            StreamServer server({kind, 0, 0, 1, 50});
            InetControl inet;
            // Twice the 30 seconds allowed by the clock check below, so an ending by the time
            // limit cannot pass for one at the head's limit.
            inet.RequestTimeout = 60;
            StateLog log(inet);
            ASSERT_TRUE(testsupport::ResetPeakMemory());
            const int64_t before = testsupport::ResidentMemory();
            const double cpuBefore = threadCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            if (synchronous) {
                EXPECT_EQ(inet.OpenURL(server.url("/page")), QString());
            } else {
                ASSERT_TRUE(inet.Execute(server.url("/page"), "POST", "user=jan&password=secret"));
                ASSERT_TRUE(waitFinished(inet, 90000));
                EXPECT_EQ(log.states.last(), platform::icError);
                EXPECT_EQ(inet.ResponseInfo(), "Reply too large");
                EXPECT_EQ(inet.ResponseCode(), 0);
                // The lines that did arrive are not kept. A head that broke off is no head, just
                // as the status stays 0.
                EXPECT_TRUE(inet.GetHeader().isEmpty());
            }
            // Taken before the wait for the server's connections, so that the figure covers the
            // request and not the polling after it. Going over the growing head again for each new
            // line would push it up.
            const double cpu = threadCpuSeconds() - cpuBefore;
            EXPECT_LT(cpu, 1.0) << "processor seconds spent on the head";
            EXPECT_LT(clock.elapsed(), 30000) << "ended by the time limit, not at the head's limit";
            EXPECT_TRUE(testsupport::WaitUntil([&] { return server.connectionsEnded() == server.requests(); }, 20000));
            EXPECT_EQ(server.requests(), 1);
            EXPECT_LT(server.largestConnectionBytes(), platform::HttpTransfer::kMaxHeadBytes + kSocketBuffers);
            std::printf("endless head, %s: %lld KB on its connection, %.1f ms of processor time, %lld KB more "
                        "memory at the peak\n",
                        name.c_str(), static_cast<long long>(server.largestConnectionBytes() / 1024), cpu * 1000,
                        static_cast<long long>((testsupport::PeakMemory() - before) / 1024));
        }
    }
}

// A transfer broken off at its limit ends its own connection and nothing
// else: a socket the process already held to the same port (at another
// loopback address), as one inherited from its parent, carries its own
// exchange to the end afterwards.
TEST(InetControl, AReplyCutAtItsLimitLeavesTheProcesssOtherSocketsToTheSamePortAlone) {
    using testsupport::StreamServer;
    StreamServer hostile({StreamServer::Kind::Endless}, "401 Unauthorized",
                         "WWW-Authenticate: Basic realm=\"x\"\r\n", "127.0.0.2");
    ASSERT_TRUE(hostile.isListening());
    // Takes the port that the hostile server got, at another loopback address. Telling connections
    // apart by the port alone would confuse the two, which is what this test is after.
    StreamServer other({StreamServer::Kind::File, 100000}, "200 OK", QByteArray(), "127.0.0.1", hostile.port());
    if (!other.isListening())
        GTEST_SKIP() << "port " << hostile.port() << " is taken on 127.0.0.1";

    // Opened and connected before the transfers start, so the descriptor exists during both of
    // them. A transfer that ended connections by searching the process's sockets for the port
    // could hit this one.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(other.port());
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);

    InetControl inet;
    inet.MaxReplyBytes = 4 * 1024 * 1024;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(inet.Execute(hostile.url("/login"), "POST", "user=jan&password=secret"));
        ASSERT_TRUE(waitFinished(inet, 60000));
        EXPECT_EQ(inet.ResponseInfo(), "Reply too large");
    }

    const QByteArray request = "GET /file.dat HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The request is sent only after both transfers were cut. Had the socket been shut down with
    // them, the send or the reads below would fail.
    ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
    QByteArray reply;
    // Reads until the server closes the connection, which recv reports as 0. The length in the
    // reply's head is not needed, and a poll that sees nothing for 30 s fails the test instead of
    // hanging it.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 30000), 0) << "the exchange stopped";
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A negative result is a broken connection, for example one that was reset, and must not
        // be taken for the ordinary end at 0.
        ASSERT_GE(n, 0) << "the socket was broken: " << std::strerror(errno);
        if (n == 0)
            break;
        reply.append(buffer, n);
    }
    ::close(fd);
    const qsizetype head = reply.indexOf("\r\n\r\n");
    ASSERT_GT(head, 0);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK"));
    // The 4 skips the empty line that ends the head. The body is compared byte for byte, so a loss
    // in the middle shows as well as a missing end.
    EXPECT_EQ(reply.mid(head + 4), StreamServer::Body(100000));
}

// TLS only for https: a plain http transfer reads no certificate (the file
// of the extra authorities is not opened); an https one does.
TEST(InetControl, OnlyAnHttpsTransferReadsTheAuthoritiesCertificates) {
    testsupport::TempEnv env;
    QTemporaryDir dir;
    const QString authorities = dir.filePath("authorities.pem");
    // Works on a copy at a path of its own, so the watch sees reads of this file alone and not
    // those of other users of the common authority file.
    ASSERT_TRUE(QFile::copy(HttpServer::CaFile(), authorities));
    env.setEnv("VONDREL_CA_FILE", authorities);
    HttpServer plain;
    plain.route("", "/p", HttpResponse::text("plain page"));
    HttpServer secure(true);
    secure.route("GET", "/s", HttpResponse::text("secure page"));
    InetControl inet;
    {
        // The plain transfers come first and have a watch of their own, so that a read made for
        // the https transfer later cannot be counted against them.
        testsupport::ReadWatch watch(authorities);
        if (!watch.supported())
            GTEST_SKIP() << "this file system cannot tell when a file is read";
        EXPECT_EQ(inet.OpenURL(plain.baseUrl() + "/p"), "plain page");
        ASSERT_TRUE(inet.Execute(plain.baseUrl() + "/p", "POST", "a=1"));
        ASSERT_TRUE(waitFinished(inet));
        EXPECT_EQ(inet.ResponseText(), "plain page");
        EXPECT_FALSE(watch.read()) << "a plain http transfer read the authorities' certificates";
    }
    {
        testsupport::ReadWatch watch(authorities);
        EXPECT_EQ(inet.OpenURL(secure.baseUrl() + "/s"), "secure page");
        // This half also proves the watch: if it could not see the file being read, the check for
        // plain http above would pass without meaning anything.
        EXPECT_TRUE(watch.read());
    }
}

// The head the control sends beside the caller's lines, as it always sent
// it: a User-Agent and an Accept-Language unless the caller gives its own,
// no Accept nor Expect of the library's, and the encodings it decodes.
TEST(InetControl, TheDefaultHeadLinesGiveWayToTheCallersOwn) {
    HttpServer server;
    server.route("", "/h", HttpResponse::text("head"));
    InetControl inet;
    // The body is large on purpose. HTTP libraries may announce a large one with Expect:
    // 100-continue and hold it back until the server agrees, and a server that does not answer
    // that would cause a delay.
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/h", "POST", QString(40000, QLatin1Char(' '))));
    ASSERT_TRUE(waitFinished(inet));
    ASSERT_TRUE(inet.Execute(server.baseUrl() + "/h", QString(), QString(),
                             "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)\r\n"
                             "Accept-Language: nl-BE\r\n"));
    ASSERT_TRUE(waitFinished(inet));
    ASSERT_EQ(server.journal().size(), 2);
    const HttpRequest &post = server.journal().at(0);
    EXPECT_EQ(post.header("User-Agent"), "Mozilla/5.0");
    // Worked out from the locale of the machine the test runs on, so the check holds there
    // whatever its language. The fixed examples are in the table further down.
    EXPECT_EQ(post.header("Accept-Language"), platform::AcceptLanguageFor(QLocale::system().name()));
    EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.header("Content-Length"), "40000");
    EXPECT_TRUE(post.header("Expect").isEmpty()) << "the body waited for a go-ahead";
    EXPECT_TRUE(post.header("Accept").isEmpty());
    EXPECT_TRUE(post.header("Accept-Encoding").contains("gzip"));
    EXPECT_EQ(post.body.size(), 40000);
    const HttpRequest &get = server.journal().at(1);
    EXPECT_EQ(get.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; .NET CLR 1.1.4322)");
    EXPECT_EQ(get.header("Accept-Language"), "nl-BE");
    // The form type is a default for requests that send a body. On a GET there is nothing for it
    // to describe.
    EXPECT_TRUE(get.header("Content-Type").isEmpty());

    struct Case {
        // The underscore of the locale becomes a hyphen, and the star for any language comes last.
        // English is added after another language, as in nl-BE,en,*, but not a second time after
        // en-US. The C locale names no language and counts as English.
        const char *locale, *expected;
    } cases[] = {{"C", "en,*"}, {"en_US", "en-US,*"}, {"nl_BE", "nl-BE,en,*"}, {"de_DE", "de-DE,en,*"}};
    for (const Case &c : cases)
        EXPECT_EQ(platform::AcceptLanguageFor(c.locale), c.expected) << c.locale;
}
