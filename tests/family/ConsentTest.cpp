/*
 * Checks how consent is kept in the settings and how the gate takes its state from it. Most tests
 * work on a settings file in a temporary folder made anew by init(), and they play a restart by
 * opening a second UserDefaults on the same path. The gate reads the record and the environment
 * when it is built and afterwards follows setAccepted(), so writing or removing a record does not
 * move it. The last test works on the process-wide settings and the shared gate instead, and
 * therefore removes its own record.
 */
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Wraps any JSON value as the version, so the rows can differ in that one member while the rest of
// the record stays well formed.
QJsonObject record(const QJsonValue& version)
{
    return QJsonObject{{u"version"_s, version}, {u"at"_s, 1765267200.25}};
}

} // namespace

class ConsentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void storedValueDecides_data();
    void storedValueDecides();
    void missingRecordIsNotConsent();
    void saveWritesVersionAndMoment();
    void saveReplacesTheWholeRecord();
    void recordSurvivesARestart();
    void withdrawRemovesTheRecord();
    void damagedSettingsFileMeansNoConsent();

    void gateStartsFromRecordAndEnvironment_data();
    void gateStartsFromRecordAndEnvironment();
    void skippingWritesNoRecord();
    void gateChangesOnlyWhenSet();
    void startActionRecordsBeforeTheGateOpens();
    void sharedGateUsesTheProcessEnvironment();

private:
    // The folder is declared before the settings, so the settings are destroyed first even if
    // cleanup() has not run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    QString path() const { return m_dir->filePath(u"settings.json"_s); }
};

void ConsentTest::init()
{
    // The order matters: path() reads m_dir, so the folder must exist before the settings are
    // opened.
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<UserDefaults>(path());
}

void ConsentTest::cleanup()
{
    // The settings go before the folder that holds their file.
    m_defaults.reset();
    m_dir.reset();
}

// Consent needs an object whose version is a whole number of at least 1 within integer range. The
// moment is not needed for it, and a value of another type is not converted.
void ConsentTest::storedValueDecides_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("version 1 with at") << QJsonValue(record(1)) << true;
    QTest::newRow("version 2 without at") << QJsonValue(QJsonObject{{u"version"_s, 2}}) << true;
    // 2 to the power of 40 is 1099511627776, which does not fit in 32 bits but is exact as a
    // double, so a reader that narrows the version would fail this row.
    QTest::newRow("large version") << QJsonValue(record(double(1LL << 40))) << true;
    QTest::newRow("version 0") << QJsonValue(record(0)) << false;
    QTest::newRow("version -1") << QJsonValue(record(-1)) << false;
    QTest::newRow("version as text") << QJsonValue(record(u"1"_s)) << false;
    // true must not be taken for 1.
    QTest::newRow("version as boolean") << QJsonValue(record(true)) << false;
    QTest::newRow("fractional version") << QJsonValue(record(1.5)) << false;
    // 1e300 has no fraction, so a test for whole numbers alone would let it pass; it is refused
    // because no 64-bit integer can hold it.
    QTest::newRow("version beyond integers") << QJsonValue(record(1e300)) << false;
    QTest::newRow("version null") << QJsonValue(record(QJsonValue::Null)) << false;
    QTest::newRow("version as object") << QJsonValue(record(QJsonObject{{u"v"_s, 1}})) << false;
    QTest::newRow("only at") << QJsonValue(QJsonObject{{u"at"_s, 1.0}}) << false;
    QTest::newRow("empty record") << QJsonValue(QJsonObject{}) << false;
    QTest::newRow("text instead of record") << QJsonValue(u"yes"_s) << false;
    QTest::newRow("number instead of record") << QJsonValue(1) << false;
    QTest::newRow("boolean instead of record") << QJsonValue(true) << false;
    // The record inside the list is sound, but it has to be the stored value itself.
    QTest::newRow("list instead of record") << QJsonValue(QJsonArray{record(1)}) << false;
    QTest::newRow("null instead of record") << QJsonValue(QJsonValue::Null) << false;
}

void ConsentTest::storedValueDecides()
{
    QFETCH(QJsonValue, stored);
    QFETCH(bool, accepted);
    // The value is stored through the general setter, which allows shapes that
    // MorvikConsent::save() does not write.
    m_defaults->setValue(MorvikConsent::key(), stored);
    QCOMPARE(MorvikConsent::accepted(*m_defaults), accepted);
    // Reading is all it does: the stored value is left as it was.
    QCOMPARE(m_defaults->value(MorvikConsent::key()), stored);
}

void ConsentTest::missingRecordIsNotConsent()
{
    QVERIFY(!MorvikConsent::accepted(*m_defaults));
    // A longer key that starts with the right name must not count: the lookup is by the exact key.
    m_defaults->setValue(u"MorvikConsentX"_s, record(1));
    QVERIFY(!MorvikConsent::accepted(*m_defaults));
}

void ConsentTest::saveWritesVersionAndMoment()
{
    // A QDateTime without a zone is local time, so the number expected below holds when the test
    // runs in Tokyo time. The 250 milliseconds check that the fraction of a second is kept.
    test::ManualClock clock(QDateTime(QDate(2026, 12, 9), QTime(9, 30, 15, 250)));
    QSignalSpy changed(m_defaults.get(), &UserDefaults::changed);
    MorvikConsent::save(*m_defaults, clock);

    QCOMPARE(MorvikConsent::key(), u"MorvikConsent"_s);
    // One signal for the save shows that the record is written in one piece and not member by
    // member.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), u"MorvikConsent"_s);
    const QJsonObject saved = m_defaults->object(MorvikConsent::key()).value();
    // QJsonObject returns its keys sorted, so "at" comes first however the record was put
    // together.
    QCOMPARE(saved.keys(), (QStringList{u"at"_s, u"version"_s}));
    QCOMPARE(saved.value("version"_L1), QJsonValue(1));
    // 2026-12-09 09:30:15.250 in Tokyo is 00:30:15.250 UTC.
    QCOMPARE(saved.value("at"_L1).toDouble(), 1796776215.25);
    QVERIFY(MorvikConsent::accepted(*m_defaults));
}

void ConsentTest::saveReplacesTheWholeRecord()
{
    // The old record has a higher version and a member that save() does not know. Neither may
    // survive, which would happen if save() merged into what is there.
    m_defaults->setValue(MorvikConsent::key(),
                         QJsonObject{{u"version"_s, 7}, {u"at"_s, 1.0}, {u"extra"_s, u"left over"_s}});
    test::ManualClock clock;
    MorvikConsent::save(*m_defaults, clock);
    const double first = m_defaults->object(MorvikConsent::key())->value("at"_L1).toDouble();
    QCOMPARE(m_defaults->object(MorvikConsent::key())->keys(), (QStringList{u"at"_s, u"version"_s}));
    QCOMPARE(m_defaults->object(MorvikConsent::key())->value("version"_L1), QJsonValue(1));

    // Consenting again (after a revocation, say) writes a new moment.
    clock.advance(std::chrono::hours(30));
    MorvikConsent::save(*m_defaults, clock);
    // 30 hours are 108000 seconds, and the manual clock moves by exactly that, so no tolerance is
    // needed.
    QCOMPARE(m_defaults->object(MorvikConsent::key())->value("at"_L1).toDouble(), first + 30 * 3600);
}

void ConsentTest::recordSurvivesARestart()
{
    test::ManualClock clock;
    MorvikConsent::save(*m_defaults, clock);
    const QJsonObject before = *m_defaults->object(MorvikConsent::key());

    // Nothing calls flush() before this, so the saved record has to be visible to a second store
    // on the same path without it.
    UserDefaults restarted(path());
    QVERIFY(MorvikConsent::accepted(restarted));
    const QJsonObject after = restarted.object(MorvikConsent::key()).value();
    QCOMPARE(after, before);
    // Asking for an integer under a key that holds a record gives nothing; the version is not dug
    // out of it.
    QVERIFY(restarted.integer(u"MorvikConsent"_s) == std::nullopt);
    QCOMPARE(after.value("version"_L1).toInteger(), 1);
}

void ConsentTest::withdrawRemovesTheRecord()
{
    test::ManualClock clock;
    MorvikConsent::save(*m_defaults, clock);
    // An unrelated setting, to show that withdrawing takes away one key and leaves the others.
    m_defaults->setValue(u"weekStart"_s, 2);
    // The spy starts after the preparations, so it counts the withdrawal alone.
    QSignalSpy changed(m_defaults.get(), &UserDefaults::changed);

    MorvikConsent::withdraw(*m_defaults);
    QVERIFY(!m_defaults->contains(MorvikConsent::key()));
    QVERIFY(!MorvikConsent::accepted(*m_defaults));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_defaults->integer(u"weekStart"_s), 2);

    UserDefaults restarted(path());
    QVERIFY(!restarted.contains(MorvikConsent::key()));
    QVERIFY(!ConsentGate(restarted, QProcessEnvironment()).accepted());
}

void ConsentTest::damagedSettingsFileMeansNoConsent()
{
    test::ManualClock clock;
    MorvikConsent::save(*m_defaults, clock);
    m_defaults->flush(); // in the file before it is damaged
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text breaks off inside the record, after a version that would count as consent. A reader
    // that kept what it had parsed so far would wrongly accept it.
    file.write(R"({"MorvikConsent": {"version": 1, "at": 17)");
    file.close();

    // A new store is needed to read the damaged text, since m_defaults was opened before the
    // damage.
    UserDefaults damaged(path());
    QVERIFY(!MorvikConsent::accepted(damaged));
    QVERIFY(!ConsentGate(damaged, QProcessEnvironment()).accepted());

    // Consenting again writes a sound file.
    MorvikConsent::save(damaged, clock);
    QVERIFY(MorvikConsent::accepted(UserDefaults(path())));
}

// Either a valid record or the variable opens the gate. The variable counts by being present:
// empty text and "0" open it too.
void ConsentTest::gateStartsFromRecordAndEnvironment_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<std::optional<QString>>("skip");
    QTest::addColumn<bool>("accepted");
    const QJsonValue none;
    // An empty optional means the variable is missing, which is different from a variable that is
    // present with empty text.
    const std::optional<QString> absent;
    QTest::newRow("no record, no variable") << none << absent << false;
    QTest::newRow("no record, empty variable") << none << std::optional(QString()) << true;
    QTest::newRow("no record, variable 0") << none << std::optional(u"0"_s) << true;
    QTest::newRow("record, no variable") << QJsonValue(record(1)) << absent << true;
    QTest::newRow("record, variable") << QJsonValue(record(1)) << std::optional(u"1"_s) << true;
    QTest::newRow("version 0, no variable") << QJsonValue(record(0)) << absent << false;
    QTest::newRow("version 0, variable") << QJsonValue(record(0)) << std::optional(QString()) << true;
    QTest::newRow("text record, no variable") << QJsonValue(u"1"_s) << absent << false;
}

void ConsentTest::gateStartsFromRecordAndEnvironment()
{
    QFETCH(QJsonValue, stored);
    QFETCH(std::optional<QString>, skip);
    QFETCH(bool, accepted);
    if (!stored.isUndefined())
        m_defaults->setValue(MorvikConsent::key(), stored);
    QProcessEnvironment environment;
    environment.insert(u"PATH"_s, u"/usr/bin"_s);
    // A name one letter longer than the real one is present in every row, so matching by prefix
    // would open the gate where it must stay closed.
    environment.insert(u"TESSALY_SKIP_ONBOARDINGS"_s, QString());
    if (skip)
        environment.insert(u"TESSALY_SKIP_ONBOARDING"_s, *skip);

    // The static function and a gate built from the same input have to agree, and so does the
    // property when it is read by name.
    QCOMPARE(ConsentGate::initialValue(*m_defaults, environment), accepted);
    ConsentGate gate(*m_defaults, environment);
    QCOMPARE(gate.accepted(), accepted);
    QCOMPARE(gate.property("accepted").toBool(), accepted);
}

void ConsentTest::skippingWritesNoRecord()
{
    QProcessEnvironment environment;
    environment.insert(ConsentGate::skipVariable(), QString());
    QSignalSpy changed(m_defaults.get(), &UserDefaults::changed);
    ConsentGate skipped(*m_defaults, environment);
    QVERIFY(skipped.accepted());
    // Skipping opens this one gate without touching the settings; a stored record would make the
    // skip outlast the run.
    QCOMPARE(changed.count(), 0);
    QVERIFY(!m_defaults->contains(MorvikConsent::key()));

    // The next run without the variable asks again.
    UserDefaults nextRun(path());
    QVERIFY(!ConsentGate(nextRun, QProcessEnvironment()).accepted());
}

void ConsentTest::gateChangesOnlyWhenSet()
{
    ConsentGate gate(*m_defaults, QProcessEnvironment());
    QSignalSpy spy(&gate, &ConsentGate::acceptedChanged);
    QVERIFY(!gate.accepted());

    // A record written later does not open the gate by itself.
    test::ManualClock clock;
    MorvikConsent::save(*m_defaults, clock);
    QVERIFY(!gate.accepted());
    QCOMPARE(spy.count(), 0);

    gate.setAccepted(true);
    QVERIFY(gate.accepted());
    gate.setAccepted(true);
    // Both calls are reported, although the second changes nothing. Whoever listens to
    // acceptedChanged must cope with hearing the same value twice.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    // Nor does withdrawing close it: revocation ends the process instead.
    MorvikConsent::withdraw(*m_defaults);
    QVERIFY(gate.accepted());
}

void ConsentTest::startActionRecordsBeforeTheGateOpens()
{
    test::ManualClock clock;
    ConsentGate gate(*m_defaults, QProcessEnvironment());
    // Stays empty if the gate never reports opening, so that case is told apart from opening
    // without a record.
    std::optional<bool> recordWhenOpened;
    connect(&gate, &ConsentGate::acceptedChanged, this, [&](bool accepted) {
        if (accepted)
            recordWhenOpened = MorvikConsent::accepted(*m_defaults);
    });
    // What the main window's start action does.
    MorvikConsent::save(*m_defaults, clock);
    // The signal is delivered directly within this call, so the lambda sees the settings as they
    // are at the moment of opening. Swapping this with the save would make it find no record.
    gate.setAccepted(true);
    QCOMPARE(recordWhenOpened, std::optional(true));
    QVERIFY(MorvikConsent::accepted(UserDefaults(path())));
}

void ConsentTest::sharedGateUsesTheProcessEnvironment()
{
    // The first use of the shared gate in this process: the variable is
    // present with an empty value and there is no record.
    QVERIFY(!MorvikConsent::accepted());
    // The variable is needed just for the first call of shared(), which builds the gate. It is
    // removed right after, and the gate has to keep the state it started with.
    qputenv("TESSALY_SKIP_ONBOARDING", "");
    ConsentGate& gate = ConsentGate::shared();
    qunsetenv("TESSALY_SKIP_ONBOARDING");
    QVERIFY(gate.accepted());
    QCOMPARE(&ConsentGate::shared(), &gate);
    QVERIFY(!UserDefaults::standard().contains(MorvikConsent::key()));

    // This save uses the real clock, so the moment is checked against times taken before and after
    // it, with a millisecond of slack on both sides for rounding.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    MorvikConsent::save();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY(MorvikConsent::accepted());
    const double at = UserDefaults::standard().object(MorvikConsent::key())->value("at"_L1).toDouble();
    QVERIFY(at >= before.toMSecsSinceEpoch() / 1000.0 - 0.001);
    QVERIFY(at <= after.toMSecsSinceEpoch() / 1000.0 + 0.001);
    // The record is in the standard settings and not in the test's own file, so cleanup() would
    // not take it away.
    MorvikConsent::withdraw();
    QVERIFY(!MorvikConsent::accepted());
}

TESSALY_TEST_MAIN(ConsentTest)
#include "ConsentTest.moc"
