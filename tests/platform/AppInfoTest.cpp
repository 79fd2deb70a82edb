// What the application reads about itself from Info.json: the file the
// build writes, and the typed reads over any set of values.

#include "platform/AppInfo.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

// Checks the build's Info.json against the typed reads of AppInfo, then those reads against
// made-up values. QtTest runs the slots in the order they are declared, so the test of the real
// file sees AppInfo before setForTesting() has been called. The later tests each take a row from
// their _data() function, install its values and compare the result. Values are shared through
// AppInfo itself, which is why cleanup() has to run between rows.
class AppInfoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First: the file of the build tree, before any test values are set.
    void buildWritesIdentifierVersionAndBuild();
    void cleanup();

    void versionText_data();
    void versionText();
    void integer_data();
    void integer();
};

void AppInfoTest::buildWritesIdentifierVersionAndBuild()
{
    // The file is looked up beside the test program and parsed here without AppInfo, so the two
    // readings can be compared further down.
    QFile file(QCoreApplication::applicationDirPath() + u"/Info.json"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Malformed JSON gives an empty object here, so it shows up as a failure of the type checks
    // that follow.
    const QJsonObject raw = QJsonDocument::fromJson(file.readAll()).object();
    // The build number is a JSON number, not text.
    QVERIFY(raw.value("CFBundleVersion"_L1).isDouble());
    QVERIFY(raw.value("CFBundleShortVersionString"_L1).isString());

    QCOMPARE(AppInfo::identifier(), std::optional<QString>(u"app.tessaly.Tessaly"_s));
    QCOMPARE(AppInfo::displayName(), std::optional<QString>(u"Tessaly"_s));
    const std::optional<qint64> build = AppInfo::build();
    // QVERIFY leaves the function on failure, so the dereferences below are reached only when
    // there is a value.
    QVERIFY(build);
    QVERIFY(*build >= 1);
    QCOMPARE(*build, raw.value("CFBundleVersion"_L1).toInteger());
    const QString text = AppInfo::versionText();
    // Three numbers, then the build in full-width parentheses without a leading zero: 0.1.0（12）
    // matches, 0.1.0（0） does not.
    QVERIFY2(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+（[1-9]\\d*）$"_s).match(text).hasMatch(), qPrintable(text));
    QVERIFY(!text.contains(u'?'));
}

// QtTest calls this by its name after each test function, and after each row of one driven by
// data.
void AppInfoTest::cleanup()
{
    AppInfo::setForTesting({});
}

void AppInfoTest::versionText_data()
{
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("text");
    QTest::newRow("version and build") << QJsonObject{{u"CFBundleShortVersionString"_s, u"0.1.0"_s},
                                                      {u"CFBundleVersion"_s, 12}}
                                       << u"0.1.0（12）"_s;
    // Fifteen digits still fit a double exactly, and the text must show them all rather than an
    // exponent form.
    QTest::newRow("large build") << QJsonObject{{u"CFBundleShortVersionString"_s, u"2.10.3"_s},
                                                {u"CFBundleVersion"_s, 999999999999999.0}}
                                 << u"2.10.3（999999999999999）"_s;
    QTest::newRow("no build") << QJsonObject{{u"CFBundleShortVersionString"_s, u"0.1.0"_s}} << u"0.1.0（?）"_s;
    // Text is not converted to a number, even where it holds only digits.
    QTest::newRow("build as text") << QJsonObject{{u"CFBundleShortVersionString"_s, u"0.1.0"_s},
                                                  {u"CFBundleVersion"_s, u"12"_s}}
                                   << u"0.1.0（?）"_s;
    // A fraction is neither rounded nor cut: 12.5 gives ?, not 12 or 13.
    QTest::newRow("fractional build") << QJsonObject{{u"CFBundleShortVersionString"_s, u"0.1.0"_s},
                                                     {u"CFBundleVersion"_s, 12.5}}
                                      << u"0.1.0（?）"_s;
    QTest::newRow("no version") << QJsonObject{{u"CFBundleVersion"_s, 3}} << u"?（3）"_s;
    // Each half falls back to ? by itself, so a version of the wrong type leaves the build
    // readable.
    QTest::newRow("version as number") << QJsonObject{{u"CFBundleShortVersionString"_s, 1},
                                                      {u"CFBundleVersion"_s, 3}}
                                       << u"?（3）"_s;
    QTest::newRow("nothing") << QJsonObject{} << u"?（?）"_s;
}

void AppInfoTest::versionText()
{
    QFETCH(QJsonObject, values);
    QFETCH(QString, text);
    AppInfo::setForTesting(values);
    QCOMPARE(AppInfo::versionText(), text);
}

void AppInfoTest::integer_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<std::optional<qint64>>("integer");
    QTest::newRow("whole") << QJsonValue(12) << std::optional<qint64>(12);
    QTest::newRow("zero") << QJsonValue(0) << std::optional<qint64>(0);
    QTest::newRow("negative") << QJsonValue(-4) << std::optional<qint64>(-4);
    // Up to this value a double can hold every whole number, so it is the last one accepted
    // without doubt about its neighbours.
    QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << std::optional<qint64>(9007199254740992LL);
    // 1e17 is whole and would fit a qint64, but doubles of that size lie 16 apart, so the number
    // read might not be the number written.
    QTest::newRow("beyond 2^53") << QJsonValue(1e17) << std::optional<qint64>();
    QTest::newRow("fraction") << QJsonValue(1.5) << std::optional<qint64>();
    QTest::newRow("text") << QJsonValue(u"12"_s) << std::optional<qint64>();
    QTest::newRow("boolean") << QJsonValue(true) << std::optional<qint64>();
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << std::optional<qint64>();
}

void AppInfoTest::integer()
{
    QFETCH(QJsonValue, value);
    QFETCH(std::optional<qint64>, integer);
    QJsonObject values;
    // The "missing" row leaves the object empty, so the read meets an absent key, not a value of
    // the wrong type.
    if (!value.isUndefined())
        values.insert(u"CFBundleVersion"_s, value);
    AppInfo::setForTesting(values);
    QCOMPARE(AppInfo::integer(u"CFBundleVersion"_s), integer);
    // build() must agree with integer() in every row, zero and negative numbers included; that a
    // build is at least 1 is checked only for the built file.
    QCOMPARE(AppInfo::build(), integer);
}

TESSALY_TEST_MAIN(AppInfoTest)
#include "AppInfoTest.moc"
