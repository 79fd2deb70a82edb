#pragma once

#include "google/EventDraft.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace tessaly {

class BusyIndicator;
class CalendarModel;
class Clock;
class DetailCopyButton;
class IconButton;
class LineLabel;
class MeetingRow;
class ReminderPicker;
class SwitchToggle;
class WhenPicker;
class WrapLabel;

// The form in which a new event is filled in, or an existing one changed as
// a whole, and then saved explicitly. It edits a working copy of the model's
// draft, taken when it is built: nothing reaches the model until the save
// button, Ctrl+Return or Return in the title hands the copy to
// CalendarModel::save(). Cancelling (the × button, Esc, "やめる") empties the
// model's draft; nothing is saved and nothing is asked. Ctrl+Return and Esc
// work wherever the focus is in the window while the editor is shown (a
// field that claims Esc for itself, such as the search field, keeps it).
//
// New event (the draft has no original): "新しい予定", a calendar picker, the
// button "作る". Existing event: "予定を直す", no calendar picker (its calendar
// is not changed here), a warning when it has guests, the button "保存".
//
// While a save runs the save button is disabled and a spinner shows; a
// second save (Return in the title, Ctrl+Return) does nothing meanwhile. A
// successful save closes the editor through the model's draft; a failed one
// shows the error's message in red, scrolled into view, and keeps everything
// typed; a save that ends without closing the editor (no Google sign-in)
// returns to editing.
//
// When the model's draft is replaced by another editing pass (another id),
// that draft becomes the working copy.
//
// When the event being changed is gone from Google (CalendarModel::isGone()),
// the editor says so, keeps what was typed (to copy) and saves nothing.
class EventEditor : public QWidget {
    Q_OBJECT
public:
    // The month pickers take today's date from the model's clock.
    explicit EventEditor(CalendarModel& model, QWidget* parent = nullptr);
    ~EventEditor() override;

    // The working copy as edited so far.
    const EventDraft& draft() const { return m_draft; }
    bool isSaving() const { return m_saving; }
    // The message of the last failed save, until the next save starts.
    const std::optional<QString>& failure() const { return m_failure; }
    // What "詳細をコピー" copies for that failure; empty when it has none.
    const std::optional<QString>& failureDetail() const { return m_failureDetail; }

    // Hands the working copy to the model's save; nothing while a save runs.
    void save();
    // Ends the editing pass without saving: empties the model's draft.
    void cancel();

    // The parts, for the owner's focus order and for tests. Rows that do not
    // apply are hidden, not removed.
    QString headerText() const;
    IconButton* closeButton() const { return m_close; }
    QLineEdit* titleField() const { return m_title; }
    SwitchToggle* allDaySwitch() const { return m_allDay; }
    WhenPicker* whenPicker() const { return m_when; }
    ReminderPicker* reminderPicker() const { return m_reminder; }
    QWidget* calendarRow() const { return m_calendarRow; }
    QComboBox* calendarPicker() const { return m_calendar; }
    MeetingRow* meetingRow() const { return m_meeting; }
    QLineEdit* locationField() const { return m_location; }
    QPlainTextEdit* notesField() const { return m_notes; }
    WrapLabel* guestWarning() const { return m_guests; }
    WrapLabel* failureLabel() const { return m_failureLabel; }
    WrapLabel* goneLabel() const { return m_goneLabel; }
    // The event being changed is gone from Google: nothing can be saved.
    bool eventGone() const;
    DetailCopyButton* copyDetailButton() const { return m_copyDetail; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    BusyIndicator* progress() const { return m_progress; }

    static QString guestWarningText();
    static QString goneText();

Q_SIGNALS:
    void savingChanged();
    void failureChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildForm(const Clock& clock);
    QWidget* labelled(const QString& label, QWidget* content);
    void connectFields();
    // Writes the working copy back to the model's draft (the week's preview).
    void publishDraft();
    // Puts the working copy into the controls.
    void load();
    void fillCalendars();
    // Shows and hides the rows that depend on the draft.
    void refreshRows();
    bool offersMeeting() const;
    void draftReplaced();
    void setSaving(bool saving);
    void setFailure(std::optional<QString> failure, std::optional<QString> detail = std::nullopt);
    void revealFailure();
    QCoro::Task<> runSave(EventDraft draft);

    CalendarModel& m_model;
    EventDraft m_draft;
    bool m_saving = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_failureDetail;
    bool m_focusedOnce = false;
    bool m_loading = false;

    QScrollArea* m_scroll = nullptr;
    LineLabel* m_header = nullptr;
    IconButton* m_close = nullptr;
    QLineEdit* m_title = nullptr;
    SwitchToggle* m_allDay = nullptr;
    WhenPicker* m_when = nullptr;
    ReminderPicker* m_reminder = nullptr;
    QWidget* m_calendarRow = nullptr;
    QComboBox* m_calendar = nullptr;
    MeetingRow* m_meeting = nullptr;
    QLineEdit* m_location = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    WrapLabel* m_guests = nullptr;
    WrapLabel* m_goneLabel = nullptr;
    WrapLabel* m_failureLabel = nullptr;
    DetailCopyButton* m_copyDetail = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    BusyIndicator* m_progress = nullptr;
};

} // namespace tessaly
