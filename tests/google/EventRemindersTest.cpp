/*
 * Checks how a reminder setting turns into pop-up minutes, how it is written back as a JSON body,
 * and how a count of minutes reads in Japanese. Qt Test runs a slot's _data twin first and then
 * the slot once per row; QFETCH picks the columns by name and type, so both sides have to agree.
 * The slots share no state: each row carries its own input and expected result.
 */
#include "google/EventReminders.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

using O = EventReminders::Override;

// QJsonObject keeps its keys sorted and the compact form has no blanks, so a body can be compared
// byte for byte with a literal: "overrides" before "useDefault", "method" before "minutes".
QByteArray compactJson(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The leading false becomes "useDefault":false in the body, so an empty list here means no
// reminders at all, unlike a default-constructed EventReminders.
EventReminders ownReminders(QList<O> overrides)
{
    return EventReminders{false, std::move(overrides)};
}

} // namespace

class EventRemindersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minutes_data();
    void minutes();
    void bodyRestoresTheSetting_data();
    void bodyRestoresTheSetting();
    void bodyForChosenMinutes_data();
    void bodyForChosenMinutes();
    void label_data();
    void label();
    void choicesAndEquality();
};

void EventRemindersTest::minutes_data()
{
    QTest::addColumn<EventReminders>("reminders");
    // An absent list says that the calendar's defaults apply; a present but empty one says that no
    // pop-up is shown.
    QTest::addColumn<std::optional<QList<int>>>("minutes");
    QTest::newRow("calendar defaults") << EventReminders() << std::optional<QList<int>>();
    // The flag wins over the list: the pop-up at 5 minutes is ignored while the defaults are in
    // use.
    QTest::newRow("defaults with overrides") << EventReminders{true, {{u"popup"_s, 5}}} << std::optional<QList<int>>();
    QTest::newRow("no reminders") << ownReminders({}) << std::optional<QList<int>>(QList<int>{});
    QTest::newRow("e-mail only") << ownReminders({{u"email"_s, 30}}) << std::optional<QList<int>>(QList<int>{});
    // The e-mail at 5 drops out, and the pop-ups 30, 10, 30 come back as 10, 30, 30.
    QTest::newRow("sorted, duplicates kept")
        << ownReminders({{u"popup"_s, 30}, {u"email"_s, 5}, {u"popup"_s, 10}, {u"popup"_s, 30}})
        << std::optional<QList<int>>(QList<int>{10, 30, 30});
}

void EventRemindersTest::minutes()
{
    QFETCH(EventReminders, reminders);
    QFETCH(std::optional<QList<int>>, minutes);
    QCOMPARE(reminders.minutes(), minutes);
}

void EventRemindersTest::bodyRestoresTheSetting_data()
{
    QTest::addColumn<EventReminders>("reminders");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("defaults: real null") << EventReminders() << R"({"overrides":null,"useDefault":true})"_ba;
    // Without an argument body() neither sorts nor filters: 30 stays before 5, and the e-mail
    // stays.
    QTest::newRow("own, in order") << ownReminders({{u"popup"_s, 30}, {u"email"_s, 5}})
                                   << R"({"overrides":[{"method":"popup","minutes":30},{"method":"email","minutes":5}],"useDefault":false})"_ba;
    QTest::newRow("none") << ownReminders({}) << R"({"overrides":[],"useDefault":false})"_ba;
}

void EventRemindersTest::bodyRestoresTheSetting()
{
    QFETCH(EventReminders, reminders);
    QFETCH(QByteArray, json);
    QCOMPARE(compactJson(reminders.body()), json);
}

void EventRemindersTest::bodyForChosenMinutes_data()
{
    QTest::addColumn<EventReminders>("reminders");
    QTest::addColumn<std::optional<QList<int>>>("minutes");
    QTest::addColumn<QByteArray>("json");
    const EventReminders withMail = ownReminders({{u"popup"_s, 5}, {u"email"_s, 60}});
    QTest::newRow("absent: calendar defaults")
        << withMail << std::optional<QList<int>>() << R"({"overrides":null,"useDefault":true})"_ba;
    // The chosen minutes replace the pop-up at 5. 30, 10, 30 shrinks to 10, 30, and the e-mail,
    // second in the setting, moves to the front.
    QTest::newRow("sorted, distinct, e-mail kept first")
        << withMail << std::optional<QList<int>>(QList<int>{30, 10, 30})
        << R"({"overrides":[{"method":"email","minutes":60},{"method":"popup","minutes":10},{"method":"popup","minutes":30}],"useDefault":false})"_ba;
    QTest::newRow("empty list removes pop-ups only")
        << withMail << std::optional<QList<int>>(QList<int>{})
        << R"({"overrides":[{"method":"email","minutes":60}],"useDefault":false})"_ba;
    QTest::newRow("from calendar defaults")
        << EventReminders() << std::optional<QList<int>>(QList<int>{10})
        << R"({"overrides":[{"method":"popup","minutes":10}],"useDefault":false})"_ba;
}

void EventRemindersTest::bodyForChosenMinutes()
{
    QFETCH(EventReminders, reminders);
    QFETCH(std::optional<QList<int>>, minutes);
    QFETCH(QByteArray, json);
    QCOMPARE(compactJson(reminders.body(minutes)), json);
}

void EventRemindersTest::label_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << u"予定の時刻"_s;
    QTest::newRow("5") << 5 << u"5分前"_s;
    QTest::newRow("59") << 59 << u"59分前"_s;
    QTest::newRow("60") << 60 << u"1時間前"_s;
    QTest::newRow("61") << 61 << u"1時間1分前"_s;
    QTest::newRow("90") << 90 << u"1時間30分前"_s;
    QTest::newRow("120") << 120 << u"2時間前"_s;
    // Days and weeks appear only when they divide evenly: 1440 is one day and 10080 is 7 × 1440,
    // but 1500 leaves 60 over and so reads as 25 hours.
    QTest::newRow("1440") << 1440 << u"1日前"_s;
    QTest::newRow("2880") << 2880 << u"2日前"_s;
    QTest::newRow("4320") << 4320 << u"3日前"_s;
    QTest::newRow("10080") << 10080 << u"1週間前"_s;
    QTest::newRow("20160") << 20160 << u"2週間前"_s;
    QTest::newRow("1500") << 1500 << u"25時間前"_s;
    QTest::newRow("no grouping") << 1000000 << u"16666時間40分前"_s;
}

void EventRemindersTest::label()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(EventReminders::label(minutes), text);
}

void EventRemindersTest::choicesAndEquality()
{
    QCOMPARE(QList<int>(EventReminders::choices.begin(), EventReminders::choices.end()),
             (QList<int>{0, 5, 10, 15, 30, 60, 120, 1440}));
    QCOMPARE(ownReminders({{u"popup"_s, 10}}), ownReminders({{u"popup"_s, 10}}));
    // Equality looks at the order of the overrides, not just at which ones there are.
    QVERIFY(ownReminders({{u"popup"_s, 10}, {u"popup"_s, 30}}) != ownReminders({{u"popup"_s, 30}, {u"popup"_s, 10}}));
    QVERIFY(ownReminders({{u"popup"_s, 10}}) != ownReminders({{u"email"_s, 10}}));
    // Neither side has overrides; the use-default flag alone makes them differ.
    QVERIFY(EventReminders() != ownReminders({}));
}

TESSALY_TEST_MAIN(EventRemindersTest)
#include "EventRemindersTest.moc"
