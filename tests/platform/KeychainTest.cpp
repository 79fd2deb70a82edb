/*
 * Runs the shared keychain contract on the store in memory, then checks that writing twice keeps
 * one item and which service and account a query names.
 */
#include "KeychainBehaviour.h"
#include "support/TestHome.h"

#include <QApplication>

using namespace tessaly;
using namespace Qt::StringLiterals;

class KeychainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contract()
    {
        auto store = std::make_unique<MemorySecretStore>();
        // setStore() takes over ownership, so this plain pointer is kept to reach the store
        // afterwards; it must not be used once another store is installed.
        MemorySecretStore* memory = store.get();
        Keychain::setStore(std::move(store));
        test::checkKeychainContract(*memory);
    }

    void secondWriteCreatesNoSecondItem()
    {
        auto store = std::make_unique<MemorySecretStore>();
        MemorySecretStore* memory = store.get();
        Keychain::setStore(std::move(store));
        QVERIFY(Keychain::write(u"github-token"_s, u"a"_s));
        QVERIFY(Keychain::write(u"github-token"_s, u"b"_s));
        QCOMPARE(memory->count(), 1);
    }

    void baseNamesServiceAndAccount()
    {
        const auto q = Keychain::base(u"github-token"_s);
        QCOMPARE(q.account, u"github-token"_s);
        QCOMPARE(q.service, u"app.tessaly.Tessaly"_s);
        QVERIFY(!q.service.isEmpty());
    }
};

TESSALY_TEST_MAIN(KeychainTest)
#include "KeychainTest.moc"
