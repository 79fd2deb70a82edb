#pragma once

#include "week/ReminderPicker.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace tessaly {

class CalendarModel;
class ConsentGate;
class MorvikFeedback;
class MorvikFeedbackSettings;
class MorvikUpdateSettings;
class MorvikUpdater;
class SegmentedPicker;
class SwitchToggle;
class TimeField;
class WrapLabel;

// The settings window's content, 560 × 720 (shorter, down to 320, on a
// screen that has not the room): one scrolling page of cards
// for the first day of the week, event reminders and the morning due
// digest, the meeting-invitation template, the updates (when an updater is
// given), the feedback tools (when a feedback client is given) and the
// withdrawal of consent, then the tool
// family's footer. Every control writes at once (no save
// button): the week start through CalendarModel::setWeekStart(), the rest
// into the settings under the keys below, which the notifier, the reminder
// picker and the invitation read. A key that is missing or of another type
// reads as its default.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // Settings keys and their defaults.
    // The two the reminder picker also reads.
    static constexpr auto NotifyEventsKey = ReminderPicker::EventsOnKey;  // true
    static constexpr auto NotifyMinutesKey = ReminderPicker::UsualKey;    // ReminderPicker::usualDefault
    static constexpr auto NotifyDuesKey = "notifyDues";              // true
    static constexpr auto NotifyDueHourKey = "notifyDueHour";        // 9
    static constexpr auto NotifyDueMinuteKey = "notifyDueMinute";    // 0
    static constexpr auto NotifyDueDayBeforeKey = "notifyDueDayBefore"; // false

    explicit SettingsView(CalendarModel& model, MorvikFeedback* feedback = nullptr, MorvikUpdater* updater = nullptr,
                          QWidget* parent = nullptr);
    ~SettingsView() override;

    // The lead times the reminder picker offers, in minutes.
    static QList<int> minuteChoices();
    static QString notificationNote();

    // Asks whether to withdraw consent; on "取り消して終了" removes the
    // consent record (only that) and ends the application.
    void confirmRevoke();
    // How the application is ended (QCoreApplication::quit() unless set).
    void setTerminate(std::function<void()> terminate);
    // The consent the page follows. Until the gate is accepted the consent
    // card says that there is no consent yet and offers no withdrawal, and
    // the updates and feedback sections are disabled (their services start
    // with the consent). Without a gate the page is the one of a consented
    // user.
    void setConsent(ConsentGate* gate);

    // The controls, for tests.
    SegmentedPicker* weekStartPicker() const { return m_weekStart; }
    SwitchToggle* notifyEventsSwitch() const { return m_notifyEvents; }
    QComboBox* minutesPicker() const { return m_minutes; }
    QWidget* minutesCard() const { return m_minutesCard; }
    SwitchToggle* notifyDuesSwitch() const { return m_notifyDues; }
    TimeField* dueTimePicker() const { return m_dueTime; }
    QWidget* dueTimeCard() const { return m_dueTimeCard; }
    // Says, under the time's detail, that a typed time was not taken.
    WrapLabel* dueTimeRefusal() const { return m_dueTimeRefusal; }
    SwitchToggle* dayBeforeSwitch() const { return m_dayBefore; }
    QWidget* dayBeforeCard() const { return m_dayBeforeCard; }
    QPlainTextEdit* templateEditor() const { return m_template; }
    QPushButton* resetTemplateButton() const { return m_resetTemplate; }
    QPushButton* revokeButton() const { return m_revoke; }
    QString consentText() const;
    // Null without a feedback client.
    MorvikFeedbackSettings* feedbackSection() const { return m_feedback; }
    // Null without an updater.
    MorvikUpdateSettings* updateSection() const { return m_update; }

    static constexpr int pageWidth = 560;
    static constexpr int pageHeight = 720;
    static constexpr int minimumPageHeight = 320;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void load(const QString& key);
    void followConsent();

    CalendarModel& m_model;
    std::function<void()> m_terminate;
    QScrollArea* m_scroll = nullptr;
    SegmentedPicker* m_weekStart;
    SwitchToggle* m_notifyEvents;
    QComboBox* m_minutes;
    QWidget* m_minutesCard;
    SwitchToggle* m_notifyDues;
    TimeField* m_dueTime;
    QWidget* m_dueTimeCard;
    WrapLabel* m_dueTimeRefusal;
    SwitchToggle* m_dayBefore;
    QWidget* m_dayBeforeCard;
    QPlainTextEdit* m_template;
    QPushButton* m_resetTemplate;
    QPushButton* m_revoke;
    WrapLabel* m_consentText;
    QPointer<ConsentGate> m_consent;
    MorvikFeedbackSettings* m_feedback = nullptr;
    MorvikUpdateSettings* m_update = nullptr;
};

} // namespace tessaly
