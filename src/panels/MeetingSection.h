#pragma once

#include "google/CalendarEvent.h"
#include "week/EventActions.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tessaly {

class BusyIndicator;
class InviteMessageBox;
class CalendarModel;
class MeetingService;
class WrapLabel;

// The meeting block of the inline event editor. With a meeting URL: the
// join button, a menu (a new Zoom address, another URL), the URL itself
// and the invitation for the guests. Without one, for a writable event:
// "Zoom を足す" and "別の URL を入れる…".
// Below, while the user types another URL, its field with "入れる" and
// "やめる".
//
// Meeting operations run one at a time: while one runs (busy()), every
// button that starts one is disabled, so a double click cannot make two
// meetings. Their failure, or that of a join that could not open the
// meeting, is kept in failure() until the next operation starts; the editor
// shows it. An operation keeps running when the block goes, and its failure
// then goes to the calendar model's problem (the window's banner).
// Just before one starts, operationStarting() lets the editor send what the
// user typed into its fields, which the operation then waits for and goes
// on from (CalendarModel::addZoom()).
class MeetingSection : public QWidget {
    Q_OBJECT
public:
    MeetingSection(CalendarModel& model, const CalendarEvent& event, bool canWrite, EventActions actions,
                   QWidget* parent = nullptr);

    // A newer version of the event, or a change of the right to write.
    void setEvent(const CalendarEvent& event, bool canWrite);

    // A meeting operation of the event runs, started here or in a block of
    // the event shown before.
    bool busy() const;
    const std::optional<QString>& failure() const { return m_failure; }
    // What "詳細をコピー" copies for that failure; empty when it has none.
    const std::optional<QString>& failureDetail() const { return m_failureDetail; }
    bool enteringURL() const { return m_enteringURL; }

    // Takes the typed URL without blanks around it: nothing unless it then
    // begins with "http" (exactly); otherwise closes the field and puts the
    // URL in place of the event's meeting link.
    void setOtherURL();
    // Opens the field for another URL and puts the focus in it.
    void enterURL();
    // Follows one meeting operation, already started, with the busy and
    // failure state.
    void run(QCoro::Task<> operation);

    // Whether Zoom meetings can be made: only with a meetings model.
    static bool zoomOffered(const MeetingService* zoom);

    // Parts, for the editor's focus handling and for tests.
    QString heading() const;
    QPushButton* joinButton() const { return m_join; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    QPushButton* addZoomButton() const { return m_addZoom; }
    QPushButton* otherURLButton() const { return m_otherURL; }
    QLineEdit* urlField() const { return m_field; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString shownURL() const;
    // The invitation box; on screen only with a meeting URL.
    InviteMessageBox* inviteBox() const { return m_invite; }

Q_SIGNALS:
    void failureChanged();
    void busyChanged();
    // A meeting operation is about to start.
    void operationStarting();

private:
    // Starts a meeting operation, unless one runs: operationStarting(),
    // then `operation` (called then, so that it reads the event as it is
    // after that), followed by run().
    void start(const std::function<QCoro::Task<>()>& operation);
    QCoro::Task<> follow(QCoro::Task<> operation);
    void setEnteringURL(bool entering);
    void showFailure(const QString& message);
    void refresh();

    QPointer<CalendarModel> m_model;
    CalendarEvent m_event;
    bool m_canWrite;
    EventActions m_actions;
    int m_running = 0;
    bool m_shownBusy = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_failureDetail;
    bool m_enteringURL = false;

    WrapLabel* m_heading;
    QWidget* m_joinRow;
    QPushButton* m_join;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QAction* m_reissue;
    BusyIndicator* m_joinSpinner;
    QLabel* m_url;
    QWidget* m_addRow;
    QPushButton* m_addZoom;
    QPushButton* m_otherURL;
    BusyIndicator* m_addSpinner;
    QWidget* m_fieldRow;
    QLineEdit* m_field;
    QPushButton* m_accept;
    QPushButton* m_cancel;
    InviteMessageBox* m_invite;
    QWidget* m_inviteBox = nullptr;
};

} // namespace tessaly
