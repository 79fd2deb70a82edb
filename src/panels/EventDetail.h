#pragma once

#include "core/Cancel.h"
#include "google/CalendarEvent.h"
#include "panels/EventEdits.h"
#include "week/EventActions.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tessaly {

class CalendarModel;
class ColourBar;
class DetailCopyButton;
class DetailLine;
class GuestList;
class MeetingSection;
class NotesBox;
class ReminderPicker;
class TitleField;
class WhenPicker;
class WrapLabel;

// The selected event, edited in place: every change goes to Google on its
// own, without a save button, when the user leaves a field, presses Return,
// picks a value, or 0.8 seconds after the last change of the time. What is
// sent is EventEdits' pure rule applied to the event and the editor's
// copies (EventCopies); title, place and time go through
// CalendarModel::applyEdit() (which may ask about telling the guests),
// reminders and notes through CalendarModel::sendEdit() without notifying.
// Nothing is sent for a calendar the user may not write to.
//
// A field's edit is committed when it loses the focus to another part of
// the window, not when the window is deactivated or a popup (a menu, a
// picker) opens, and when a meeting operation of the meeting block starts
// (which then goes on from it; a time change waiting for its pause goes out
// then too), and when the application quits (CalendarModel::
// commitsRequested()). The title, the place and the notes are committed
// once more when the editor goes; a pending time change still goes out
// after that.
// A text edit that fails to go out is not lost: the detail panel hands it
// to the next editor of the event, which shows it with a red word that it
// was not saved.
//
// A text field counts as typed into only while its text differs from the
// text it was last given, compared exactly as the field shows it (white
// space and line breaks included). What is sent is that text with the text
// it was given (the base): the model puts the change on top of what Google
// has when its turn comes, so that a meeting written meanwhile stays.
//
// The detail panel builds one editor per event id. A newer version of the
// same event (after any write of the app's own: an edit, a meeting added,
// re-issued or replaced, an undo, a move; or a reload) moves the baseline
// of the comparisons; a field that holds no unsent change takes the new
// value at once, also while it has the focus, and so does a field whose
// change the newer version holds already (it was sent), so the next edit
// goes on from what Google has and nothing is sent again. An edit the user
// declined to send (at the question about the guests) is dropped from the
// fields. Notes that are plain text are shown exactly as Google holds them
// (CalendarEvent::editableNotes()).
//
// An event gone from Google (CalendarModel::isGone()) is shown read-only
// with a red word that it is gone: nothing is sent, and what the user typed
// stays in the fields to select and copy. When a load finds it gone while
// the fields hold such an edit, the editor keeps it selected
// (CalendarModel::holdGone()); otherwise the selection goes.
class EventDetail : public QWidget {
    Q_OBJECT
public:
    // `model` should outlive the editor; when it goes first, nothing more is sent.
    EventDetail(CalendarModel& model, const CalendarEvent& event, EventActions actions = {},
                QWidget* parent = nullptr);
    ~EventDetail() override;

    const CalendarEvent& event() const { return m_event; }
    // A newer version of the same event (same id).
    void setEvent(const CalendarEvent& event);
    const EventCopies& copies() const { return m_copies; }
    // The user may write to the event's calendar and the event is not gone.
    bool canWrite() const;
    // The event is gone from Google.
    bool isGone() const;
    // The fields hold something of the user's own that Google does not
    // have: a change not sent yet, or one that failed.
    bool holdsOwnEdits() const;
    bool goneShown() const;
    static QString goneText();
    WrapLabel* goneLabel() const { return m_gone; }
    // A time change waits for its pause.
    bool timePending() const { return m_timeTask.has_value(); }

    void commitTitle();
    void commitLocation();
    void commitReminder();
    void commitNotes();
    // Restarts the pause after which the time is sent.
    void scheduleTime();
    // Drops the changes of the fields a declined request body holds
    // ("summary", "location", "description", "start" and "end"): those
    // fields show the event as it is. What the user changed elsewhere, not
    // asked about, stays.
    void discardChanges(const QJsonObject& declined);

    // Parts, for tests and the panel's focus order.
    TitleField* titleField() const { return m_title; }
    QAbstractButton* allDaySwitch() const { return m_allDay; }
    WhenPicker* whenPicker() const { return m_when; }
    ReminderPicker* reminderPicker() const { return m_reminders; }
    QLineEdit* locationField() const { return m_location; }
    QPlainTextEdit* notesField() const { return m_notes; }
    MeetingSection* meetingSection() const { return m_meeting; }
    GuestList* guestList() const { return m_guests; }
    QPushButton* deleteButton() const { return m_delete; }
    QString calendarLine() const;
    QString roomsLine() const;
    bool hintShown() const;
    QString failureShown() const;
    // "詳細をコピー" under a meeting failure that has a detail to copy.
    DetailCopyButton* copyDetailButton() const { return m_copyDetail; }

    // Text edits of this event that Google did not take, after this editor
    // or an earlier one of the same event sent them: `fields` holds the
    // request body's "summary", "location" and "description", `bases` what
    // those fields showed when the user typed. Restoring puts each change
    // back on top of the event as it is now (to be sent again when
    // committed) and says that it was not saved; a change that a later
    // write took to Google already is left out. markUnsaved() only says so,
    // the fields still holding what was typed; it goes again once they hold
    // nothing Google does not have.
    void restoreUnsaved(const QJsonObject& fields, const QJsonObject& bases = {});
    // The event's text for the field of the request body's `key`, as the
    // field shows it.
    static QString textOf(const CalendarEvent& event, const QString& key);
    // `failed`: the body that failed; only its fields may be sent again.
    void markUnsaved(const QJsonObject& failed);
    bool unsavedShown() const;
    static QString unsavedText();

    static QString hintText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A text field.
    enum class Text { Title, Location, Notes };
    // The request body's key of each text field.
    static constexpr std::pair<const char16_t*, Text> textKeys[] = {
        {u"summary", Text::Title}, {u"location", Text::Location}, {u"description", Text::Notes}};
    static QString keyOf(Text text);
    QString& copy(Text text);
    // The text the field was last given, as it shows it.
    QString& given(Text text);
    // What the field shows now.
    QString shown(Text text) const;
    // Whether the user typed into the field: it shows other than it was given.
    bool typed(Text text) const;
    // The text last sent from a field, until the field takes a version of
    // the event that holds it or the send is said to have failed: committed
    // again (the field losing the focus as the panel closes, then the editor
    // going), the same change is not sent twice.
    std::optional<QString>& sent(Text text);
    // The event's text for the field.
    static QString valueOf(const CalendarEvent& event, Text text);
    QString baseline(Text text) const;
    // Puts `value` into the field (the cursor kept where it was while the
    // field has the focus) and takes what the field shows as given.
    void showText(Text text, const QString& value);
    void commit(Text text);
    void send(const EventEdits::Edit& edit, const QJsonObject& base = {});
    QCoro::Task<> sendTimeLater(CancelFlag flag);
    // A time change waiting for its pause goes out now.
    void sendTimeNow();

    void setAllDay(bool allDay);
    void showTime();
    void refreshFacts();
    void refreshFailure();
    // Scrolls the panel to a new meeting failure and tells the screen reader.
    void revealFailure();
    void refreshGone();
    void recolour();

    QPointer<CalendarModel> m_model;
    CalendarEvent m_event;
    EventCopies m_copies;
    bool m_ready = false;
    std::optional<CancelFlag> m_timeTask;
    std::optional<QString> m_sentTitle;
    std::optional<QString> m_sentLocation;
    std::optional<QString> m_sentNotes;
    QString m_givenTitle;
    QString m_givenLocation;
    QString m_givenNotes;

    ColourBar* m_colourBar;
    TitleField* m_title;
    QWidget* m_facts;
    QAbstractButton* m_allDay;
    WhenPicker* m_when;
    DetailLine* m_calendar;
    DetailLine* m_rooms;
    ReminderPicker* m_reminders;
    QLineEdit* m_location;
    MeetingSection* m_meeting;
    NotesBox* m_notesBox;
    QPlainTextEdit* m_notes;
    WrapLabel* m_unsaved;
    WrapLabel* m_gone;
    WrapLabel* m_hint;
    WrapLabel* m_failure;
    DetailCopyButton* m_copyDetail;
    GuestList* m_guests;
    QWidget* m_bottom;
    QPushButton* m_delete;
};

} // namespace tessaly
