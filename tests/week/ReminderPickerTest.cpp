// The reminder picker: its title and menu for each kind of value, the bell,
// the warning while event notifications are off, and picks.

#include "platform/UserDefaults.h"
#include "support/TestHome.h"
#include "week/ReminderPicker.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

using Minutes = std::optional<QList<int>>;
// QTest's data columns and QFETCH carry values as metatypes, so the optional list is declared as
// one. It has three states: no value means the usual reminder, an empty list means no reminder at
// all, and a filled list holds lead times in minutes.
Q_DECLARE_METATYPE(Minutes)

namespace {

// The menu's entries without the dividers.
QList<QAction*> entries(const ReminderPicker& picker)
{
    // Keeps the menu's order, which the callers of first() rely on to get the usual entry.
    QList<QAction*> out;
    for (QAction* action : picker.menu()->actions())
        if (!action->isSeparator())
            out.append(action);
    return out;
}

// Matches the whole text, so the usual entry is found only with its current caption, brackets
// included. Returns null if nothing matches.
QAction* entry(const ReminderPicker& picker, const QString& text)
{
    for (QAction* action : entries(picker))
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class ReminderPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void titleAndMarks_data();
    void titleAndMarks();
    void menuOrderAndDividers();
    void usualCaption_data();
    void usualCaption();
    void picksSetTheValueAndSignal_data();
    void picksSetTheValueAndSignal();
    void settingValueDoesNotSignal();
    void followsTheSettings();

private:
    // Declared before m_defaults, so that even without cleanup() the settings would be destroyed
    // before the directory that holds their file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

// Qt Test runs this before each test function and each data row. The new directory holds no
// settings.json yet, so a test that stores nothing sees the built-in usual time of 10 minutes.
void ReminderPickerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(u"settings.json"_s));
}

void ReminderPickerTest::cleanup()
{
    // The settings go first, because destroying the QTemporaryDir removes the directory their file
    // lies in.
    m_defaults.reset();
    m_dir.reset();
}

void ReminderPickerTest::titleAndMarks_data()
{
    QTest::addColumn<Minutes>("minutes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("marked"); // empty: no entry marked
    QTest::addColumn<QString>("bell");
    QTest::newRow("usual") << Minutes() << u"いつもの（10分前）"_s << u"いつもの（10分前）"_s << u"bell"_s;
    // An empty list is not the same as no value: it turns the reminder off, and is the one row
    // with the struck-out bell.
    QTest::newRow("none") << Minutes(QList<int>{}) << u"通知しない"_s << u"通知しない"_s << u"bell.slash"_s;
    QTest::newRow("at the start") << Minutes(QList<int>{0}) << u"予定の時刻"_s << u"予定の時刻"_s << u"bell"_s;
    // 1440 = 24 × 60 minutes, told as one day and not as 24 hours.
    QTest::newRow("a day") << Minutes(QList<int>{1440}) << u"1日前"_s << u"1日前"_s << u"bell"_s;
    // 90 = 60 + 30 minutes: the title can word a value the menu does not offer, but then no entry
    // is marked.
    QTest::newRow("not a choice") << Minutes(QList<int>{90}) << u"1時間30分前"_s << QString() << u"bell"_s;
    // 10 and 60 each have an entry of their own, yet a list of both marks neither.
    QTest::newRow("two lead times") << Minutes(QList<int>{10, 60}) << u"10分前・1時間前"_s << QString() << u"bell"_s;
}

void ReminderPickerTest::titleAndMarks()
{
    QFETCH(Minutes, minutes);
    QFETCH(QString, title);
    QFETCH(QString, marked);
    QFETCH(QString, bell);

    ReminderPicker picker(minutes, *m_defaults);
    QCOMPARE(picker.title(), title);
    QCOMPARE(picker.button()->text(), title);
    QCOMPARE(picker.bellSymbol(), bell);
    QStringList checked;
    for (QAction* action : entries(picker))
        if (action->isChecked())
            checked.append(action->text());
    // QStringList{marked} with an empty string would still hold one element and never equal an
    // empty list, hence the separate case.
    QCOMPARE(checked, marked.isEmpty() ? QStringList() : QStringList{marked});
    QCOMPARE(picker.button()->toolTip(), u"この予定を何分前に知らせるか。Google カレンダーの予定の通知に入るので、スマホにも出ます。"
                                         "「いつもの」は設定（Ctrl+,）で変えられます"_s);
}

void ReminderPickerTest::menuOrderAndDividers()
{
    ReminderPicker picker(std::nullopt, *m_defaults);
    // Dividers become dashes in the same list, so one comparison checks both the order and where
    // the dividers stand.
    QStringList shape;
    for (QAction* action : picker.menu()->actions())
        shape.append(action->isSeparator() ? u"—"_s : action->text());
    QCOMPARE(shape, (QStringList{u"いつもの（10分前）"_s, u"—"_s, u"予定の時刻"_s, u"5分前"_s, u"10分前"_s, u"15分前"_s,
                                 u"30分前"_s, u"1時間前"_s, u"2時間前"_s, u"1日前"_s, u"—"_s, u"通知しない"_s}));
}

void ReminderPickerTest::usualCaption_data()
{
    QTest::addColumn<int>("usual");
    QTest::addColumn<QString>("caption");
    QTest::newRow("an hour") << 60 << u"いつもの（1時間前）"_s;
    // 10080 = 7 × 24 × 60 minutes, one week. The menu has no such entry, but the caption can still
    // word it.
    QTest::newRow("a week") << 10080 << u"いつもの（1週間前）"_s;
    QTest::newRow("at the start") << 0 << u"いつもの（予定の時刻）"_s;
}

void ReminderPickerTest::usualCaption()
{
    QFETCH(int, usual);
    QFETCH(QString, caption);
    // Stored before the picker is built, so this covers the value read at construction;
    // followsTheSettings() covers a change while the picker lives.
    m_defaults->setValue(QLatin1String(ReminderPicker::UsualKey), usual);
    ReminderPicker picker(std::nullopt, *m_defaults);
    QCOMPARE(picker.title(), caption);
    QCOMPARE(entries(picker).first()->text(), caption);
}

void ReminderPickerTest::picksSetTheValueAndSignal_data()
{
    QTest::addColumn<Minutes>("start");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Minutes>("picked");
    QTest::addColumn<QString>("title");
    QTest::newRow("a lead time") << Minutes() << u"30分前"_s << Minutes(QList<int>{30}) << u"30分前"_s;
    // Picking the usual entry clears the value instead of copying the 10 minutes into it, so the
    // choice stays tied to the setting.
    QTest::newRow("the usual ones") << Minutes(QList<int>{10, 60}) << u"いつもの（10分前）"_s << Minutes()
                                    << u"いつもの（10分前）"_s;
    QTest::newRow("none") << Minutes(QList<int>{5}) << u"通知しない"_s << Minutes(QList<int>{}) << u"通知しない"_s;
    // Triggering a checkable QAction normally flips its mark. Picking the marked entry again must
    // keep it marked, and still signals once.
    QTest::newRow("the marked one again") << Minutes(QList<int>{5}) << u"5分前"_s << Minutes(QList<int>{5}) << u"5分前"_s;
}

void ReminderPickerTest::picksSetTheValueAndSignal()
{
    QFETCH(Minutes, start);
    QFETCH(QString, entry);
    QFETCH(Minutes, picked);
    QFETCH(QString, title);

    ReminderPicker picker(start, *m_defaults);
    QSignalSpy spy(&picker, &ReminderPicker::minutesPicked);
    // The fetched QString named entry hides the helper function here, so the helper needs the
    // leading ::.
    QAction* action = ::entry(picker, entry);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(picker.minutes(), picked);
    QCOMPARE(picker.title(), title);
    // Exactly the picked entry is marked afterwards.
    int marked = 0;
    for (QAction* a : entries(picker))
        marked += a->isChecked() ? 1 : 0;
    QCOMPARE(marked, 1);
    QVERIFY(::entry(picker, entry)->isChecked());
}

void ReminderPickerTest::settingValueDoesNotSignal()
{
    ReminderPicker picker(std::nullopt, *m_defaults);
    QSignalSpy spy(&picker, &ReminderPicker::minutesPicked);
    // A value set from code updates the title and moves the mark like a pick does, but must stay
    // silent: minutesPicked stands for the user's choice only.
    picker.setMinutes(QList<int>{15});
    QCOMPARE(spy.count(), 0);
    QCOMPARE(picker.title(), u"15分前"_s);
    QVERIFY(entry(picker, u"15分前"_s)->isChecked());
    QVERIFY(!entry(picker, u"いつもの（10分前）"_s)->isChecked());
}

void ReminderPickerTest::followsTheSettings()
{
    ReminderPicker picker(std::nullopt, *m_defaults);
    picker.show();
    QVERIFY(!picker.warningShown());

    // Changed after the picker was built: the warning has to follow the live setting without a new
    // picker.
    m_defaults->setValue(QLatin1String(ReminderPicker::EventsOnKey), false);
    QVERIFY(picker.warningShown());
    // The menu still works.
    entry(picker, u"1時間前"_s)->trigger();
    QCOMPARE(picker.minutes(), Minutes(QList<int>{60}));

    // The value is {60} at this point, so the change shows only in the first entry's caption; the
    // title takes it up once that entry is picked. 120 minutes read as 2 hours.
    m_defaults->setValue(QLatin1String(ReminderPicker::UsualKey), 120);
    QCOMPARE(entries(picker).first()->text(), u"いつもの（2時間前）"_s);
    entries(picker).first()->trigger();
    QCOMPARE(picker.title(), u"いつもの（2時間前）"_s);

    m_defaults->setValue(QLatin1String(ReminderPicker::EventsOnKey), true);
    QVERIFY(!picker.warningShown());
    // The picker never writes the settings.
    QCOMPARE(m_defaults->integer(u"notifyMinutesBefore"_s), std::optional<qint64>(120));
}

TESSALY_TEST_MAIN(ReminderPickerTest)
#include "ReminderPickerTest.moc"
