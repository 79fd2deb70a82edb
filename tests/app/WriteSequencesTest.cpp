// Random sequences of what a user does to a few events in the main window
// (timed and all-day, with guests and without, one at the week's end; one
// run in three keeps to one of them),
// one after the other and within each other's pauses: notes, titles and
// places typed (left or not), moves by Alt and the arrows (also across the
// week's end), Zoom meetings added or issued anew (by click and by a
// screen reader's press), own URLs, undo, and the questions about the
// guests answered every way; the clock stepped past the pauses, and the
// fake Google and Zoom answering after random delays and failing now and
// then. When everything has settled, for each event: the week and the
// detail show what Google has; what the user typed is at Google, unless a
// failure was shown, an undo came or the change was declined; the notes
// name the event's meeting and no other; no change went out twice; no
// question was asked twice.
//
// The seeds are fixed, so that a failure comes again; a failure names its
// seed. TESSALY_WRITE_SEEDS="1 2 3" runs other seeds, TESSALY_WRITE_STEPS
// longer sequences.

#include "app/ConfirmationDialogs.h"
#include "app/MainView.h"
#include "app/WritesWindow.h"
#include "core/Detach.h"
#include "core/Json.h"
#include "design/ConfirmDialog.h"
#include "fakes/FakeZoom.h"
#include "github/GitHubModel.h"
#include "google/RawEvent.h"
#include "meetings/ZoomMeeting.h"
#include "meetings/ZoomModel.h"
#include "meetings/views/InviteMessageBox.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/EventEdits.h"
#include "panels/MeetingSection.h"
#include "panels/RightPanel.h"
#include "panels/TitleField.h"
#include "support/AccessibleTree.h"
#include "support/FakeZoomSignedIn.h"
#include "support/TestHome.h"
#include "support/Typing.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// What the user typed: the token, the event, the field and when.
struct Typed {
    QString token;
    QString id;
    QString key; // "summary", "location", "description"
    int step = 0;
};

struct Sequences : WritesWindow {
    QStringList ids;
    QRandomGenerator random;
    quint32 seed;
    // One run in three works on one event only, so that its writes follow
    // each other closely (an edit, a meeting, an undo of the edit).
    int focus = -1;
    int step = 0;
    int nextToken = 0;

    // What was seen.
    QList<Typed> typed;
    QList<int> failuresShown; // steps
    QList<int> undone;        // steps
    QHash<QString, QList<int>> declined; // by event id
    int failuresArmed = 0;
    QHash<QString, int> answered; // questions answered (event id and body), and when
    QStringList problems;    // what went wrong in the run itself
    QStringList log;         // what was done, step by step, for a failure's report

    explicit Sequences(quint32 seed)
        : random(seed)
        , seed(seed)
    {
        const auto add = [&](const QString& title, const QDateTime& start, const QDateTime& end, bool guests,
                             const QString& notes) {
            QJsonObject extra = attendees(guests);
            if (!notes.isEmpty())
                extra.insert(u"description"_s, notes);
            ids.append(ModelTestBed::Primary + u'/'
                       + addEvent(bed, ModelTestBed::Primary, title, start, end, extra).value(u"id"_s).toString());
        };
        add(u"定例"_s, at(wednesday, 10), at(wednesday, 11), false, u"議題"_s);
        add(u"顧客"_s, at(wednesday.addDays(1), 14), at(wednesday.addDays(1), 15), true, u"打ち合わせ"_s);
        add(u"週末"_s, at(wednesday.addDays(3), 21), at(wednesday.addDays(3), 22), false, QString());
        // An all-day event with a guest on Friday.
        QJsonObject allDay = attendees(true);
        allDay.insert(u"summary"_s, u"出張"_s);
        allDay.insert(u"start"_s, QJsonObject{{u"date"_s, wednesday.addDays(2).toString(Qt::ISODate)}});
        allDay.insert(u"end"_s, QJsonObject{{u"date"_s, wednesday.addDays(3).toString(Qt::ISODate)}});
        ids.append(ModelTestBed::Primary + u'/'
                   + bed.google.calendar().addEvent(ModelTestBed::Primary, allDay).value(u"id"_s).toString());
        QVERIFY(signInToFakeZoom(zoomServer));
        if (pick(3) == 0) {
            focus = pick(int(ids.size()));
            log.append(u"one event only: "_s + ids.at(focus));
        }
        openWindow();

        QObject::connect(bed.model.get(), &CalendarModel::problemChanged, &window, [this] {
            if (bed.model->problem()) {
                failuresShown.append(step);
                log.append(u"%1 problem: %2"_s.arg(step).arg(bed.model->problem()->message));
            }
        });
        QObject::connect(bed.model.get(), &CalendarModel::editFailed, &window,
                         [this](const CalendarEvent& e, const QJsonObject& body) {
                             log.append(u"%1 edit failed: %2 %3"_s.arg(step).arg(
                                 e.title, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))));
                         });
        QObject::connect(bed.model.get(), &CalendarModel::editCancelled, &window,
                         [this](const CalendarEvent& e, const QJsonObject&) { declined[e.id].append(step); });
        QObject::connect(bed.model.get(), &CalendarModel::pendingEditChanged, &window, [this] {
            const auto& edit = bed.model->pendingEdit();
            if (!edit)
                return;
            const auto before = answered.constFind(questionKey(edit->id(), edit->body));
            // Asked again only after the answer's change failed (and that was said).
            if (before != answered.cend() && !failureShownSince(*before))
                problems.append(u"step %1: a question asked again: %2"_s.arg(step).arg(edit->event.title));
            if (bed.model->askNotify() && bed.model->askNotify()->id() == edit->id())
                problems.append(u"step %1: two questions at once about %2"_s.arg(step).arg(edit->event.title));
        });
        QObject::connect(bed.model.get(), &CalendarModel::askNotifyChanged, &window, [this] {
            const auto& move = bed.model->askNotify();
            if (move && bed.model->pendingEdit() && bed.model->pendingEdit()->id() == move->id())
                problems.append(u"step %1: two questions at once about %2"_s.arg(step).arg(move->event.title));
        });
    }
    ~Sequences()
    {
        delete view;
        if (bed.model)
            bed.model->setZoom(nullptr);
    }

    static QString questionKey(const QString& id, const QJsonObject& body)
    {
        return id + QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    CalendarModel& model() { return *bed.model; }
    int pick(int n) { return int(random.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    QString token(const QString& kind) { return kind + QString::number(++nextToken); }

    ConfirmationDialogs* dialogs() const { return view->findChild<ConfirmationDialogs*>(); }
    EventDetail* detail() const
    {
        auto* right = qobject_cast<RightPanel*>(view->rightPanel());
        auto* panel = right ? qobject_cast<DetailPanel*>(right->detailPanel()) : nullptr;
        return panel ? panel->eventDetail() : nullptr;
    }
    // A meeting block that can start an operation now.
    MeetingSection* meeting() const
    {
        EventDetail* d = detail();
        return d && d->isVisible() ? d->meetingSection() : nullptr;
    }
    // The event as the model shows it (shown or answered), by id.
    CalendarEvent event(const QString& id)
    {
        CalendarEvent probe;
        probe.id = id;
        return model().current(probe);
    }
    QString eventPathOf(const QString& id)
    {
        const QString calendarId = ModelTestBed::Primary;
        return ModelTestBed::eventsPath(calendarId) + u'/' + id.mid(calendarId.size() + 1);
    }

    // One thing the user (or the network) does.
    // A meeting's failure in the detail is said too.
    void noteMeetingFailure()
    {
        if (EventDetail* d = detail(); d && d->meetingSection()->failure())
            failuresShown.append(step);
    }

    void note(const QString& what)
    {
        QString selected;
        if (model().selected() && model().selected()->event())
            selected = model().selected()->event()->title;
        log.append(u"%1 [%2] %3"_s.arg(step).arg(selected, what));
    }

    void act()
    {
        noteMeetingFailure();
        ++step;
        const int what = pick(100);
        if (what < 10)
            select();
        else if (what < 24)
            typeNotes();
        else if (what < 32)
            typeTitle();
        else if (what < 38)
            typePlace();
        else if (what < 47)
            moveSelected();
        else if (what < 57) {
            const int ms = 100 * (1 + pick(12));
            note(u"clock +%1 ms"_s.arg(ms));
            bed.clock.advance(std::chrono::milliseconds(ms));
        }
        else if (what < 64)
            meetingOperation();
        else if (what < 66)
            ownURL();
        else if (what < 73)
            undo();
        else if (what < 84)
            answer();
        else if (what < 92)
            QTest::qWait(pick(25));
        else
            armServers();
        QCoreApplication::processEvents();
        noteMeetingFailure();
    }

    void select()
    {
        const QString id = focus >= 0 ? ids.at(focus) : ids.at(pick(int(ids.size())));
        note(u"select "_s + event(id).title);
        model().setSelected(Selected(event(id)));
    }

    // The detail, or, half the time when none is open, an event selected
    // first (the user clicks it, then acts).
    EventDetail* openDetail()
    {
        if (!detail() && chance(50))
            select();
        return detail();
    }

    // Text typed into a field of the detail (as an input method commits
    // it); the field is left or not.
    void type(QWidget* field, const QString& key, const QString& text, const QString& tokenText)
    {
        EventDetail* d = detail();
        if (!d || !field->isEnabled())
            return;
        note(u"type "_s + tokenText + u" into "_s + key);
        typed.append({tokenText, d->event().id, key, step});
        QTest::mouseClick(field == d->notesField() ? d->notesField()->viewport() : field, Qt::LeftButton, {},
                          QPoint(4, 4));
        if (auto* notes = qobject_cast<QPlainTextEdit*>(field)) {
            QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
        } else {
            QTest::keyClick(field, Qt::Key_End);
        }
        commitText(field, text);
    }
    void leaveMaybe()
    {
        EventDetail* d = detail();
        if (!d || !chance(60))
            return;
        // Into another field of the detail, or away from the detail.
        if (chance(50)) {
            note(u"click the place"_s);
            QTest::mouseClick(d->locationField(), Qt::LeftButton);
        } else {
            note(u"close the detail"_s);
            model().setSelected(std::nullopt);
        }
    }
    void typeNotes()
    {
        EventDetail* d = openDetail();
        if (!d)
            return;
        const QString t = token(u"n"_s);
        type(d->notesField(), u"description"_s, chance(60) ? u"\n"_s + t : u" "_s + t, t);
        leaveMaybe();
    }
    void typeTitle()
    {
        EventDetail* d = openDetail();
        if (!d)
            return;
        const QString t = token(u"t"_s);
        type(d->titleField(), u"summary"_s, t, t);
        if (detail() && chance(50)) {
            note(u"Return"_s);
            QTest::keyClick(detail()->titleField(), Qt::Key_Return);
        } else
            leaveMaybe();
    }
    void typePlace()
    {
        EventDetail* d = openDetail();
        if (!d)
            return;
        const QString t = token(u"l"_s);
        type(d->locationField(), u"location"_s, u" "_s + t, t);
        if (detail() && chance(50)) {
            note(u"Return"_s);
            QTest::keyClick(detail()->locationField(), Qt::Key_Return);
        } else
            leaveMaybe();
    }

    // Alt and an arrow, the way the window's keys move the selected event.
    void moveSelected()
    {
        if (!model().selected() || !model().selected()->event())
            return;
        note(u"Alt+arrow"_s);
        switch (pick(6)) {
        case 0:
        case 1:
            QTest::keyClick(&window, Qt::Key_Down, Qt::AltModifier);
            break;
        case 2:
        case 3:
            QTest::keyClick(&window, Qt::Key_Up, Qt::AltModifier);
            break;
        case 4:
            QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
            break;
        default:
            QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
            break;
        }
    }

    void meetingOperation()
    {
        openDetail();
        MeetingSection* m = meeting();
        if (!m || m->busy())
            return;
        const bool press = chance(30);
        note(m->addZoomButton()->isVisible() ? u"Zoom を足す"_s : u"再発行"_s);
        if (m->addZoomButton()->isVisible()) {
            if (press)
                doAccessibleAction(accessibleOf(m->addZoomButton()), pressAction());
            else
                QTest::mouseClick(m->addZoomButton(), Qt::LeftButton);
        } else if (m->menuButton()->isVisible()) {
            QAccessibleInterface* item = findAccessible(accessibleOf(m->menu()), u"Zoom の URL を再発行する"_s);
            if (item)
                doAccessibleAction(item, pressAction());
        }
    }

    void ownURL()
    {
        MeetingSection* m = meeting();
        if (!m || m->busy())
            return;
        if (m->otherURLButton()->isVisible())
            QTest::mouseClick(m->otherURLButton(), Qt::LeftButton);
        else
            m->enterURL();
        QLineEdit* field = m->urlField();
        note(u"own URL"_s);
        QTest::keyClicks(field, u"https://meet.example.com/u"_s + QString::number(++nextToken));
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The change notice's undo button, pressed up to three times in a row
    // (back past a meeting added after the edits undone).
    void undo()
    {
        const int times = 1 + pick(3);
        for (int i = 0; i < times && !model().undoStack().isEmpty(); ++i) {
            undone.append(step);
            note(u"undo "_s + model().undoStack().last().label);
            detach(model().undo());
            QCoreApplication::processEvents();
        }
    }

    void answer()
    {
        ConfirmationDialogs* d = dialogs();
        if (!d)
            return;
        const QStringList choices{u"知らせる"_s, u"知らせない"_s};
        if (ConfirmDialog* edit = d->editDialog()) {
            const auto& asked = model().pendingEdit();
            if (asked)
                answered.insert(questionKey(asked->id(), asked->body), step);
            const QString choice = chance(20) ? u"やめる（変えない）"_s : choices.at(pick(2));
            note(u"answer edit "_s + choice);
            if (QPushButton* button = edit->button(choice))
                button->click();
            return;
        }
        if (ConfirmDialog* move = d->moveDialog()) {
            const QString choice = chance(20) ? u"やめる（元に戻す）"_s : choices.at(pick(2));
            note(u"answer move "_s + choice);
            if (choice.startsWith(u"やめる"_s) && model().askNotify())
                declined[model().askNotify()->id()].append(step);
            if (QPushButton* button = move->button(choice))
                button->click();
        }
    }

    // The next requests answered late, or with a failure.
    void armServers()
    {
        const QString path = eventPathOf(focus >= 0 ? ids.at(focus) : ids.at(pick(int(ids.size()))));
        const std::chrono::milliseconds delay(pick(40));
        const int kind = pick(5);
        note(u"arm %1 %2 ms"_s.arg(kind).arg(delay.count()));
        switch (kind) {
        case 0:
        case 1:
            bed.google.script(path, {.delay = delay, .method = "PATCH"});
            break;
        case 2:
            ++failuresArmed;
            bed.google.script(path, {.status = 500, .method = "PATCH"});
            break;
        case 3:
            zoomServer.script(FakeZoom::MeetingsPath, {.delay = delay});
            break;
        default:
            ++failuresArmed;
            zoomServer.script(FakeZoom::MeetingsPath, {.status = 500});
            break;
        }
    }

    // Everything the user left open is finished: the detail closed (its
    // fields go out), every question answered, the pauses over, the
    // answers in.
    bool settle()
    {
        bed.google.clearScripts();
        zoomServer.clearScripts();
        model().setSelected(std::nullopt);
        for (int round = 0; round < 400; ++round) {
            if (ConfirmationDialogs* d = dialogs()) {
                if (ConfirmDialog* edit = d->editDialog()) {
                    if (const auto& asked = model().pendingEdit())
                        answered.insert(questionKey(asked->id(), asked->body), step);
                    edit->button(u"知らせない"_s)->click();
                } else if (ConfirmDialog* move = d->moveDialog()) {
                    move->button(u"知らせない"_s)->click();
                }
            }
            bed.clock.advance(std::chrono::seconds(1));
            QTest::qWait(20);
            if (!model().writesPending() && !model().loading() && !model().pendingEdit() && !model().askNotify()) {
                bed.settle();
                if (!model().writesPending())
                    return true;
            }
        }
        return false;
    }

    // What Google holds of the event, as the app reads it.
    std::optional<CalendarEvent> atGoogle(const QString& id)
    {
        const std::optional<QJsonObject> raw
            = bed.google.calendar().event(ModelTestBed::Primary, id.mid(ModelTestBed::Primary.size() + 1));
        if (!raw)
            return std::nullopt;
        CalendarInfo calendar;
        for (const CalendarInfo& c : model().calendars())
            if (c.id == ModelTestBed::Primary)
                calendar = c;
        return RawEvent::fromJson(JsonObject(*raw)).event(calendar);
    }

    bool failureShownSince(int since) const
    {
        return std::any_of(failuresShown.cbegin(), failuresShown.cend(), [&](int s) { return s >= since; });
    }
    bool undoneSince(int since) const
    {
        return std::any_of(undone.cbegin(), undone.cend(), [&](int s) { return s >= since; });
    }
    bool declinedSince(const QString& id, int since) const
    {
        const QList<int> steps = declined.value(id);
        return std::any_of(steps.cbegin(), steps.cend(), [&](int s) { return s >= since; });
    }

    static QString textOf(const CalendarEvent& e, const QString& key)
    {
        if (key == u"summary"_s)
            return e.title;
        if (key == u"location"_s)
            return e.location.value_or(QString());
        return e.rawNotes.value_or(QString());
    }

    // The checks, as problems found.
    QStringList check()
    {
        QStringList found = problems;
        const auto say = [&](const QString& text) { found.append(text); };

        for (const QString& id : ids) {
            const std::optional<CalendarEvent> google = atGoogle(id);
            if (!google) {
                say(id + u": not at Google"_s);
                continue;
            }
            // The week (where it shows the event) and the event as the model has it.
            for (const CalendarEvent& shown : model().weekEvents()) {
                if (shown.id != id)
                    continue;
                if (shown.title != google->title || shown.location != google->location
                    || shown.rawNotes != google->rawNotes || shown.start != google->start || shown.end != google->end
                    || shown.meetingURL != google->meetingURL)
                    say(google->title + u": the week shows another version than Google's"_s);
            }
            // The notes name the event's meeting only.
            static const QRegularExpression idLine(u"ミーティング ID：([0-9 ]+)"_s);
            QString meetingNumber;
            for (const FakeZoom::Meeting& made : zoomServer.meetings()) {
                if (google->meetingURL && QUrl(made.joinUrl) == *google->meetingURL)
                    meetingNumber = ZoomMeeting::spaced(made.id);
            }
            QRegularExpressionMatchIterator lines = idLine.globalMatch(google->rawNotes.value_or(QString()));
            QStringList named;
            while (lines.hasNext()) {
                const QString number = lines.next().captured(1).trimmed();
                named.append(number);
                if (number != meetingNumber)
                    say(google->title + u": the notes name meeting "_s + number + u", the event's link is "_s
                        + (google->meetingURL ? google->meetingURL->toString() : u"none"_s) + u"; place "_s
                        + google->location.value_or(QString()) + u"; notes "_s + google->rawNotes.value_or(QString()));
            }
            // And a meeting of the event's own is named in its notes: no
            // write (an undo of an earlier edit, say) took its lines away
            // while the place kept its link.
            if (!meetingNumber.isEmpty() && !named.contains(meetingNumber))
                say(google->title + u": the link is meeting "_s + meetingNumber + u", the notes do not name it: "_s
                    + google->rawNotes.value_or(QString()));
            // No text change went out twice, but where an undo put one back
            // or one that failed was sent again.
            QHash<QByteArray, int> bodies;
            for (const FakeRequest& r : bed.google.requests(eventPathOf(id), "PATCH")) {
                const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                if (body.contains(u"summary"_s) || body.contains(u"location"_s) || body.contains(u"description"_s))
                    ++bodies[r.body];
                if (body.isEmpty())
                    say(google->title + u": an empty change went out"_s);
            }
            int twice = 0;
            for (const int count : std::as_const(bodies))
                twice += count - 1;
            if (twice > undone.size() + failuresShown.size())
                say(google->title + u": "_s + QString::number(twice) + u" changes went out again"_s);
        }

        // What was typed is at Google, unless it failed (and was said), was
        // undone or declined.
        for (const Typed& t : std::as_const(typed)) {
            const std::optional<CalendarEvent> google = atGoogle(t.id);
            if (!google || textOf(*google, t.key).contains(t.token))
                continue;
            if (failureShownSince(t.step) || undoneSince(t.step) || declinedSince(t.id, t.step))
                continue;
            say(u"step %1: %2 typed into %3 of %4 is not at Google: %5"_s.arg(t.step)
                    .arg(t.token, t.key, google->title, textOf(*google, t.key)));
        }

        // Every failure that happened was said.
        if (failuresArmed > 0 && model().failedWrites() > 0 && failuresShown.isEmpty())
            say(u"writes failed and nothing was said"_s);

        // The detail shows what Google has.
        for (const QString& id : ids) {
            const std::optional<CalendarEvent> google = atGoogle(id);
            bool inWeek = false;
            for (const CalendarEvent& e : model().weekEvents())
                inWeek = inWeek || e.id == id;
            if (!google || !inWeek)
                continue;
            model().setSelected(Selected(event(id)));
            EventDetail* d = detail();
            if (!d) {
                say(google->title + u": no detail"_s);
                continue;
            }
            // Text that did not reach Google is shown again, said unsaved,
            // after its failure was said.
            const bool unsaved = d->unsavedShown() && !failuresShown.isEmpty();
            if (!unsaved && (d->titleField()->text() != EventEdits::baselineTitle(*google)
                || d->locationField()->text() != google->location.value_or(QString())
                || d->notesField()->toPlainText() != google->editableNotes()))
                say(google->title + u": the detail shows another version than Google's (title "_s
                    + d->titleField()->text() + u", place "_s + d->locationField()->text() + u", notes "_s
                    + d->notesField()->toPlainText() + u"; the model has "_s + event(id).rawNotes.value_or(QString())
                    + (d->unsavedShown() ? u"; said unsaved"_s : QString()) + u")"_s);
            if (google->meetingURL && !d->meetingSection()->inviteBox()->text().contains(google->meetingURL->toString()))
                say(google->title + u": the invitation names another link"_s);
            model().setSelected(std::nullopt);
        }
        return found;
    }
};

QList<quint32> seeds()
{
    const QByteArray given = qgetenv("TESSALY_WRITE_SEEDS");
    if (given.isEmpty())
        return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QList<quint32> out;
    for (const QByteArray& part : given.split(' '))
        if (!part.isEmpty())
            out.append(part.toUInt());
    return out;
}

int steps()
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("TESSALY_WRITE_STEPS", &ok);
    return ok && given > 0 ? given : 40;
}

} // namespace

class WriteSequencesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyEventEndsAsGoogleHasIt_data();
    void everyEventEndsAsGoogleHasIt();
};

void WriteSequencesTest::everyEventEndsAsGoogleHasIt_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : seeds())
        QTest::addRow("seed %u", seed) << seed;
}

void WriteSequencesTest::everyEventEndsAsGoogleHasIt()
{
    QFETCH(quint32, seed);
    Sequences s(seed);
    for (int i = 0; i < steps(); ++i)
        s.act();
    const bool settled = s.settle();
    QStringList found = s.check();
    if (!settled)
        found.prepend(u"the writes did not settle"_s);
    if (!found.isEmpty()) {
        for (const QString& problem : std::as_const(found))
            qWarning("seed %u (TESSALY_WRITE_SEEDS=%u): %s", seed, seed, qPrintable(QString(problem).replace(u'\n', u'|')));
        if (qEnvironmentVariableIsSet("TESSALY_WRITE_LOG")) {
            for (const QString& line : std::as_const(s.log))
                qWarning("%s", qPrintable(line));
            for (const FakeRequest& r : s.bed.google.requests())
                if (r.method != "GET")
                    qWarning("%s %s %s", r.method.constData(), qPrintable(r.path), r.body.constData());
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(u"seed "_s + QString::number(seed) + u": "_s + found.value(0)));
}

TESSALY_TEST_MAIN(WriteSequencesTest)
#include "WriteSequencesTest.moc"
