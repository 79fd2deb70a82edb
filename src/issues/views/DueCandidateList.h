#pragma once

#include "github/GitHubIssue.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace tessaly {

// The rows of the due-date editor's search: one row a candidate issue, its
// title (13-pixel semibold, one line) over "owner/name#12" (11.5-pixel,
// muted) and, when the issue has a due day, "期日 2026-12-09" at the trailing
// edge in the accent colour; a hairline under every row. Rows are painted,
// not built, so a list of many issues costs only the rows in view. Without
// rows it shows its empty text instead (13-pixel, muted, inset 16).
//
// A click on a row reports its issue through `chosen`.
class DueCandidateList : public QWidget {
    Q_OBJECT
public:
    explicit DueCandidateList(QWidget* parent = nullptr);

    void setCandidates(QList<GitHubIssue> issues, const QString& emptyText);
    const QList<GitHubIssue>& candidates() const { return m_issues; }
    // The text shown in place of rows; empty while there are rows.
    QString emptyText() const { return m_issues.isEmpty() ? m_emptyText : QString(); }

    int rowHeight() const;
    QRect rowRect(qsizetype row) const;
    std::optional<qsizetype> rowAt(const QPoint& pos) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const GitHubIssue& issue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintRow(QPainter& painter, qsizetype row) const;

    QList<GitHubIssue> m_issues;
    QString m_emptyText;
    std::optional<qsizetype> m_pressed;
};

} // namespace tessaly
