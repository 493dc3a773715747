#include "preferences/SecretVault.h"
#include "core/SignalOnce.h"
#include "platform/MemoryCredentialStore.h"
#include "support/TestTask.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Gate : public QObject
{
    Q_OBJECT
public:
    void open()
    {
        m_open = true;
        QTimer::singleShot(0, this, [this] { Q_EMIT opened(); });
    }
    bool isOpen() const { return m_open; }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// Holds every write until the gate opens.
class HeldWriteStore : public MemoryCredentialStore
{
public:
    QCoro::Task<bool> writeSecret(QString name, QString value) override
    {
        if (!gate.isOpen())
            co_await signalOnce(&gate, &Gate::opened);
        const bool written = co_await MemoryCredentialStore::writeSecret(name, value);
        co_return written;
    }
    Gate gate;
};

// A sync with nothing to change ends without waiting, right after the one
// before it: two idle signals come before a queued sync hears the first.
TEST(SecretVault, ASyncQueuedBehindTwoThatEndTogetherRunsOnce)
{
    HeldWriteStore store;
    SecretVault vault(store);
    auto twoSyncs = [&]() -> QCoro::Task<void> {
        QCoro::Task<bool> writing = vault.sync(u"a/"_s, QHash<QString, QString> { { u"a/x"_s, u"1"_s } });
        co_await std::move(writing);
        QCoro::Task<bool> nothingToDo = vault.sync(u"b/"_s, QHash<QString, QString>());
        co_await std::move(nothingToDo);
    };
    QCoro::Task<void> first = twoSyncs();
    QCoro::Task<bool> queued = vault.sync(u"c/"_s, { { u"c/y"_s, u"2"_s } });
    store.gate.open();
    EXPECT_TRUE(runTask(std::move(queued)));
    runTask(std::move(first));
    QTest::qWait(50);
    EXPECT_EQ(store.entries().value(u"c/y"_s), u"2"_s);
    EXPECT_EQ(store.writeCount(), 2);
}

} // namespace

#include "SecretVaultTest.moc"
