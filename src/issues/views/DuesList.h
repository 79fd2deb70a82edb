#pragma once

#include "design/Dormancy.h"
#include "issues/views/DueChip.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tessaly {

class Clock;
class DueChipBlock;
class GitHubModel;
class WrapLabel;

// The user's due items (GitHubModel::dues()) as one-line due chips in up to
// four sections: "期日を過ぎた" (red), "今日" (chips without their day),
// "この先7日" and "その先" (its first five items, then how many more).
// Compact leaves out "その先" and says less when empty. Rebuilt, with today
// read afresh, whenever the store publishes its issues or milestones, and
// on regroup() when the day changes.
//
// A section's chips stand in blocks of a few; only the blocks in or near
// the part of the list on screen (as far again above and below it) are
// shown, the others keep their room hidden until a scroll or a new layout
// brings them near. A block makes its chips the first time it comes near,
// so a list of thousands holds widgets only for the parts the user has
// seen. Thousands of chips shown at once would each take their part of
// every show of the list and of the frame after it.
class DuesList : public QWidget {
    Q_OBJECT
public:
    // `github` and `clock` must outlive the list.
    DuesList(GitHubModel& github, bool compact, std::optional<QString> selectedID, DueChip::OnSelect onSelect,
             const Clock& clock, QWidget* parent = nullptr);

    bool compact() const { return m_compact; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QString> selectedID);
    // Groups the items again by today's day (at the day change).
    void regroup();
    // Kept hidden by its window: the store's changes and regroup() are only
    // noted while dormant, and waking (before it is shown again) rebuilds
    // the list once if any came.
    void setDormant(bool dormant);

    // As listed: the section headings ("今日（3）"), the items given a chip
    // (in order), the chips made so far (those of the parts that have come
    // near the screen, in order), the empty text (or null) and the "ほか…"
    // line (or null).
    QStringList headings() const;
    QList<Deadline> items() const;
    QList<DueChip*> chips() const;
    WrapLabel* emptyLabel() const { return m_empty; }
    WrapLabel* moreLabel() const { return m_more; }

    static constexpr int laterLimit = 5;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the chips again unless the due items and today are those shown
    // (the store publishes its issues and its milestones one after the
    // other: the second finds the list made).
    void rebuild();
    // Shows the blocks near the part on screen, hides the others.
    void showBlocksInView();
    // The part of the list inside all its ancestors, in its coordinates.
    QRect partOnScreen() const;
    void watchAncestors();

    GitHubModel& m_github;
    bool m_compact;
    std::optional<QString> m_selectedID;
    DueChip::OnSelect m_onSelect;
    const Clock& m_clock;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_content;
    QList<Deadline> m_shownDues;
    QString m_shownDay;
    QList<WrapLabel*> m_headings;
    QList<DueChipBlock*> m_blocks;
    QList<QPointer<QWidget>> m_watched;
    WrapLabel* m_empty = nullptr;
    WrapLabel* m_more = nullptr;
    Dormancy m_dormancy;
};

} // namespace tessaly
