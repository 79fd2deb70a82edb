#pragma once

// The keychain's contract, checked against whichever store is installed:
// the in-memory one in KeychainTest, the Secret Service in KeyringTest.

#include "platform/Keychain.h"

#include <QtTest>

namespace tessaly::test {

inline void checkKeychainContract(SecretStore& store)
{
    using namespace Qt::StringLiterals;
    const QString key = u"google-refresh-token"_s;
    Keychain::remove(key);
    QVERIFY(!Keychain::read(key));

    // First write adds, second replaces in place.
    QVERIFY(Keychain::write(key, u"1//first"_s));
    QCOMPARE(Keychain::read(key), std::optional<QString>(u"1//first"_s));
    QVERIFY(Keychain::write(key, u"1//second ü 日本"_s));
    QCOMPARE(Keychain::read(key), std::optional<QString>(u"1//second ü 日本"_s));
    QCOMPARE(store.update(Keychain::service(), key, "x"), SecretStore::Success);
    QCOMPARE(Keychain::read(key), std::optional<QString>(u"x"_s));

    // Removing twice is silent; the item is gone.
    Keychain::remove(key);
    Keychain::remove(key);
    QVERIFY(!Keychain::read(key));
    QCOMPARE(store.update(Keychain::service(), key, "y"), SecretStore::ItemNotFound);

    // Another service's item of the same account is never touched.
    QCOMPARE(store.add(u"other.app"_s, u"github-token"_s, "theirs"), SecretStore::Success);
    QVERIFY(!Keychain::read(u"github-token"_s));
    QVERIFY(Keychain::write(u"github-token"_s, u"ours"_s));
    Keychain::remove(u"github-token"_s);
    QCOMPARE(store.copy(u"other.app"_s, u"github-token"_s), std::optional<QByteArray>("theirs"));
    store.remove(u"other.app"_s, u"github-token"_s);

    // Bytes that are not UTF-8 read as absent.
    QCOMPARE(store.add(Keychain::service(), u"zoom-refresh-token"_s, QByteArray("\xff\xfe\x80", 3)),
             SecretStore::Success);
    QVERIFY(!Keychain::read(u"zoom-refresh-token"_s));
    Keychain::remove(u"zoom-refresh-token"_s);

    // An empty token is a value, not an absence.
    QVERIFY(Keychain::write(key, QString()));
    QCOMPARE(Keychain::read(key), std::optional<QString>(QString()));
    Keychain::remove(key);
}

} // namespace tessaly::test
