#pragma once

#include "design/Dormancy.h"
#include "issues/views/DueChip.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tessaly {

class Clock;
class DuesList;
class GitHubModel;
class SectionLabel;
class WaitingForCode;

// The due items of the right-hand panel under the heading "締め切り", by
// the GitHub sign-in phase: a note that GitHub is not set up, an invitation
// to connect, the device-code panel, or (ready) the due list with
// "期日を付ける" in the heading row, which opens the due-date editor to pick
// an issue first. Follows the store's phase; keeps no state of its own.
class DeadlinesSection : public QWidget {
    Q_OBJECT
public:
    // `github` and `clock` (today for the list) must outlive the section.
    DeadlinesSection(GitHubModel& github, std::optional<QString> selectedID, DueChip::OnSelect onSelect,
                     const Clock& clock, QWidget* parent = nullptr);

    void setSelectedID(std::optional<QString> selectedID);
    // Groups the due items again by today's day (at the day change).
    void regroup();
    // Kept hidden by its window: the sign-in phase and the due items are
    // only noted while dormant, and waking (before it is shown again)
    // follows what changed once. The selection is followed throughout.
    void setDormant(bool dormant);

    static QString headingText();
    static QString notConfiguredText();
    static QString signedOutText();

    // As shown; null when the phase does not show it.
    SectionLabel* heading() const { return m_heading; }
    QPushButton* addDueButton() const;
    QPushButton* connectButton() const { return m_connect; }
    WaitingForCode* waitingForCode() const { return m_waiting; }
    DuesList* duesList() const { return m_list; }
    // The note of the not-configured and signed-out phases.
    QString noteText() const;

private:
    void follow();

    GitHubModel& m_github;
    std::optional<QString> m_selectedID;
    DueChip::OnSelect m_onSelect;
    const Clock& m_clock;
    SectionLabel* m_heading;
    QPushButton* m_addDue;
    QVBoxLayout* m_contentBox;
    QPointer<QWidget> m_content;
    QString m_note;
    QPushButton* m_connect = nullptr;
    WaitingForCode* m_waiting = nullptr;
    DuesList* m_list = nullptr;
    Dormancy m_dormancy;
};

} // namespace tessaly
