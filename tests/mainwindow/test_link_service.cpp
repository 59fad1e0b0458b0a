// The link items on a real (private) session bus: clients ask once with
// Request, or follow items with Advise and get Changed signals until they
// stop or leave; items nobody follows are not signalled.
#include "mainwindow/link_service.h"
#include "support/processes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using mainwindow::LinkService;
using testsupport::PrivateBus;
using testsupport::WaitUntil;

namespace {

constexpr int kWaitMs = 30000;

// A client on its own connection to the bus, recording the Changed signals
// it receives.
class Client : public QObject {
    Q_OBJECT
public:
    explicit Client(const QString &address, bool listen = true)
        : name_(QStringLiteral("link-test-client-%1").arg(++counter_)),
          bus_(QDBusConnection::connectToBus(address, name_)) {
        if (listen)
            bus_.connect(QString::fromLatin1(LinkService::kServiceName), QString::fromLatin1(LinkService::kObjectPath),
                         QString::fromLatin1(LinkService::kInterface), QStringLiteral("Changed"), this,
                         SLOT(onChanged(QString, QString)));
    }
    ~Client() override { QDBusConnection::disconnectFromBus(name_); }

    bool connected() const { return bus_.isConnected(); }
    QString uniqueName() const { return bus_.baseService(); }

    // Calls a method of the link interface and waits for its answer.
    QDBusMessage call(const QString &method, const QString &item) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(LinkService::kServiceName),
                                                        QString::fromLatin1(LinkService::kObjectPath),
                                                        QString::fromLatin1(LinkService::kInterface), method);
        m << item;
        QDBusPendingCall pending = bus_.asyncCall(m, kWaitMs);
        WaitUntil([&] { return pending.isFinished(); }, kWaitMs);
        return pending.reply();
    }
    static QString text(const QDBusMessage &reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toString()
                   : QStringLiteral("<error %1>").arg(reply.errorName());
    }

    std::vector<std::pair<QString, QString>> received;

public slots:
    void onChanged(const QString &item, const QString &text) { received.emplace_back(item, text); }

private:
    static inline int counter_ = 0;
    QString name_;
    QDBusConnection bus_;
};

class LinkServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new PrivateBus;
        if (bus->isRunning())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override {
        if (!bus->isRunning())
            GTEST_SKIP() << "dbus-daemon is not available";
        service = std::make_unique<LinkService>();
        ASSERT_TRUE(service->publish());
    }

    static PrivateBus *bus;
    std::unique_ptr<LinkService> service;
};

PrivateBus *LinkServiceTest::bus = nullptr;

} // namespace

TEST_F(LinkServiceTest, RequestAnswersTheCurrentTextAndRefusesUnknownItems) {
    Client client(bus->address(), false);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(Client::text(client.call("Request", "DDESpeedDown")), "Unknown");
    service->setItem("DDESpeedDown", "12.5 KB/s");
    EXPECT_EQ(Client::text(client.call("Request", "DDESpeedDown")), "12.5 KB/s");
    EXPECT_EQ(Client::text(client.call("Request", "DDEUsedTotal")), "");
    for (const char *method : {"Request", "Advise", "Unadvise"}) {
        SCOPED_TRACE(method);
        const QDBusMessage refused = client.call(method, "NoSuchItem");
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(refused.errorName(), "org.vondrel.Link.UnknownItem");
    }
}

TEST_F(LinkServiceTest, AFollowingClientGetsEveryChangeOfItsItemsAndNothingElseIsSignalled) {
    Client follower(bus->address());
    Client bystander(bus->address()); // listens for Changed, follows nothing
    ASSERT_TRUE(follower.connected() && bystander.connected());
    service->setItem("DDESpeedUp", "1 KB/s");
    // Advise answers the current text.
    EXPECT_EQ(Client::text(follower.call("Advise", "DDESpeedUp")), "1 KB/s");
    EXPECT_EQ(service->advisors("DDESpeedUp"), QStringList{follower.uniqueName()});

    // An item that nobody follows changes first; the bus keeps the order of
    // one sender's messages, so had it been signalled, it would arrive first.
    service->setItem("DDESpeedDown", "9 KB/s");
    service->setItem("DDESpeedUp", "2 KB/s");
    service->setItem("DDESpeedUp", "2 KB/s"); // no change: no signal
    service->setItem("DDESpeedUp", "3 KB/s");
    ASSERT_TRUE(WaitUntil([&] { return follower.received.size() >= 2; }, kWaitMs));
    const std::vector<std::pair<QString, QString>> expected = {{"DDESpeedUp", "2 KB/s"}, {"DDESpeedUp", "3 KB/s"}};
    EXPECT_EQ(follower.received, expected);
    // A signal goes to every listener; the bystander saw the same ones.
    ASSERT_TRUE(WaitUntil([&] { return bystander.received.size() >= 2; }, kWaitMs));
    EXPECT_EQ(bystander.received, expected);
}

TEST_F(LinkServiceTest, UnadviseOrLeavingTheBusEndsTheSignals) {
    Client first(bus->address()), second(bus->address());
    ASSERT_EQ(Client::text(first.call("Advise", "DDEDUDown")), "");
    ASSERT_EQ(Client::text(second.call("Advise", "DDEDUDown")), "");
    ASSERT_EQ(Client::text(second.call("Advise", "DDEDUUp")), "");
    EXPECT_EQ(service->advisors("DDEDUDown").size(), 2);

    // Unadvise of one item leaves the client's other items.
    ASSERT_EQ(second.call("Unadvise", "DDEDUDown").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(service->advisors("DDEDUDown"), QStringList{first.uniqueName()});
    EXPECT_EQ(service->advisors("DDEDUUp"), QStringList{second.uniqueName()});

    // A client that leaves the bus follows nothing any more.
    const QString gone = second.uniqueName();
    {
        Client leaving(bus->address());
        ASSERT_EQ(Client::text(leaving.call("Advise", "DDEDUUp")), "");
        ASSERT_EQ(service->advisors("DDEDUUp").size(), 2);
    }
    ASSERT_TRUE(WaitUntil([&] { return service->advisors("DDEDUUp") == QStringList{gone}; }, kWaitMs))
        << service->advisors("DDEDUUp").join(", ").toStdString();

    ASSERT_EQ(first.call("Unadvise", "DDEDUDown").type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(second.call("Unadvise", "DDEDUUp").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(service->advisors("DDEDUDown").isEmpty());
    EXPECT_TRUE(service->advisors("DDEDUUp").isEmpty());

    // Nobody follows: a change is not signalled. A client that follows
    // another item afterwards gets only that item's change.
    service->setItem("DDEDUDown", "4096");
    ASSERT_EQ(Client::text(first.call("Advise", "DDEDate")), "");
    service->setItem("DDEDate", "03/05/2007");
    ASSERT_TRUE(WaitUntil([&] { return !first.received.empty(); }, kWaitMs));
    EXPECT_EQ(first.received.front(), std::make_pair(QString("DDEDate"), QString("03/05/2007")));
}

#include "test_link_service.moc"
