#pragma once

#include "design/AccessibleItems.h"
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
//
// The rows are one Tab stop with a current row, which wears the focus ring:
// ↑ and ↓ move it (↑ on the first row hands the keyboard back to the
// search field above, through `leftAtTop`), Page Up and Page Down by the
// rows in sight, Home and End to the ends; Space or Return chooses it. For
// screen readers the list is a list of its rows, each a list item named by
// the issue's title and "owner/name#12", its due day as the description;
// pressing one chooses it.
class DueCandidateList : public QWidget, public AccessibleItems {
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

    // The row the keyboard is on (the first while none was reached), or
    // none without rows.
    std::optional<qsizetype> currentRow() const;
    // Takes the keyboard at the first row, as ↓ from the search field does;
    // false without rows.
    bool enterFromAbove();

    QSize sizeHint() const override;

    QAccessible::Role accessibleContainerRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override { return int(m_issues.size()); }
    QString accessibleItemKey(int index) const override;
    AccessibleItem accessibleItem(int index) const override;
    void doAccessibleItemAction(int index, const QString& action) override;
    int accessibleFocusItem() const override;

Q_SIGNALS:
    void chosen(const GitHubIssue& issue);
    // ↑ on the first row: the keyboard goes back above the list.
    void leftAtTop();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void paintRow(QPainter& painter, qsizetype row) const;
    void choose(qsizetype row);
    void setCurrent(qsizetype row);

    QList<GitHubIssue> m_issues;
    QString m_emptyText;
    std::optional<qsizetype> m_pressed;
    qsizetype m_current = 0;
};

} // namespace tessaly
