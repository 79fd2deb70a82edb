#pragma once

#include "github/DueEditing.h"
#include "issues/DueSearch.h"
#include "issues/views/GitHubSheet.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QShortcut;
class QStackedWidget;

namespace tessaly {

class Clock;
class DueCandidateList;
class GitHubModel;
class WrapLabel;

// The sheet in which the user gives an open issue a due day, changes it or
// removes it (600 × 560). Without an issue in its request it starts on the
// search pane, which lists the open issues matching the typed text (at most
// 200, newest first); choosing one, or opening with an issue, shows the date
// pane: the issue, a month calendar (the week's month picker, handed in by
// whoever shows the sheet), and "期日を付ける" (Return),
// "期日を外す" (only when the issue has a day) and "ほかのイシューを選ぶ".
// "閉じる" and Escape close the sheet from either pane.
//
// A save goes through GitHubModel::setDue; the sheet closes when it
// succeeds, and shows GitHub's failure in red otherwise, keeping the pane
// as it was. Closing the sheet while a save runs does not stop the save.
//
// The sheet works on its own copy of the request: choosing an issue or going
// back to the search changes only that copy. Whoever shows it decides what
// closing means (the root view deletes it and withdraws the request).
class DueEditor : public GitHubSheet {
    Q_OBJECT
public:
    // The date pane's month calendar: its widget, and how to mark a day as
    // the one picked (showing that day's month).
    struct DayPicker {
        QWidget* widget = nullptr;
        std::function<void(const QDateTime&)> show;
    };
    // Makes the calendar showing `day`, today by `clock`; it calls `picked`
    // with the start of each day the user picks.
    using DayPickerFactory = std::function<DayPicker(const QDateTime& day, const Clock& clock,
                                                     std::function<void(const QDateTime&)> picked)>;

    DueEditor(GitHubModel& github, DueEditing editing, const DayPickerFactory& dayPicker,
              QWidget* parent = nullptr);

    const DueEditing& editing() const { return m_editing; }
    bool searching() const { return !m_editing.issue; }
    QString title() const;

    QString query() const;
    void setQuery(const QString& query);
    // The issues the search pane offers, in display order (all of them, not
    // only the rows shown).
    QList<GitHubIssue> candidates() const;
    // The rows shown.
    const QList<GitHubIssue>& shownCandidates() const;
    // What the list says in place of rows; empty while it has rows.
    QString emptyText() const;

    // The day shown and picked in the date pane: the start of a local day.
    QDateTime day() const { return m_day; }
    void setDay(const QDateTime& day);

    // Picks `issue` (the date pane); its due day, when it reads as a day,
    // becomes the day shown.
    void choose(const GitHubIssue& issue);
    // Back to the search pane; the query and the day stay.
    void chooseAnother();
    // Writes `day` as the issue's due day, or removes it when none.
    void save(const GitHubIssue& issue, std::optional<QDateTime> day);

    // The controls, for the window's tests and screenshots.
    QLineEdit* searchField() const { return m_search; }
    DueCandidateList* candidateList() const { return m_list; }
    QWidget* calendar() const { return m_calendar.widget; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* anotherButton() const { return m_another; }
    WrapLabel* issueTitleLabel() const { return m_issueTitle; }
    WrapLabel* issuePlaceLabel() const { return m_issuePlace; }

    QAbstractButton* closingButton() const override;

protected:
    void refreshButtons() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSearchPane();
    QWidget* makeDatePane(const DayPickerFactory& dayPicker);
    void refreshIssues();
    void refreshCandidates();
    void refreshPane();
    void returnPressed();

    DueEditing m_editing;
    DueSearch m_searchIndex;
    QDateTime m_day;

    WrapLabel* m_heading = nullptr;
    QPushButton* m_close = nullptr;
    QStackedWidget* m_panes = nullptr;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    DueCandidateList* m_list = nullptr;
    WrapLabel* m_issueTitle = nullptr;
    WrapLabel* m_issuePlace = nullptr;
    DayPicker m_calendar;
    QPushButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_another = nullptr;
    QShortcut* m_returnKey = nullptr;
    QShortcut* m_enterKey = nullptr;
};

} // namespace tessaly
