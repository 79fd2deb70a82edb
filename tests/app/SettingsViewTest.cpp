// The settings page: what a first start shows, what each control stores,
// the template's reset, and withdrawing consent.

#include "app/SettingsView.h"
#include "design/OrbanaAppearance.h"
#include "design/SegmentedPicker.h"
#include "design/SwitchToggle.h"
#include "design/WrapLabel.h"
#include "family/FeedbackWorld.h"
#include "family/MorvikConsent.h"
#include "family/views/MorvikFeedbackSettings.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikUpdateSettings.h"
#include "support/Await.h"
#include "meetings/InviteTemplate.h"
#include "model/ModelTestBed.h"
#include "platform/UserDefaults.h"
#include "support/SlowDisk.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"
#include "week/TimeField.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The invitation template's nine default lines.
const QStringList defaultLines{u"お世話になっております。"_s, u"「{題名}」のオンラインミーティングのご案内です。"_s, QString(),
                               u"日時：{日時}"_s, u"参加URL：{URL}"_s, u"ミーティングID：{ミーティングID}"_s,
                               u"パスコード：{パスコード}"_s, QString(),
                               u"当日はこちらからご参加ください。よろしくお願いいたします。"_s};

// The notification settings that init() clears and firstStartShowsTheDefaults() expects to stay
// unwritten. A notification key missing here would carry its value from one test into the next,
// since the tests share one store.
const char* const notifyKeys[] = {SettingsView::NotifyEventsKey,  SettingsView::NotifyMinutesKey,
                                  SettingsView::NotifyDuesKey,    SettingsView::NotifyDueHourKey,
                                  SettingsView::NotifyDueMinuteKey, SettingsView::NotifyDueDayBeforeKey};

// The application-wide store, not a private copy. Tests seed it before building a view and read it
// back to see what a control wrote.
UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// Answers the next modal alert with the button titled `answer`; records the
// alert's texts.
struct AlertAnswer {
    // These fields stay empty until an alert has been found, so a test may compare them only after
    // the click that opened the alert has returned.
    QString text;
    QString informative;
    QStringList buttons;
    QString defaultButton;
    QHash<QString, QColor> fills; // each button's colour just inside its left edge

    explicit AlertAnswer(const QString& answer)
    {
        // The alert runs its own event loop inside the click that opens it, so the answer must be
        // scheduled before that click. The timer belongs to qApp, not to this object, so the
        // object has to stay in scope until the alert is answered.
        QTimer::singleShot(0, qApp, [this, answer] { answerWhenShown(answer, 50); });
    }

    // Looks for the alert and looks again every 20 ms while tries remain: 50 tries give it about
    // one second to appear. After that it gives up and the recorded fields stay empty.
    void answerWhenShown(const QString& answer, int tries)
    {
        // The cast gives null both when no modal widget is up and when the one on top is not a
        // message box. Either way the search goes on.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0)
                QTimer::singleShot(20, qApp, [this, answer, tries] { answerWhenShown(answer, tries - 1); });
            return;
        }
        text = box->text();
        informative = box->informativeText();
        for (QAbstractButton* b : box->buttons()) {
            buttons.append(b->text());
            // Grabbing draws the button into an image. The sample is taken three pixels in at half
            // height, past the border and left of the centred title, so it reads the fill and not
            // the text.
            fills.insert(b->text(), b->grab().toImage().pixelColor(3, b->height() / 2));
        }
        if (box->defaultButton())
            defaultButton = box->defaultButton()->text();
        // Clicking comes last because it closes the alert, and its texts and colours must have
        // been read by then. If no title equals the answer, nothing is clicked and the alert stays
        // up.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer)
                b->click();
    }
};

} // namespace

// QtTest runs these slots in the order they are declared and calls init() before each one, and
// before each data row as well. No test may count on settings left by an earlier one.
class SettingsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void firstStartShowsTheDefaults();
    void defaultTemplateIsTheNineLines();
    void switchesStoreAndHideTheirCards();
    void switchesAnswerOnASlowDisk();
    void pickersStoreTheirValues();
    // QtTest pairs this with typedTimeIsKeptAsTyped() by the _data suffix, so the two have to be
    // renamed together.
    void typedTimeIsKeptAsTyped_data();
    void typedTimeIsKeptAsTyped();
    void arrowsStepThePartUnderTheCursor();
    void weekStartGoesThroughTheModel();
    void resetRestoresTheDefaultTemplate();
    void blankTemplateIsStoredAsItIs();
    void revokeAnsweredWithCancelChangesNothing();
    void revokeRemovesOnlyTheConsentAndQuits();
    void feedbackSectionOpensTheWindows();
    void noFeedbackSectionWithoutAClient();
    void updateSectionUnderItsHeading();
};

// Puts the store back to a first start for the notification, template and consent keys. A test
// that needs other values sets them itself, before it builds its view.
void SettingsViewTest::init()
{
    for (const char* key : notifyKeys)
        defaults().remove(QString::fromLatin1(key));
    defaults().remove(InviteTemplate::key());
    defaults().remove(MorvikConsent::key());
    // A fixed appearance keeps the button colours sampled by AlertAnswer from changing with the
    // desktop's light or dark setting.
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
}

void SettingsViewTest::firstStartShowsTheDefaults()
{
    // The bed is declared before the view here and in the other tests. Locals are destroyed in
    // reverse order, so the model the view works on outlives it.
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    // A child widget counts as visible only once its window is shown, so the card checks below
    // need this call.
    view.show();
    QCOMPARE(view.size(), QSize(560, 720));
    QVERIFY(view.notifyEventsSwitch()->isChecked());
    QVERIFY(view.notifyDuesSwitch()->isChecked());
    QVERIFY(!view.dayBeforeSwitch()->isChecked());
    QCOMPARE(view.minutesPicker()->currentText(), u"10分前"_s);
    QCOMPARE(view.dueTimePicker()->time(), QTime(9, 0));
    QCOMPARE(view.dueTimePicker()->text(), u"9:00"_s);
    QCOMPARE(view.templateEditor()->toPlainText(), defaultLines.join(u'\n'));
    // The picker's value is one more than the segment's index: value 1 is segment 0, Sunday, and
    // value 2 is segment 1.
    QCOMPARE(view.weekStartPicker()->value(), 1);
    QVERIFY(view.weekStartPicker()->segment(0)->isChecked());
    QCOMPARE(view.weekStartPicker()->segment(0)->text(), u"日曜"_s);
    QVERIFY(view.minutesCard()->isVisible());
    QVERIFY(view.dueTimeCard()->isVisible());
    QVERIFY(view.dayBeforeCard()->isVisible());

    // Showing the defaults writes nothing.
    for (const char* key : notifyKeys)
        QVERIFY(!defaults().contains(QString::fromLatin1(key)));
    QVERIFY(!defaults().contains(u"inviteTemplate"_s));

    // The whole list is compared, so an added, missing or reordered choice fails as well as a
    // changed label.
    QStringList labels;
    for (int i = 0; i < view.minutesPicker()->count(); ++i)
        labels.append(view.minutesPicker()->itemText(i));
    QCOMPARE(labels, (QStringList{u"予定の時刻"_s, u"1分前"_s, u"5分前"_s, u"10分前"_s, u"15分前"_s, u"30分前"_s,
                                  u"1時間前"_s, u"2時間前"_s, u"1日前"_s}));
}

void SettingsViewTest::defaultTemplateIsTheNineLines()
{
    const QString text = InviteTemplate::defaultText();
    QCOMPARE(text.split(u'\n'), defaultLines);
    // The count covers what the eye misses: 308 bytes of text in the nine lines plus eight line
    // breaks make 316. A trailing line break or a full-width character swapped for its ASCII form
    // would change it.
    QCOMPARE(text.toUtf8().size(), 316);
    QCOMPARE(InviteTemplate::placeholders(),
             (QStringList{u"{題名}"_s, u"{日時}"_s, u"{URL}"_s, u"{ミーティングID}"_s, u"{パスコード}"_s}));
    // What the invitation uses: the default while nothing or blank is stored.
    QCOMPARE(InviteTemplate::current(defaults()), text);
    // A space, a line break and a tab count as blank, so current() falls back to the default. The
    // one-placeholder text stored next is not blank and comes back unchanged.
    defaults().setValue(InviteTemplate::key(), u" \n\t"_s);
    QCOMPARE(InviteTemplate::current(defaults()), text);
    defaults().setValue(InviteTemplate::key(), u"{URL}"_s);
    QCOMPARE(InviteTemplate::current(defaults()), u"{URL}"_s);
}

void SettingsViewTest::switchesStoreAndHideTheirCards()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();

    QTest::mouseClick(view.notifyEventsSwitch(), Qt::LeftButton);
    // The key is written out instead of taken from its constant. If the constant's string changed,
    // settings users had already stored would no longer be found, and this check would fail.
    QCOMPARE(defaults().boolean(u"notifyEvents"_s), std::optional(false));
    QVERIFY(!view.minutesCard()->isVisible());

    QTest::mouseClick(view.notifyDuesSwitch(), Qt::LeftButton);
    QCOMPARE(defaults().boolean(u"notifyDues"_s), std::optional(false));
    QVERIFY(!view.dueTimeCard()->isVisible());
    QVERIFY(!view.dayBeforeCard()->isVisible());

    // Hidden settings keep their values.
    QVERIFY(!defaults().contains(u"notifyMinutesBefore"_s));
    // The switch goes back on because turning it off hid the day-before card, whose own switch is
    // clicked next.
    QTest::mouseClick(view.notifyDuesSwitch(), Qt::LeftButton);
    QVERIFY(view.dayBeforeCard()->isVisible());
    QTest::mouseClick(view.dayBeforeSwitch(), Qt::LeftButton);
    QCOMPARE(defaults().boolean(u"notifyDueDayBefore"_s), std::optional(true));

    // Another writer of a key is followed.
    defaults().setValue(u"notifyEvents"_s, true);
    // No event loop runs between the write and this check, so the view has to follow the change
    // within the setValue() call itself.
    QVERIFY(view.notifyEventsSwitch()->isChecked());
    QVERIFY(view.minutesCard()->isVisible());
    // A value of the wrong type reads as the default.
    defaults().setValue(u"notifyDues"_s, u"yes"_s);
    QVERIFY(view.notifyDuesSwitch()->isChecked());
}

void SettingsViewTest::switchesAnswerOnASlowDisk()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Slowed only after the window is up, so that opening the page is not part of the measurement.
    // A click that waited for a 500 ms write could not meet the 100 ms limit below.
    const test::SlowDisk disk(std::chrono::milliseconds(500));

    // Each click comes back within a frame, its card already hidden or shown.
    for (SwitchToggle* toggle : {view.notifyEventsSwitch(), view.notifyDuesSwitch(), view.notifyDuesSwitch()}) {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY2(clock.elapsed() < 100, qPrintable(u"a click took %1 ms"_s.arg(clock.elapsed())));
    }
    // The clicks were events off, dues off, dues on again. That leaves the minutes card hidden and
    // the due time card shown.
    QVERIFY(!view.minutesCard()->isVisible());
    QVERIFY(view.dueTimeCard()->isVisible());
    // And the file holds the last of them once written, as at quit.
    defaults().flush();
    // At least one, not three: changes made close together may share a single write.
    QVERIFY(disk.writes() >= 1);
    // A second store opened on the same path has to take its values from the file, so it shows
    // what a restarted application would find.
    UserDefaults restarted(defaults().filePath());
    QCOMPARE(restarted.boolean(u"notifyEvents"_s), std::optional(false));
    QCOMPARE(restarted.boolean(u"notifyDues"_s), std::optional(true));
}

void SettingsViewTest::pickersStoreTheirValues()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();

    // Typed and taken with Return.
    TimeField* time = view.dueTimePicker();
    time->setFocus();
    // Selecting everything first makes the typed text replace the old time instead of being added
    // to it.
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(time, u"7:30"_s);
    QTest::keyClick(time, Qt::Key_Return);
    QCOMPARE(defaults().integer(u"notifyDueHour"_s), std::optional<qint64>(7));
    QCOMPARE(defaults().integer(u"notifyDueMinute"_s), std::optional<qint64>(30));
    // The hour must be stored as a JSON number. The text "7" would be the wrong type.
    QCOMPARE(defaults().value(u"notifyDueHour"_s).type(), QJsonValue::Double);

    QComboBox* minutes = view.minutesPicker();
    const int hour = minutes->findText(u"1時間前"_s);
    QVERIFY(hour >= 0);
    minutes->setCurrentIndex(hour);
    // Setting the index from code does not emit activated(), which Qt reserves for a choice made
    // by the user. The test emits it to play that part.
    Q_EMIT minutes->activated(hour);
    QCOMPARE(defaults().integer(u"notifyMinutesBefore"_s), std::optional<qint64>(60));

    // Stored values show when the page opens.
    defaults().setValue(u"notifyMinutesBefore"_s, 1440);
    // A second view on the same model stands for opening the page again. The 1440 minutes are 24 ×
    // 60, so the picker must show the one-day choice.
    SettingsView again(model);
    QCOMPARE(again.minutesPicker()->currentText(), u"1日前"_s);
    QCOMPARE(again.dueTimePicker()->time(), QTime(7, 30));
}

void SettingsViewTest::typedTimeIsKeptAsTyped_data()
{
    QTest::addColumn<bool>("clearByKeys"); // End and Backspace ×5, else Ctrl+A
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");     // "tab", "return" or "close" (the window)
    QTest::addColumn<int>("hour");          // what the settings keep
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("refused");

    QTest::newRow("7:15") << false << u"7:15"_s << u"tab"_s << 7 << 15 << false;
    QTest::newRow("8:30") << false << u"8:30"_s << u"tab"_s << 8 << 30 << false;
    QTest::newRow("23:59") << false << u"23:59"_s << u"tab"_s << 23 << 59 << false;
    QTest::newRow("8:30 by Return") << false << u"8:30"_s << u"return"_s << 8 << 30 << false;
    QTest::newRow("8:30, window closed") << false << u"8:30"_s << u"close"_s << 8 << 30 << false;
    // A single minute digit is read as a number, not as the first of two: 7:5 means five past
    // seven, and the field then shows 7:05.
    QTest::newRow("7:5") << false << u"7:5"_s << u"tab"_s << 7 << 5 << false;
    QTest::newRow("full-width 8：30") << false << u"８：３０"_s << u"tab"_s << 8 << 30 << false;
    QTest::newRow("cleared by Backspace, 7:15") << true << u"7:15"_s << u"tab"_s << 7 << 15 << false;
    // In the refused rows the expected 6 and 45 are the values seeded by the test. They mean that
    // nothing was overwritten, not that the input was turned into 6:45.
    QTest::newRow("24:00") << false << u"24:00"_s << u"tab"_s << 6 << 45 << true;
    QTest::newRow("24:00 by Return") << false << u"24:00"_s << u"return"_s << 6 << 45 << true;
    QTest::newRow("letters") << false << u"abc"_s << u"tab"_s << 6 << 45 << true;
    QTest::newRow("7:61") << false << u"7:61"_s << u"tab"_s << 6 << 45 << true;
}

void SettingsViewTest::typedTimeIsKeptAsTyped()
{
    QFETCH(bool, clearByKeys);
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, refused);

    // The starting time 6:45 is neither the default 9:00 nor typed by any row, so a refused entry
    // cannot be mistaken for a stored one or for a fallback to the default.
    defaults().setValue(u"notifyDueHour"_s, 6);
    defaults().setValue(u"notifyDueMinute"_s, 45);
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();
    // Key focus works only in an active window. Without this and the wait below, the click might
    // not give the field focus.
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));

    // The user clicks into the field and types over its value.
    QAbstractSpinBox* field = view.dueTimePicker();
    // Eight pixels in at half height lands on the text, away from the step buttons at the other
    // end.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
    QTRY_VERIFY(field->hasFocus());
    if (clearByKeys) {
        QTest::keyClick(field, Qt::Key_End);
        // Five presses are enough for the longest time, such as 23:59. The seeded 6:45 has four
        // characters, so the last press finds the field already empty.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(field, Qt::Key_Backspace);
    } else {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    }
    bool ascii = true;
    for (QChar c : typed)
        ascii = ascii && c.unicode() < 0x80;
    // Key clicks send one character per key, so the field also passes through half-typed states
    // such as "7:" on the way to 7:15. Those must be neither refused nor rewritten.
    if (ascii) {
        QTest::keyClicks(field, typed); // a key at a time
    } else {
        // Full-width forms come from an input method, committed at once.
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        // The event goes to whichever widget holds the focus, as text from a real input method
        // would.
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
    }
    // Tab moves the focus away and Return keeps it, while closing the window does neither of
    // these. The typed time must be settled on all three ways.
    if (leave == u"tab"_s)
        QTest::keyClick(field, Qt::Key_Tab);
    else if (leave == u"return"_s)
        QTest::keyClick(field, Qt::Key_Return);
    else
        view.close();

    QCOMPARE(defaults().integer(u"notifyDueHour"_s), std::optional<qint64>(hour));
    QCOMPARE(defaults().integer(u"notifyDueMinute"_s), std::optional<qint64>(minute));
    // The hour is shown without padding and the minute with two digits, so 7 and 5 become 7:05.
    // The text is compared only after Tab, when the field has been left.
    if (!refused && leave == u"tab"_s)
        QCOMPARE(field->text(), QString::number(hour) + u':' + QString::number(minute).rightJustified(2, u'0'));
    if (refused) {
        // Said where the user looks, in words.
        QVERIFY(view.dueTimeRefusal());
        QVERIFY(view.dueTimeRefusal()->isVisible());
        QVERIFY(view.dueTimeRefusal()->text().contains(u"0:00"_s));
        // After Tab the field must show the kept time again, not the refused text.
        if (leave == u"tab"_s)
            QCOMPARE(field->text(), u"6:45"_s);
    } else if (view.dueTimeRefusal()) {
        QVERIFY(!view.dueTimeRefusal()->isVisible());
    }
    // The page opened again shows what is kept.
    SettingsView again(model);
    QCOMPARE(again.dueTimePicker()->text(), QString::number(hour) + u':' + QString::number(minute).rightJustified(2, u'0'));
}

void SettingsViewTest::arrowsStepThePartUnderTheCursor()
{
    // 8:59 is chosen so that a single minute step has to carry into the hour.
    defaults().setValue(u"notifyDueHour"_s, 8);
    defaults().setValue(u"notifyDueMinute"_s, 59);
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    SettingsView view(bed.makeModel());
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    TimeField* field = view.dueTimePicker();
    field->setFocus();
    // In the minutes: one minute, on into the next hour.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Up);
    QCOMPARE(field->text(), u"9:00"_s);
    // Each arrow press stores the new time at once, without Return or leaving the field.
    QCOMPARE(defaults().integer(u"notifyDueHour"_s), std::optional<qint64>(9));
    QCOMPARE(defaults().integer(u"notifyDueMinute"_s), std::optional<qint64>(0));
    // In the hours: an hour.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(field->text(), u"8:00"_s);
    QCOMPARE(defaults().integer(u"notifyDueHour"_s), std::optional<qint64>(8));
    // A typed time counts before the step.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, u"7:15"_s);
    // Typing leaves the cursor at the end, in the minutes, so Up gives 7:16. Stepping from the
    // time held before the typing, 8:00, would have given 8:01.
    QTest::keyClick(field, Qt::Key_Up);
    QCOMPARE(field->text(), u"7:16"_s);
    QCOMPARE(defaults().integer(u"notifyDueHour"_s), std::optional<qint64>(7));
    QCOMPARE(defaults().integer(u"notifyDueMinute"_s), std::optional<qint64>(16));
}

void SettingsViewTest::weekStartGoesThroughTheModel()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();
    QTest::mouseClick(view.weekStartPicker()->segment(1), Qt::LeftButton);
    // Unlike the other controls, this one is checked in the model as well as in the store, because
    // the choice is meant to pass through the model.
    QCOMPARE(model.weekStart(), 2);
    QCOMPARE(defaults().integer(u"weekStart"_s), std::optional<qint64>(2));
    // The other direction: a change made in the model has to reach the picker without the page
    // being reopened.
    model.setWeekStart(1);
    QCOMPARE(view.weekStartPicker()->value(), 1);
}

void SettingsViewTest::resetRestoresTheDefaultTemplate()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    view.show();
    // Each change of the text is stored straight away. The editor needs neither focus nor a save
    // step.
    view.templateEditor()->setPlainText(u"{題名} の案内\n{URL}"_s);
    QCOMPARE(defaults().string(u"inviteTemplate"_s), std::optional(u"{題名} の案内\n{URL}"_s));
    QTest::mouseClick(view.resetTemplateButton(), Qt::LeftButton);
    // Resetting writes the default text out in full and does not remove the key, so a stored value
    // remains afterwards.
    QCOMPARE(defaults().string(u"inviteTemplate"_s), std::optional(defaultLines.join(u'\n')));
    QCOMPARE(view.templateEditor()->toPlainText(), defaultLines.join(u'\n'));
}

void SettingsViewTest::blankTemplateIsStoredAsItIs()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model);
    // The editor keeps two spaces as typed and shows them again. Only InviteTemplate::current()
    // treats blank text as the default, when an invitation is made.
    view.templateEditor()->setPlainText(u"  "_s);
    QCOMPARE(defaults().string(u"inviteTemplate"_s), std::optional(u"  "_s));
    SettingsView again(model);
    QCOMPARE(again.templateEditor()->toPlainText(), u"  "_s);
}

void SettingsViewTest::revokeAnsweredWithCancelChangesNothing()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    MorvikConsent::save();
    defaults().setValue(u"notifyEvents"_s, false);
    SettingsView view(model);
    int quits = 0;
    // Stands in for quitting, so the test process lives on and can count how often the page asked
    // for it.
    view.setTerminate([&] { ++quits; });
    view.show();

    AlertAnswer alert(u"キャンセル"_s);
    // This returns only once AlertAnswer has closed the alert, so the checks below see its
    // recorded texts and the final outcome.
    QTest::mouseClick(view.revokeButton(), Qt::LeftButton);
    QCOMPARE(alert.text, u"受け取りの同意を取り消しますか？"_s);
    QCOMPARE(alert.informative, u"取り消すと TESSALY を終了します。もう一度使うときは、同意してから使い始めます。"_s);
    QVERIFY(alert.buttons.contains(u"キャンセル"_s));
    QVERIFY(alert.buttons.contains(u"取り消して終了"_s));
    QCOMPARE(alert.defaultButton, u"キャンセル"_s);
    // Withdrawing is shown as the answer that destroys: white on the
    // desktop's red. Cancelling is not.
    const auto red = [](const QColor& c) {
        // Each channel may differ by up to 3 from 255, 59, 48, so small differences in drawing do
        // not fail the test.
        return qAbs(c.red() - 255) <= 3 && qAbs(c.green() - 59) <= 3 && qAbs(c.blue() - 48) <= 3;
    };
    QVERIFY2(red(alert.fills.value(u"取り消して終了"_s)), qPrintable(alert.fills.value(u"取り消して終了"_s).name()));
    QVERIFY(!red(alert.fills.value(u"キャンセル"_s)));
    QVERIFY(MorvikConsent::accepted());
    QCOMPARE(quits, 0);
}

void SettingsViewTest::revokeRemovesOnlyTheConsentAndQuits()
{
    // Without an argument the bed starts signed in, which the checks at the end need: a refresh
    // token in the keychain and a model that is ready.
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    MorvikConsent::save();
    defaults().setValue(u"notifyEvents"_s, false);
    defaults().setValue(InviteTemplate::key(), u"{URL}"_s);
    SettingsView view(model);
    int quits = 0;
    view.setTerminate([&] { ++quits; });
    view.show();

    AlertAnswer alert(u"取り消して終了"_s);
    QTest::mouseClick(view.revokeButton(), Qt::LeftButton);
    QVERIFY(!MorvikConsent::accepted());
    // The key itself has to be gone. A stored value that merely reads as not accepted would not
    // do.
    QVERIFY(!defaults().contains(MorvikConsent::key()));
    QCOMPARE(quits, 1);
    // The other settings and the Google sign-in stay.
    QCOMPARE(defaults().boolean(u"notifyEvents"_s), std::optional(false));
    QCOMPARE(defaults().string(u"inviteTemplate"_s), std::optional(u"{URL}"_s));
    QCOMPARE(Keychain::read(u"google-refresh-token"_s), std::optional(bed.refreshToken));
    QCOMPARE(model.phase(), CalendarModel::Phase::Ready);
}

void SettingsViewTest::feedbackSectionOpensTheWindows()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    FeedbackWorld world;
    QVERIFY(world.listening);
    world.fixDevice();
    // One stored item gives the list something to ask the service about, which is the status
    // request awaited at the end.
    world.storeItems(1);
    // The view is handed only the client, not this object. Its buttons still have to open these
    // windows, so both must be given the same client.
    MorvikFeedbackWindows windows(world.client());
    SettingsView view(model, &world.client());
    view.show();
    QVERIFY(view.feedbackSection());
    bool headed = false;
    for (const WrapLabel* label : view.findChildren<WrapLabel*>())
        headed = headed || label->text() == u"要望・不具合"_s;
    QVERIFY(headed);
    QCOMPARE(view.feedbackSection()->formButton()->text(), u"要望・不具合を送る…"_s);
    QCOMPARE(view.feedbackSection()->listButton()->text(), u"送った要望…"_s);

    QTest::mouseClick(view.feedbackSection()->formButton(), Qt::LeftButton);
    // Checked before use, since the wait on the next line needs a window that exists.
    QVERIFY(windows.form().window());
    QVERIFY(QTest::qWaitForWindowExposed(windows.form().window()));
    QTest::mouseClick(view.feedbackSection()->listButton(), Qt::LeftButton);
    QVERIFY(windows.list().window());
    QVERIFY(QTest::qWaitForWindowExposed(windows.list().window()));
    // The request travels through the event loop, so it is waited for and not checked straight
    // after the click.
    QVERIFY(waitUntil([&] { return world.service.requests(u"/v1/feedback/status"_s).size() == 1; }));
}

void SettingsViewTest::noFeedbackSectionWithoutAClient()
{
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    // With no client given, the section must be left out completely, its heading included, and not
    // just disabled.
    SettingsView view(bed.makeModel());
    QCOMPARE(view.feedbackSection(), nullptr);
    for (const WrapLabel* label : view.findChildren<WrapLabel*>())
        QVERIFY(label->text() != u"要望・不具合"_s);
}

void SettingsViewTest::updateSectionUnderItsHeading()
{
    UpdateWorld updates;
    QVERIFY(updates.listening);
    FeedbackWorld feedback;
    ModelTestBed bed(ModelTestBed::Start::NotConfigured);
    CalendarModel& model = bed.makeModel();
    SettingsView view(model, &feedback.client(), &updates.updater());
    view.show();
    // Positions mean something only once the window is up and its layout is done.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.updateSection());
    // The widgets may have different parents, so their own y() values cannot be compared. Mapping
    // each top-left corner to the view puts them on one scale.
    const auto top = [&view](const QWidget* w) { return w->mapTo(&view, QPoint(0, 0)).y(); };
    const WrapLabel* updateHeading = nullptr;
    const WrapLabel* feedbackHeading = nullptr;
    for (const WrapLabel* label : view.findChildren<WrapLabel*>()) {
        if (label->text() == u"アップデート"_s)
            updateHeading = label;
        if (label->text() == u"要望・不具合"_s)
            feedbackHeading = label;
    }
    // Both headings must be found before their positions are taken, as top() would otherwise
    // follow a null pointer.
    QVERIFY(updateHeading && feedbackHeading);
    // The heading, then the section's card, then the feedback.
    QVERIFY(top(updateHeading) < top(view.updateSection()));
    QVERIFY(top(view.updateSection()) < top(feedbackHeading));
    QCOMPARE(view.updateSection()->checkButton()->text(), u"アップデートを確認…"_s);

    // The same model without an updater: the section depends on what the view is given, not on the
    // model.
    SettingsView without(model);
    QCOMPARE(without.updateSection(), nullptr);
}

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included below for its
// slots to be found.
TESSALY_TEST_MAIN(SettingsViewTest)
#include "SettingsViewTest.moc"
