#pragma once

#include "github/GitHubIssue.h"
#include "model/Selected.h"
#include "week/EventActions.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace tessaly {

class CalendarModel;
class EventDetail;
class GitHubModel;
class IssueDetail;
class MilestoneDetail;
class IconButton;
class WrapLabel;

// What the right panel shows while something is selected: a heading row with
// a close button (Escape does the same) over a scroll area holding the
// detail of the selection, CalendarModel::selected(). An event gets the
// inline event editor (EventDetail), built afresh for every event id and
// given each newer version of the same event. Closing sets the selection to
// none.
//
// An issue gets the issue detail (IssueDetail), a milestone the milestone
// detail (MilestoneDetail), each built afresh for every id. An issue opened
// from the milestone detail is shown in its place, with a back button
// (Ctrl+[ does the same) and the heading "イシュー"; the back button, the
// issue view's end after a close, or another selection brings the
// milestone back.
//
// A text edit of an event (title, place, notes) that Google did not take is
// kept here when no editor of that event is open (it was sent as the
// editor closed): the next editor of the event gets it back, with a word
// that it was not saved. Kept edits belong to the signed-in account. Such
// an edit of an event that turns out to be gone from Google has no editor
// to come back to: it goes to the clipboard, and the problem says so.
class DetailPanel : public QWidget {
    Q_OBJECT
public:
    // Both models must outlive the panel.
    DetailPanel(CalendarModel& model, GitHubModel& github, QWidget* parent = nullptr);
    // With what the event views do beyond the model (the meeting hand-off),
    // from the first event shown on.
    DetailPanel(CalendarModel& model, GitHubModel& github, EventActions actions, QWidget* parent = nullptr);
    ~DetailPanel() override;

    // What the event views do beyond the model (the meeting hand-off); used
    // by the editors built from now on.
    void setEventActions(EventActions actions);

    // "予定", "締め切り" (an issue with a due day), "イシュー", "マイルストーン".
    static QString headingFor(const Selected& selected);
    static QString backHelp();

    QString heading() const;
    // The editor while an event is shown, else null.
    EventDetail* eventDetail() const;
    IssueDetail* issueDetail() const;
    MilestoneDetail* milestoneDetail() const;
    // The issue opened from the milestone shown, if any.
    const std::optional<GitHubIssue>& openedIssue() const { return m_openedIssue; }
    // Back from an opened issue to its milestone.
    void back();
    IconButton* backButton() const { return m_back; }
    // The detail view shown, if any.
    QWidget* content() const { return m_content; }
    IconButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void showSelection();
    void keepUnsaved(const CalendarEvent& event, const QJsonObject& body);
    // Kept text of a gone event, when no editor of it is open, to the clipboard.
    void handOverGone(const QString& id);
    void showContent(QWidget* content);
    void showDeadline(const Deadline& deadline);
    void showHeading(const Selected& selected);
    void open(const QString& milestoneId, const GitHubIssue& issue);
    void close();

    CalendarModel& m_model;
    GitHubModel& m_github;
    EventActions m_actions;
    // The id and kind of the selection shown.
    std::optional<QString> m_shownId;
    std::optional<Selected::Kind> m_shownKind;

    // An issue opened from the milestone shown.
    std::optional<GitHubIssue> m_openedIssue;

    IconButton* m_back;
    WrapLabel* m_heading;
    QHBoxLayout* m_headingRow = nullptr;
    IconButton* m_close;
    QScrollArea* m_scroll;
    QPointer<QWidget> m_content;
    // Failed text edits by event id: "summary", "location", "description".
    QHash<QString, QJsonObject> m_unsaved;
    // What those fields showed when the user typed into them, by event id.
    QHash<QString, QJsonObject> m_unsavedBases;
};

} // namespace tessaly
