// The release record: its JSON form, the exact text its signature covers,
// the signature check with a key pair made here, the choice of key and the
// feed address.

#include "support/TestHome.h"
#include "support/TestSigningKey.h"
#include "update/MorvikRelease.h"
#include "update/UpdateFeed.h"

#include <QApplication>
#include <QJsonDocument>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {
// A complete record with its signature left unset. Several tests spell out these values as literal
// text, so a change here has to be made there too. The notes hold a line feed, so nine fields give
// ten lines of signed text.
MorvikRelease sample()
{
    MorvikRelease r;
    r.app = u"tessaly"_s;
    r.name = u"Tessaly"_s;
    r.version = u"1.4.0"_s;
    r.build = 42;
    r.url = u"https://example.org/tessaly-42.zip"_s;
    r.sha256 = u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s;
    r.size = 1234567;
    r.notes = u"週表示を速くしました\n通知を直しました"_s;
    r.published = u"2026-12-01"_s;
    return r;
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
} // namespace

// Each case starts from sample() and changes one thing. The update variables are passed in as a
// QProcessEnvironment built by the test, so the environment the program runs in plays no part in
// those cases.
class MorvikReleaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedTextIsTheNineFieldsByLine();
    void negativeNumbersKeepTheirSign();
    void signature_data();
    void signature();
    void badKeysAreNotValid_data();
    void badKeysAreNotValid();
    void decode_data();
    void decode();
    void encodeWritesTheTenKeys();
    void testKeyOnlyInABuildTree_data();
    void testKeyOnlyInABuildTree();
    void feedAddress_data();
    void feedAddress();
    void archiveAddress_data();
    void archiveAddress();
};

// The expected text is written out in full, so a changed field order, separator or number format
// shows up here. It ends with the date, without a final line feed.
void MorvikReleaseTest::signedTextIsTheNineFieldsByLine()
{
    MorvikRelease r = sample();
    // Set to show that the signature is not part of the text it signs.
    r.signature = u"ignored"_s;
    QCOMPARE(r.signedText(),
             u"tessaly\nTessaly\n1.4.0\n42\nhttps://example.org/tessaly-42.zip\n"
             "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n1234567\n"
             "週表示を速くしました\n通知を直しました\n2026-12-01"_s);
}

// The line feeds around the numbers pin whole lines: a build of -7 keeps its sign, and a size of 0
// is written as "0" rather than left out.
void MorvikReleaseTest::negativeNumbersKeepTheirSign()
{
    MorvikRelease r = sample();
    r.build = -7;
    r.size = 0;
    QVERIFY(r.signedText().contains(u"\n1.4.0\n-7\n"_s));
    QVERIFY(r.signedText().contains(u"\n0\n週表示"_s));
}

void MorvikReleaseTest::signature_data()
{
    // Names what signature() alters in the record or in its signature; the empty text of the first
    // row matches none of its conditions.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("valid");
    QTest::newRow("as signed") << u""_s << true;
    QTest::newRow("app changed") << u"app"_s << false;
    QTest::newRow("name changed") << u"name"_s << false;
    QTest::newRow("version changed") << u"version"_s << false;
    QTest::newRow("build changed") << u"build"_s << false;
    QTest::newRow("url changed") << u"url"_s << false;
    QTest::newRow("sha256 changed") << u"sha256"_s << false;
    QTest::newRow("size changed") << u"size"_s << false;
    QTest::newRow("notes changed") << u"notes"_s << false;
    QTest::newRow("published changed") << u"published"_s << false;
    QTest::newRow("signed with a trailing line feed") << u"trailing"_s << false;
    QTest::newRow("signed by another key") << u"otherKey"_s << false;
    QTest::newRow("signature not Base64") << u"garbled"_s << false;
    QTest::newRow("signature with a line break") << u"wrapped"_s << false;
    QTest::newRow("signature cut short") << u"short"_s << false;
}

// Signs a text spelled out by hand instead of signedText(), so isValid() has to rebuild exactly
// these bytes by itself. One change after signing must then break the match.
void MorvikReleaseTest::signature()
{
    QFETCH(QString, change);
    QFETCH(bool, valid);
    const TestSigningKey key;
    MorvikRelease r = sample();
    const QString text = u"tessaly\nTessaly\n1.4.0\n42\nhttps://example.org/tessaly-42.zip\n"
                         "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n1234567\n"
                         "週表示を速くしました\n通知を直しました\n2026-12-01"_s;
    // Signed before the changes below, so a changed field no longer agrees with the signature.
    r.signature = key.sign(text.toUtf8());
    if (change == "app"_L1) r.app = u"tessalY"_s;
    if (change == "name"_L1) r.name = u"Tessaly2"_s;
    if (change == "version"_L1) r.version = u"1.4.1"_s;
    if (change == "build"_L1) r.build = 43;
    if (change == "url"_L1) r.url += u'?';
    if (change == "sha256"_L1) r.sha256[0] = u'0';
    if (change == "size"_L1) r.size = 1234568;
    if (change == "notes"_L1) r.notes += u'\n';
    if (change == "published"_L1) r.published = u"2026-12-02"_s;
    // Here the record stays as it was and the signature covers one line feed more, so a check that
    // ignored trailing white space would wrongly pass.
    if (change == "trailing"_L1) r.signature = key.sign((text + u'\n').toUtf8());
    if (change == "otherKey"_L1) r.signature = TestSigningKey().sign(text.toUtf8());
    if (change == "garbled"_L1) r.signature[5] = u'*';
    // QByteArray::fromBase64 skips characters outside the alphabet by default and would give the
    // same bytes as without the break. The row therefore holds only if the text is decoded
    // strictly.
    if (change == "wrapped"_L1) r.signature.insert(44, u'\n');
    // Forty characters are ten whole Base64 groups, 30 bytes, so the rest is still well-formed and
    // has to fail as too short.
    if (change == "short"_L1) r.signature = r.signature.left(40);
    QCOMPARE(r.isValid(key.publicKeyBase64()), valid);
}

void MorvikReleaseTest::badKeysAreNotValid_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::newRow("empty") << QString();
    QTest::newRow("not Base64") << u"not a key at all!"_s;
    // This row and the next are well-formed Base64, one byte under and one byte over 32, so only
    // the length can rule them out.
    QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64());
    QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64());
    // The record is signed with a test pair, so the key the application carries must refuse it.
    QTest::newRow("the built-in key") << UpdateFeed::builtInKey();
}

void MorvikReleaseTest::badKeysAreNotValid()
{
    QFETCH(QString, keyText);
    const TestSigningKey key;
    MorvikRelease r = sample();
    r.signature = key.sign(r.signedText().toUtf8());
    // Proves the record good under its own key first, so the refusal below can only come from
    // keyText.
    QVERIFY(r.isValid(key.publicKeyBase64()));
    QVERIFY(!r.isValid(keyText));
}

void MorvikReleaseTest::decode_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QJsonObject full = sample().encode();
    // Not a signature of this record, yet the row decodes: decode() looks at the form alone, and
    // isValid() checks the signature.
    full[u"signature"_s] = u"c2ln"_s;
    QTest::newRow("all ten keys") << json(full) << true;
    QJsonObject extra = full;
    extra[u"channel"_s] = u"beta"_s;
    QTest::newRow("an unknown key besides") << json(extra) << true;
    for (const char* key : {"app", "name", "version", "build", "url", "sha256", "size", "notes", "published",
                            "signature"}) {
        // A fresh copy for each pass, so that exactly one key is missing at a time.
        QJsonObject missing = full;
        missing.remove(QString::fromLatin1(key));
        QTest::addRow("%s missing", key) << json(missing) << false;
    }
    QJsonObject buildText = full;
    buildText[u"build"_s] = u"42"_s;
    QTest::newRow("build as a string") << json(buildText) << false;
    QJsonObject sizeFraction = full;
    // JSON has a single number type, so a check for a number alone would let 12.5 through; the
    // value has to be whole as well.
    sizeFraction[u"size"_s] = 12.5;
    QTest::newRow("size with a fraction") << json(sizeFraction) << false;
    QJsonObject nullNotes = full;
    // A key that is present but null counts as wrong, just like a missing one.
    nullNotes[u"notes"_s] = QJsonValue::Null;
    QTest::newRow("notes null") << json(nullNotes) << false;
    QTest::newRow("an array") << QByteArray("[]") << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << false;
}

void MorvikReleaseTest::decode()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    const std::optional<MorvikRelease> r = MorvikRelease::decode(body);
    QCOMPARE(r.has_value(), decodes);
    if (decodes) {
        QCOMPARE(r->build, 42);
        QCOMPARE(r->notes, sample().notes);
        QCOMPARE(r->signature, u"c2ln"_s);
    }
}

void MorvikReleaseTest::encodeWritesTheTenKeys()
{
    MorvikRelease r = sample();
    r.signature = u"c2ln"_s;
    const QJsonObject o = r.encode();
    QCOMPARE(o.keys().size(), 10);
    // Build and size must go out as JSON numbers, since decode() refuses a build given as a
    // string.
    QVERIFY(o.value(u"build"_s).isDouble());
    QVERIFY(o.value(u"size"_s).isDouble());
    QCOMPARE(o.value(u"published"_s).toString(), u"2026-12-01"_s);
    QCOMPARE(MorvikRelease::decode(json(o)), std::optional<MorvikRelease>(r));
}

void MorvikReleaseTest::testKeyOnlyInABuildTree_data()
{
    // The folders are only text to keyText(); the test creates none of them. The test key needs
    // both the variable and a path component that is exactly ".build", so "/opt/x.build/bin" does
    // not count.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<bool>("testKey");
    QTest::newRow("build tree with the variable") << u"/home/u/src/tessaly/.build/bin"_s << true << true;
    QTest::newRow("build tree is the folder itself") << u"/home/u/src/tessaly/.build"_s << true << true;
    QTest::newRow("build tree without the variable") << u"/home/u/src/tessaly/.build/bin"_s << false << false;
    QTest::newRow("installed with the variable") << u"/home/u/.local/lib/tessaly"_s << true << false;
    QTest::newRow("a folder named like it") << u"/opt/x.build/bin"_s << true << false;
}

void MorvikReleaseTest::testKeyOnlyInABuildTree()
{
    QFETCH(QString, folder);
    QFETCH(bool, variableSet);
    QFETCH(bool, testKey);
    QProcessEnvironment environment;
    if (variableSet)
        environment.insert(u"MORVIK_UPDATE_TEST_KEY"_s, u"dGVzdA=="_s);
    QCOMPARE(UpdateFeed::keyText(environment, folder),
             testKey ? u"dGVzdA=="_s : u"Lr4nVp8QsK2wYt6ZcM0eHj5BxA9uGd3RfN7kWq1TsE4="_s);
}

void MorvikReleaseTest::feedAddress_data()
{
    // An optional keeps an unset variable apart from one set to empty text: unset gives the
    // maker's feed, empty gives no address.
    QTest::addColumn<std::optional<QString>>("variable");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("override") << std::optional<QString>(u"http://127.0.0.1:8080/feed.json"_s)
                              << std::optional<QString>(u"http://127.0.0.1:8080/feed.json"_s);
    // A bad override yields no address at all instead of falling back to the maker's feed.
    QTest::newRow("override that is no URL") << std::optional<QString>(u"::not a url::"_s)
                                             << std::optional<QString>();
    QTest::newRow("override empty") << std::optional<QString>(u""_s) << std::optional<QString>();
    // Taken from feedUrl() with an empty environment, so the address is not repeated here; the
    // next line checks its scheme and its ending.
    const std::optional<QString> fallback = UpdateFeed::feedUrl(u"tessaly"_s, {})->toString();
    QVERIFY(fallback->startsWith(u"https://"_s) && fallback->endsWith(u"/tessaly/latest.json"_s));
    QTest::newRow("maker's feed") << std::optional<QString>() << fallback;
}

void MorvikReleaseTest::feedAddress()
{
    QFETCH(std::optional<QString>, variable);
    QFETCH(std::optional<QString>, expected);
    QProcessEnvironment environment;
    if (variable)
        environment.insert(u"MORVIK_UPDATE_FEED"_s, *variable);
    const std::optional<QUrl> url = UpdateFeed::feedUrl(u"tessaly"_s, environment);
    QCOMPARE(url.has_value(), expected.has_value());
    if (url)
        QCOMPARE(url->toString(), *expected);
}

void MorvikReleaseTest::archiveAddress_data()
{
    // Without the feed override only https is fetched. With it http passes too, but an address
    // without a host, such as a file URL, is still refused.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("https") << u"https://example.org/t.zip"_s << false << true;
    QTest::newRow("http") << u"http://example.org/t.zip"_s << false << false;
    QTest::newRow("http with the feed override") << u"http://127.0.0.1:9/t.zip"_s << true << true;
    // QUrl turns the scheme into lower case when it parses, so capitals make no difference.
    QTest::newRow("HTTPS in capitals") << u"HTTPS://example.org/t.zip"_s << false << true;
    QTest::newRow("no scheme") << u"example.org/t.zip"_s << false << false;
    QTest::newRow("no host, with the override") << u"file:///tmp/t.zip"_s << true << false;
    QTest::newRow("not a URL") << u"::"_s << true << false;
}

void MorvikReleaseTest::archiveAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, override);
    QFETCH(bool, fetched);
    MorvikRelease r = sample();
    r.url = url;
    QProcessEnvironment environment;
    if (override)
        environment.insert(u"MORVIK_UPDATE_FEED"_s, u"http://127.0.0.1:9/feed.json"_s);
    QCOMPARE(UpdateFeed::archiveUrl(r, environment).has_value(), fetched);
}

// A Q_OBJECT class defined in a .cpp file needs moc's output included below it, or its meta-object
// is missing when the program is linked.
TESSALY_TEST_MAIN(MorvikReleaseTest)
#include "MorvikReleaseTest.moc"
