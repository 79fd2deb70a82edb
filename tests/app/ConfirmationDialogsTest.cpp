/*
 * Puts ConfirmationDialogs over a CalendarModel that runs on a test bed and checks the questions
 * asked about editing, deleting or moving an event. A test changes the model, waits until the
 * matching dialog appears, answers it by button, Escape or closing, then lets the bed settle. It
 * then compares two results: the requests that went out, written as "PATCH all" or "DELETE none",
 * and the event the model still shows. Pending state in the model clears at once with the answer,
 * while the dialog goes away a little later, so tests check the first directly and wait for the
 * second.
 */
#include "app/ConfirmationDialogs.h"
#include "design/ConfirmDialog.h"
#include "design/OrbanaAppearance.h"
#include "design/WrapLabel.h"
#include "model/ModelTestBed.h"
#include "model/WriteHelpers.h"
#include "panels/EventDetail.h"
#include "panels/TitleField.h"
#include "support/TestHome.h"
#include "support/Typing.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// A signed-in model with a week shown, the dialogs over a window.
struct Scene {
    // Declared before the window because members are destroyed in reverse order: the window and
    // its children go while the model they refer to still exists.
    ModelTestBed bed;
    QWidget window;
    // Scene does not delete this; the constructor hands it the window as its parent.
    ConfirmationDialogs* dialogs = nullptr;

    // The key by which event() finds the event, so it has to stay the title the model currently
    // shows.
    QString title;

    explicit Scene(bool guests = true, QString eventTitle = u"定例"_s)
        : title(std::move(eventTitle))
    {
        // The event goes in before the model is made, and the model is made before the dialogs,
        // which take a reference to it.
        addEvent(bed, ModelTestBed::Primary, title, at(wednesday, 10), at(wednesday, 11), attendees(guests));
        bed.makeModel();
        window.resize(600, 400);
        dialogs = new ConfirmationDialogs(*bed.model, &window);
        window.show();
    }

    CalendarModel& model() { return *bed.model; }
    // Looks the event up afresh on each call and returns a copy. A test that needs the state
    // before a change has to keep its own copy first.
    CalendarEvent event() { return shown(model(), title); }

    // Moves the event by an hour and lets the pause pass: the question is up.
    PendingMove moveWithQuestion()
    {
        const CalendarEvent e = event();
        model().move(e, e.start.addSecs(3600));
        // The pause runs on the bed's clock, so advancing that clock ends it without a real wait.
        // The dialog itself still needs the event loop, hence the waitUntil after it.
        bed.clock.advance(std::chrono::milliseconds(700));
        if (!waitUntil([&] { return dialogs->moveDialog() != nullptr; }))
            qWarning("no move question");
        // Dereferences the pending question, so it relies on the move having raised one. Tests
        // that only need the dialog ignore the result.
        return *model().askNotify();
    }

    // Presses the button with exactly this label. A missing button gives a warning and no click,
    // so the test then fails at its next check on the model or the dialog.
    void click(ConfirmDialog* dialog, const QString& text)
    {
        QPushButton* button = dialog->button(text);
        if (!button) {
            qWarning("no button %s", qPrintable(text));
            return;
        }
        button->click();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. initTestCase runs once, before the tests.
class ConfirmationDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // deleteButtons compares pixels with a fixed colour, so the appearance must not follow the
    // desktop's setting.
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void startText_data();
    void startText();

    void editNotice_data();
    void editNotice();
    void editNoticeEscape();
    void declinedEditLeavesTheFields_data();
    void declinedEditLeavesTheFields();

    void deleteButtons_data();
    void deleteButtons();
    void deleteAnswers_data();
    void deleteAnswers();

    void moveNotice_data();
    void moveNotice();
    void answeredMoveIsNeverPutBack();
    void dismissedMoveComesBackWhole_data();
    void dismissedMoveComesBackWhole();
    void nextQuestionFollowsTheAnswer();
    void withdrawnQuestionTakesTheDialogAway();
    void messageShowsWholeAboveTheButtons_data();
    void messageShowsWholeAboveTheButtons();
};

void ConfirmationDialogsTest::startText_data()
{
    // The rows fix the format: a 24-hour clock, no leading zero on the hour, two digits for the
    // minutes, as in 9:05 and 0:00.
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << at(wednesday, 9, 5) << u"12月9日(水) 9:05"_s;
    QTest::newRow("afternoon") << at(QDate(2027, 1, 3), 15, 30) << u"1月3日(日) 15:30"_s;
    QTest::newRow("all-day start") << at(wednesday) << u"12月9日(水) 0:00"_s;
    QTest::newRow("noon") << at(wednesday, 12, 15) << u"12月9日(水) 12:15"_s;
    QTest::newRow("half past midnight") << at(wednesday, 0, 30) << u"12月9日(水) 0:30"_s;
}

void ConfirmationDialogsTest::startText()
{
    QFETCH(QDateTime, start);
    QFETCH(QString, text);
    // The time goes in as UTC while the expected text is local, so startText has to convert it
    // back. In Japan's zone 0:30 on December 9 is 15:30 UTC on December 8; without the conversion
    // both the hour and the day would be wrong.
    QCOMPARE(ConfirmationDialogs::startText(start.toUTC()), text);
}

void ConfirmationDialogsTest::editNotice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("writes");
    // True where the answer should leave the event selected again; only the cancel button does
    // that.
    QTest::addColumn<bool>("selected");
    QTest::newRow("知らせる") << u"知らせる"_s << QStringList{u"PATCH all"_s} << false;
    QTest::newRow("知らせない") << u"知らせない"_s << QStringList{u"PATCH none"_s} << false;
    QTest::newRow("やめる（変えない）") << u"やめる（変えない）"_s << QStringList{} << true;
}

void ConfirmationDialogsTest::editNotice()
{
    QFETCH(QString, button);
    QFETCH(QStringList, writes);
    QFETCH(bool, selected);
    Scene s;
    const CalendarEvent event = s.event();
    // The awaited task ends with the question still open, not with its answer. That is what lets
    // the test go on and press a button.
    test::await(s.model().applyEdit(event, {{u"summary"_s, u"定例（変更）"_s}}, true));
    QVERIFY(waitUntil([&] { return s.dialogs->editDialog() != nullptr; }));
    ConfirmDialog* dialog = s.dialogs->editDialog();
    QCOMPARE(dialog->title(), u"参加者に、変えたことを知らせますか？"_s);
    QCOMPARE(dialog->message(), u"「定例」には参加者がいます。"_s);
    QCOMPARE(dialog->buttonTexts(), (QStringList{u"知らせる"_s, u"知らせない"_s, u"やめる（変えない）"_s}));
    QCOMPARE(dialog->role(u"やめる（変えない）"_s), ConfirmDialog::Role::Cancel);
    QVERIFY(dialog->isVisible());

    s.click(dialog, button);
    // Checked without waiting: the click itself must clear the pending edit, even though the
    // dialog may close later.
    QVERIFY(!s.model().pendingEdit());
    QVERIFY(waitUntil([&] { return !s.dialogs->editDialog(); }));
    // Requests go out asynchronously, so they are read only after the bed has settled. Otherwise
    // an empty list could just mean that nothing had been sent yet.
    s.bed.settle();
    QCOMPARE(sendUpdates(s.bed), writes);
    if (selected) {
        // Shown again as Google has it, without the edit.
        QVERIFY(s.model().selected() && s.model().selected()->event());
        QCOMPARE(s.model().selected()->event()->title, u"定例"_s);
    }
}

void ConfirmationDialogsTest::editNoticeEscape()
{
    Scene s;
    test::await(s.model().applyEdit(s.event(), {{u"summary"_s, u"別の名前"_s}}, true));
    QVERIFY(waitUntil([&] { return s.dialogs->editDialog() != nullptr; }));
    QTest::keyClick(s.dialogs->editDialog(), Qt::Key_Escape);
    QVERIFY(!s.model().pendingEdit());
    s.bed.settle();
    QVERIFY(sendUpdates(s.bed).isEmpty());
    // Escape declines the edit as the cancel button does, but does not select the event again.
    QVERIFY(!s.model().selected());
}

void ConfirmationDialogsTest::declinedEditLeavesTheFields_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("やめる（変えない）") << false;
    QTest::newRow("Escape") << true;
}

void ConfirmationDialogsTest::declinedEditLeavesTheFields()
{
    QFETCH(bool, escape);
    Scene s;
    const CalendarEvent event = s.event();
    s.model().setSelected(Selected(event));
    // The panel belongs to the window, but the test deletes it itself further down to check what
    // closing it does.
    auto* detail = new EventDetail(s.model(), event, {}, &s.window);
    detail->resize(320, 700);
    detail->show();

    // A new title, sent with Return: the question comes.
    TitleField* title = detail->titleField();
    title->setFocus();
    title->selectAll();
    // Empties the field first, so the committed text replaces the old title instead of joining it.
    QTest::keyClick(title, Qt::Key_Backspace);
    commitText(title, u"定例（変更）"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return s.dialogs->editDialog() != nullptr; }));
    if (escape)
        QTest::keyClick(s.dialogs->editDialog(), Qt::Key_Escape);
    else
        s.click(s.dialogs->editDialog(), u"やめる（変えない）"_s);
    QVERIFY(waitUntil([&] { return !s.dialogs->editDialog(); }));

    // The field shows the event as Google has it.
    QCOMPARE(title->text(), u"定例"_s);
    // The panel keeps its own copy of the title beside the text in the field. Both must go back,
    // or the two would disagree about what the event is called.
    QCOMPARE(detail->copies().title, u"定例"_s);

    // Leaving the field and closing the panel ask nothing more.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // The event is sent straight to the field, so the check does not depend on the platform really
    // moving the focus.
    QApplication::sendEvent(title, &out);
    // The title field goes with the panel, so everything after this reads from the model and the
    // dialogs only.
    delete detail;
    s.bed.settle();
    QVERIFY(!s.model().pendingEdit());
    // There is no condition to wait for when nothing should happen, so the event loop gets a short
    // real time in which a late question could still appear.
    QTest::qWait(20);
    QVERIFY(!s.dialogs->editDialog());
    QVERIFY(sendUpdates(s.bed).isEmpty());
    QCOMPARE(s.event().title, u"定例"_s);
}

void ConfirmationDialogsTest::deleteButtons_data()
{
    // The guests flag decides the wording: without another attendee there is nobody to tell, so
    // one delete button is enough.
    QTest::addColumn<bool>("guests");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("only the user") << false << QStringList{u"削除する"_s, u"やめる"_s};
    QTest::newRow("another attendee") << true
                                      << QStringList{u"削除して参加者に知らせる"_s, u"削除する（知らせない）"_s, u"やめる"_s};
}

void ConfirmationDialogsTest::deleteButtons()
{
    QFETCH(bool, guests);
    QFETCH(QStringList, buttons);
    Scene s(guests);
    s.model().setConfirmDelete(s.event());
    QVERIFY(waitUntil([&] { return s.dialogs->deleteDialog() != nullptr; }));
    ConfirmDialog* dialog = s.dialogs->deleteDialog();
    QCOMPARE(dialog->title(), u"この予定を削除しますか？"_s);
    QCOMPARE(dialog->message(), u"「定例」（12月9日(水) 10:00）を Google カレンダーから削除します。"_s);
    QCOMPARE(dialog->buttonTexts(), buttons);
    // The first button in each row deletes, and the last one cancels.
    QCOMPARE(dialog->role(buttons.first()), ConfirmDialog::Role::Destructive);
    QCOMPARE(dialog->role(u"やめる"_s), ConfirmDialog::Role::Cancel);

    // Deleting buttons look destructive: a red box; "やめる" does not.
    const auto fillOf = [&](const QString& text) {
        // Takes one pixel near the left edge at half height, to read the button's fill rather than
        // its label.
        return dialog->button(text)->grab().toImage().pixelColor(3, dialog->button(text)->height() / 2);
    };
    const QColor red(255, 59, 48);
    for (const QString& text : buttons) {
        const QColor fill = fillOf(text);
        // Allows a difference of 3 in each channel for rendering. For 255, 59, 48 that accepts red
        // from 252, green 56 to 62 and blue 45 to 51.
        const bool isRed = std::abs(fill.red() - red.red()) <= 3 && std::abs(fill.green() - red.green()) <= 3
            && std::abs(fill.blue() - red.blue()) <= 3;
        // Compares two truth values, so it fails in both directions: a delete button that is not
        // red, or a cancel button that is.
        QVERIFY2(isRed == (text != u"やめる"_s), qPrintable(text + u" "_s + fill.name()));
    }
}

void ConfirmationDialogsTest::deleteAnswers_data()
{
    QTest::addColumn<bool>("guests");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("削除する") << false << u"削除する"_s << QStringList{u"DELETE none"_s};
    QTest::newRow("削除して参加者に知らせる") << true << u"削除して参加者に知らせる"_s << QStringList{u"DELETE all"_s};
    QTest::newRow("削除する（知らせない）") << true << u"削除する（知らせない）"_s << QStringList{u"DELETE none"_s};
    QTest::newRow("やめる") << true << u"やめる"_s << QStringList{};
    // An empty label stands for pressing Escape, here and in the rows for moves.
    QTest::newRow("Escape") << true << QString() << QStringList{};
}

void ConfirmationDialogsTest::deleteAnswers()
{
    QFETCH(bool, guests);
    QFETCH(QString, button);
    QFETCH(QStringList, writes);
    Scene s(guests);
    s.model().setConfirmDelete(s.event());
    QVERIFY(waitUntil([&] { return s.dialogs->deleteDialog() != nullptr; }));
    if (button.isEmpty())
        QTest::keyClick(s.dialogs->deleteDialog(), Qt::Key_Escape);
    else
        s.click(s.dialogs->deleteDialog(), button);
    QVERIFY(!s.model().confirmDelete());
    QVERIFY(waitUntil([&] { return !s.dialogs->deleteDialog(); }));
    s.bed.settle();
    QCOMPARE(sendUpdates(s.bed), writes);
    // The event must still be shown exactly when nothing was sent, so the empty list of writes
    // serves as the expected value for both checks.
    QCOMPARE(isShown(s.model(), u"定例"_s), writes.isEmpty());
}

void ConfirmationDialogsTest::moveNotice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<bool>("moved");
    QTest::newRow("知らせる") << u"知らせる"_s << QStringList{u"PATCH all"_s} << true;
    QTest::newRow("知らせない") << u"知らせない"_s << QStringList{u"PATCH none"_s} << true;
    QTest::newRow("やめる（元に戻す）") << u"やめる（元に戻す）"_s << QStringList{} << false;
    QTest::newRow("Escape") << QString() << QStringList{} << false;
    // "close" is not a button label; the test takes it as the sign to close the dialog's window.
    QTest::newRow("window closed") << u"close"_s << QStringList{} << false;
}

void ConfirmationDialogsTest::moveNotice()
{
    QFETCH(QString, button);
    QFETCH(QStringList, writes);
    QFETCH(bool, moved);
    Scene s;
    // Copied before the move, because event() afterwards returns the event at its new time.
    const CalendarEvent before = s.event();
    s.moveWithQuestion();
    ConfirmDialog* dialog = s.dialogs->moveDialog();
    QCOMPARE(dialog->title(), u"参加者に、時間を変えたことを知らせますか？"_s);
    // The message names the new time: 10:00 plus 3600 seconds is 11:00.
    QCOMPARE(dialog->message(), u"「定例」を 12月9日(水) 11:00 に動かします。"_s);
    QCOMPARE(dialog->buttonTexts(), (QStringList{u"知らせる"_s, u"知らせない"_s, u"やめる（元に戻す）"_s}));

    if (button.isEmpty())
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (button == u"close"_s)
        dialog->close();
    else
        s.click(dialog, button);
    QVERIFY(!s.model().askNotify());
    QVERIFY(waitUntil([&] { return !s.dialogs->moveDialog(); }));
    s.bed.settle();
    QCOMPARE(sendUpdates(s.bed), writes);
    // A move shows on screen before it is answered. Dismissing the question therefore has to bring
    // 10:00 back, while either answer leaves 11:00.
    QCOMPARE(s.event().start, moved ? before.start.addSecs(3600) : before.start);
}

void ConfirmationDialogsTest::answeredMoveIsNeverPutBack()
{
    // Whatever the dialog does after the button (closing, deleting itself,
    // a late dismissal), a move sent stays where it was sent.
    Scene s;
    const CalendarEvent before = s.event();
    s.moveWithQuestion();
    QPointer<ConfirmDialog> dialog = s.dialogs->moveDialog();
    s.click(dialog, u"知らせる"_s);
    // The QPointer turns null if the click has already deleted the dialog. If it still exists,
    // rejecting it now imitates a dismissal that arrives after the answer and must not undo the
    // move.
    if (dialog)
        dialog->reject();
    s.bed.settle();
    QCOMPARE(s.event().start, before.start.addSecs(3600));
    // As Google keeps it: in the calendar's zone.
    QCOMPARE(stored(s.bed, s.event()).value(u"start"_s).toObject().value(u"dateTime"_s).toString(),
             u"2026-12-09T11:00:00+09:00"_s);
    // Exactly one write: a put-back after the answer would show here as a second one.
    QCOMPARE(sendUpdates(s.bed), QStringList{u"PATCH all"_s});
}

void ConfirmationDialogsTest::dismissedMoveComesBackWhole_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("twoQuestions");
    QTest::newRow("Escape") << true << false;
    QTest::newRow("window closed") << false << false;
    QTest::newRow("Escape, another question waiting") << true << true;
    QTest::newRow("window closed, another question waiting") << false << true;
}

void ConfirmationDialogsTest::dismissedMoveComesBackWhole()
{
    // An event with everything a put-back copy could lose, and guests.
    QFETCH(bool, escape);
    QFETCH(bool, twoQuestions);
    ModelTestBed bed;
    QJsonObject rich = attendees(true);
    rich.insert(u"location"_s, u"本社 3F 会議室"_s);
    rich.insert(u"description"_s, u"<b>議題</b><br>来期の計画"_s);
    rich.insert(u"hangoutLink"_s, u"https://meet.google.com/abc-defg-hij"_s);
    rich.insert(u"colorId"_s, u"11"_s);
    addEvent(bed, ModelTestBed::Primary, u"A"_s, at(wednesday, 10), at(wednesday, 11), rich);
    addEvent(bed, ModelTestBed::Primary, u"B"_s, at(wednesday, 13), at(wednesday, 14), attendees(true));
    CalendarModel& model = bed.makeModel();
    QWidget window;
    window.resize(600, 400);
    auto* dialogs = new ConfirmationDialogs(model, &window);
    window.show();

    // The whole event as it was before the move; the later comparisons with it cover more than the
    // start time.
    const CalendarEvent a = shown(model, u"A"_s);
    const CalendarEvent b = shown(model, u"B"_s);
    QCOMPARE(a.location, std::optional<QString>(u"本社 3F 会議室"_s));
    // Makes sure these fields were really loaded. If they were empty from the start, finding them
    // unchanged later would prove nothing.
    QVERIFY(a.notes && a.rawNotes && a.meetingURL && a.link && a.colorHex);

    // A's question first; with B moved too, B's waits behind it.
    model.move(a, a.start.addSecs(3600));
    if (twoQuestions)
        model.move(b, b.start.addSecs(1800));
    // Both moves come before this single advance, so both pauses have run out when the first
    // question appears.
    bed.clock.advance(std::chrono::milliseconds(700));
    QVERIFY(waitUntil([&] { return dialogs->moveDialog() != nullptr; }));
    QVERIFY(dialogs->moveDialog()->message().contains(u"「A」"_s));
    QCOMPARE(model.askNotify()->id(), a.id);

    if (escape)
        QTest::keyClick(dialogs->moveDialog(), Qt::Key_Escape);
    else
        dialogs->moveDialog()->close();

    // A stands where it stood, with all it had.
    QCOMPARE(shown(model, u"A"_s), a);
    if (twoQuestions) {
        // B stays moved and is asked about now.
        QVERIFY(waitUntil([&] {
            return dialogs->moveDialog() && dialogs->moveDialog()->message().contains(u"「B」"_s);
        }));
        QCOMPARE(model.askNotify()->id(), b.id);
        QCOMPARE(shown(model, u"B"_s).start, b.start.addSecs(1800));
        // Answers B without notice, so the one write expected below can only be B's; the dismissed
        // move of A sends nothing.
        dialogs->moveDialog()->button(u"知らせない"_s)->click();
    } else {
        QVERIFY(waitUntil([&] { return !dialogs->moveDialog(); }));
        QVERIFY(!model.askNotify());
    }
    bed.settle();
    QCOMPARE(sendUpdates(bed), twoQuestions ? QStringList{u"PATCH none"_s} : QStringList{});
    QCOMPARE(stored(bed, a).value(u"location"_s).toString(), u"本社 3F 会議室"_s);
    QCOMPARE(stored(bed, a).value(u"description"_s).toString(), u"<b>議題</b><br>来期の計画"_s);

    // The screen and Google agree: a load brings nothing new.
    const QList<CalendarEvent> onScreen = model.weekEvents();
    bed.reload(false, true);
    QCOMPARE(model.weekEvents(), onScreen);
    QCOMPARE(shown(model, u"A"_s), a);
    // B began at 13:00, so it stands at 13:30 when it was moved and answered, and at 13:00 when it
    // was not moved at all.
    QCOMPARE(shown(model, u"B"_s).start, twoQuestions ? b.start.addSecs(1800) : b.start);
}

void ConfirmationDialogsTest::nextQuestionFollowsTheAnswer()
{
    ModelTestBed bed;
    addEvent(bed, ModelTestBed::Primary, u"A"_s, at(wednesday, 10), at(wednesday, 11), attendees(true));
    addEvent(bed, ModelTestBed::Primary, u"B"_s, at(wednesday, 13), at(wednesday, 14), attendees(true));
    CalendarModel& model = bed.makeModel();
    QWidget window;
    auto* dialogs = new ConfirmationDialogs(model, &window);
    window.show();

    const CalendarEvent a = shown(model, u"A"_s);
    const CalendarEvent b = shown(model, u"B"_s);
    model.move(a, a.start.addSecs(1800));
    model.move(b, b.start.addSecs(1800));
    bed.clock.advance(std::chrono::milliseconds(700));
    QVERIFY(waitUntil([&] { return dialogs->moveDialog() != nullptr; }));
    QVERIFY(dialogs->moveDialog()->message().contains(u"「A」"_s));

    // Answering A brings B's question; B stays moved and asked.
    dialogs->moveDialog()->button(u"知らせない"_s)->click();
    // Between the two questions there may be no dialog, or still A's. Waiting for the pointer and
    // B's name together covers both cases.
    QVERIFY(waitUntil([&] {
        return dialogs->moveDialog() && dialogs->moveDialog()->message().contains(u"「B」"_s);
    }));
    QCOMPARE(shown(model, u"B"_s).start, b.start.addSecs(1800));
    QCOMPARE(model.askNotify()->id(), b.id);

    QTest::keyClick(dialogs->moveDialog(), Qt::Key_Escape);
    bed.settle();
    QCOMPARE(shown(model, u"A"_s).start, a.start.addSecs(1800));
    QCOMPARE(shown(model, u"B"_s).start, b.start);
    // The answers stay apart: A is sent and stands at 10:30, B is dismissed and returns to 13:00,
    // and only A's request goes out.
    QCOMPARE(sendUpdates(bed), QStringList{u"PATCH none"_s});
}

void ConfirmationDialogsTest::withdrawnQuestionTakesTheDialogAway()
{
    Scene s;
    s.model().setConfirmDelete(s.event());
    QVERIFY(waitUntil([&] { return s.dialogs->deleteDialog() != nullptr; }));
    // Here the model takes the question back with no answer given. The dialog must follow the
    // model and close, and closing that way must not count as consent to delete.
    s.model().setConfirmDelete(std::nullopt);
    QVERIFY(waitUntil([&] { return !s.dialogs->deleteDialog(); }));
    s.bed.settle();
    QVERIFY(sendUpdates(s.bed).isEmpty());
    QVERIFY(isShown(s.model(), u"定例"_s));
}

void ConfirmationDialogsTest::messageShowsWholeAboveTheButtons_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::newRow("delete") << u"delete"_s << u"四半期の予算と来期の人員計画についての打ち合わせ"_s;
    QTest::newRow("move with guests") << u"move"_s << u"四半期の予算と来期の人員計画についての打ち合わせ"_s;
    // Seven characters repeated twelve times make a title of 84, enough to need several lines.
    QTest::newRow("delete, very long") << u"delete"_s << QString(u"長い題名の予定"_s).repeated(12);
}

void ConfirmationDialogsTest::messageShowsWholeAboveTheButtons()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    Scene s(true, title);
    // Sizes and positions are only meaningful once the windows are on screen and laid out, so both
    // the window and the dialog are waited for.
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    // Hides the helper function of the same name for the rest of this test; s.event() still
    // reaches it.
    ConfirmDialog* shown = nullptr;
    if (dialog == u"delete"_s) {
        s.model().setConfirmDelete(s.event());
        QVERIFY(waitUntil([&] { return s.dialogs->deleteDialog() != nullptr; }));
        shown = s.dialogs->deleteDialog();
    } else {
        s.moveWithQuestion();
        shown = s.dialogs->moveDialog();
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTest::qWait(50);

    const WrapLabel* message = nullptr;
    // A dialog may hold several wrapping labels, so the message is recognised by its text.
    for (const WrapLabel* label : shown->findChildren<WrapLabel*>())
        if (label->text() == shown->message())
            message = label;
    QVERIFY(message);
    // The message wraps, and every one of its lines has room.
    QVERIFY(message->lines(message->width()).size() >= 2);
    QVERIFY2(message->height() >= message->heightForWidth(message->width()),
             qPrintable(u"%1 < %2"_s.arg(message->height()).arg(message->heightForWidth(message->width()))));
    // Nothing of it lies behind the first button, and the buttons are within the dialog.
    QVERIFY(message->geometry().bottom() < shown->buttons().first()->geometry().top());
    // geometry() is given in the parent's coordinates and rect() in the dialog's own, so this
    // relies on the buttons being direct children of the dialog.
    QVERIFY(shown->rect().contains(shown->buttons().last()->geometry()));
}

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
TESSALY_TEST_MAIN(ConfirmationDialogsTest)
#include "ConfirmationDialogsTest.moc"
