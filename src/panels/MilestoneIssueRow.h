#pragma once

#include "github/GitHubIssue.h"

#include <QAbstractButton>

namespace tessaly {

class Clock;
class SymbolMark;
class WrapLabel;

// One issue in the milestone detail's list, as a button over its whole
// rectangle (the surface fill while the pointer is over it): an open circle
// in the accent colour, or a check mark for a closed issue; "#" and the
// number; the title (at most three lines, muted and struck through when
// closed); the due day as month/day, red once it has passed while the issue
// is open; a chevron, full while hovered. A click asks for the issue's
// detail ("押すとイシューの詳細を出します").
//
// The row's own 6-pixel inset puts its text 6 pixels in: place the list with
// a negative margin of 6.
class MilestoneIssueRow : public QAbstractButton {
    Q_OBJECT
public:
    // `clock` gives today and must outlive the row.
    MilestoneIssueRow(GitHubIssue issue, const Clock& clock, QWidget* parent = nullptr);

    const GitHubIssue& issue() const { return m_issue; }
    bool isHovered() const { return m_hover; }
    bool closed() const { return m_issue.closed.value_or(false); }
    QString symbol() const;
    QString numberText() const;
    QString titleText() const;
    // Empty when the issue has no readable due day.
    QString dueText() const;
    bool dueOverdue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    GitHubIssue m_issue;
    const Clock& m_clock;
    bool m_hover = false;
    SymbolMark* m_mark;
    WrapLabel* m_number;
    WrapLabel* m_title;
    WrapLabel* m_due;
    SymbolMark* m_chevron;
};

} // namespace tessaly
