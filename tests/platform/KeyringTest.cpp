// Runs against a real Secret Service (gnome-keyring on a private D-Bus
// session, started by scripts/with-keyring).

#include "KeychainBehaviour.h"
#include "support/TestHome.h"

#include <QApplication>

using namespace tessaly;

class KeyringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TESSALY_KEYRING_SESSION"))
            QSKIP("needs a private Secret Service: run through scripts/with-keyring");
        Keychain::setStore(std::make_unique<SecretServiceStore>());
    }

    void contract() { test::checkKeychainContract(Keychain::store()); }
};

TESSALY_TEST_MAIN_REAL_KEYRING(KeyringTest)
#include "KeyringTest.moc"
