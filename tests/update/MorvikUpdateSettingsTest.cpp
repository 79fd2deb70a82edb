// The update section of the settings: the switch for automatic checks, the
// running version and the check button, and the time of the last check from
// the feed's first reply on.

#include "design/SwitchToggle.h"
#include "design/WrapLabel.h"
#include "family/views/MorvikUpdateSettings.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include <time.h>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using Kind = UpdateState::Kind;
}

class MorvikUpdateSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void texts();
    void lastCheckedFromTheFirstReply_data();
    void lastCheckedFromTheFirstReply();
    void switchWritesAndReschedules();
    void switchFollowsTheUpdater();
    void buttonChecksAsTheUserAsked();

private:
    std::unique_ptr<UpdateWorld> w;
};

void MorvikUpdateSettingsTest::initTestCase()
{
    qputenv("TZ", "Asia/Tokyo");
    ::tzset();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void MorvikUpdateSettingsTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
}

void MorvikUpdateSettingsTest::cleanup()
{
    w.reset();
}

void MorvikUpdateSettingsTest::texts()
{
    MorvikUpdateSettings section(w->updater());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QCOMPARE(section.automaticLabel()->text(), u"新しい版を自動で確かめる（起動のあとと6時間ごと）"_s);
    QVERIFY(section.automaticSwitch()->isChecked());
    QCOMPARE(section.versionLabel()->text(), u"いまの版：1.0.0（10）"_s);
    QCOMPARE(section.checkButton()->text(), u"アップデートを確認…"_s);
    // Before the first reply: two rows only.
    QVERIFY(!section.lastCheckedLabel()->isVisible());
    // The button follows the version on its row.
    QVERIFY(section.checkButton()->geometry().left() > section.versionLabel()->geometry().right());
}

void MorvikUpdateSettingsTest::lastCheckedFromTheFirstReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QLocale>("system");
    QTest::newRow("up to date") << u"404"_s << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("a failed check counts too") << u"500"_s << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("English system locale") << u"404"_s << QLocale(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("C system locale") << u"404"_s << QLocale::c();
}

void MorvikUpdateSettingsTest::lastCheckedFromTheFirstReply()
{
    QFETCH(QString, reply);
    QFETCH(QLocale, system);
    const QLocale before;
    QLocale::setDefault(system);
    const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
    if (reply == u"500"_s)
        w->feed.script(u"/tessaly/latest.json"_s, {.status = 500});
    // 2026-12-13 09:05 in Tokyo.
    w->clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(0, 5), QTimeZone::utc()));
    MorvikUpdateSettings section(w->updater());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    const int twoRows = section.sizeHint().height();
    QVERIFY(!section.lastCheckedLabel()->isVisible());
    QVERIFY(w->checkAndWait());
    QVERIFY(section.lastCheckedLabel()->isVisible());
    QCOMPARE(section.lastCheckedLabel()->text(), u"最後に確かめた：2026/12/13 9:05"_s);
    // The third row stood in its place, empty, from the start: what lies
    // below the section does not move when it shows.
    QCOMPARE(section.sizeHint().height(), twoRows);
}

void MorvikUpdateSettingsTest::switchWritesAndReschedules()
{
    w->updater().start(u"tessaly"_s);
    MorvikUpdateSettings section(w->updater());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));

    QTest::mouseClick(section.automaticSwitch(), Qt::LeftButton);
    QVERIFY(!section.automaticSwitch()->isChecked());
    QVERIFY(!w->updater().automatic());
    QCOMPARE(w->defaults->boolean(u"MorvikUpdates.automatic"_s), std::optional<bool>(false));
    // Off: the check armed at start still comes (it is never withdrawn), the
    // six-hourly ones do not.
    w->clock.advance(20s);
    QVERIFY(waitUntil([&] { return w->feed.requests(u"/tessaly/latest.json"_s).size() == 1; }));
    w->clock.advance(6h);
    QTest::qWait(100);
    QCOMPARE(w->feed.requests(u"/tessaly/latest.json"_s).size(), 1);

    // On again: one more check 20 seconds later.
    QTest::mouseClick(section.automaticSwitch(), Qt::LeftButton);
    QVERIFY(w->updater().automatic());
    QCOMPARE(w->defaults->boolean(u"MorvikUpdates.automatic"_s), std::optional<bool>(true));
    w->clock.advance(20s);
    QVERIFY(waitUntil([&] { return w->feed.requests(u"/tessaly/latest.json"_s).size() == 2; }));
}

void MorvikUpdateSettingsTest::switchFollowsTheUpdater()
{
    w->defaults->setValue(u"MorvikUpdates.automatic"_s, false);
    MorvikUpdateSettings section(w->updater());
    QVERIFY(!section.automaticSwitch()->isChecked());
    w->updater().setAutomatic(true);
    QVERIFY(section.automaticSwitch()->isChecked());
}

void MorvikUpdateSettingsTest::buttonChecksAsTheUserAsked()
{
    w->updater().start(u"tessaly"_s);
    MorvikUpdateSettings section(w->updater());
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QSignalSpy windows(&w->updater(), &MorvikUpdater::windowRequested);
    QTest::mouseClick(section.checkButton(), Qt::LeftButton);
    // The window comes up at once, while the feed is asked.
    QCOMPARE(w->updater().state().kind, Kind::Checking);
    QCOMPARE(windows.count(), 1);
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::UpToDate; }));
    QCOMPARE(w->feed.requests(u"/tessaly/latest.json"_s).size(), 1);
}

TESSALY_TEST_MAIN(MorvikUpdateSettingsTest)
#include "MorvikUpdateSettingsTest.moc"
