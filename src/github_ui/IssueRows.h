#pragma once

#include "design/AccessibleItems.h"
#include "github/GitHubIssue.h"
#include "github/GitHubMilestone.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QAbstractButton;
class QPushButton;

namespace tessaly {

class BusyIndicator;
class Clock;
class GitHubLinkButton;
class ScrivelButton;

// The rows of the GitHub tab's list, drawn rather than built as widgets so
// that thousands of issues cost nothing until they scroll into view:
// section headers ("今日（3）", the overdue one in red, each pinned at the
// top while its section scrolls beneath), one row per issue and, in a
// project, one per milestone.
//
// An issue row: a 104 × 28 due chip ("12/9", "12/8 過ぎ" in red once the
// day has passed, a dashed "＋ 期日" without one) that opens the due-date
// editor; the title (two lines at most; muted and struck through once
// closed); "name#12", its labels and its milestone. The selected row adds
// the GitHub link, the Scrivel button and, while open, "イシューを閉じる…"
// (with a busy indicator before it while the issue's close is under way):
// beside the title while the title keeps 40 % of the row and a dozen
// characters there, else on a line of their own under the text, so that
// a narrow list never squeezes the title behind them.
// A milestone row: its chip ("期日なし" without a day), "⚑ title",
// "name・開いているイシュー 4件" and "中を見る ›", which opens its scope.
// A click selects a row, a double click opens the issue on GitHub or the
// milestone's scope.
//
// For screen readers the rows are a list: a section header is a heading;
// an issue is a list item named by its title, its secondary line and its
// due day, followed by its due chip as a button that opens the due-date
// editor; a milestone is a list item followed by its "中を見る" button.
// Rows are selected with the selection and focused while the list has the
// keyboard, and a selection moved there (by the arrow keys) is spoken.
class IssueRows : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    // One row. A row of an issue or a milestone points into the lists
    // handed in with the entries (Lists), which the rows hold, unchanged,
    // until the next entries: a list of thousands of issues is not copied
    // for its rows.
    struct Entry {
        enum class Kind { Header, Issue, Milestone, Note };
        Kind kind = Kind::Issue;
        QString text;  // a header's or note's text
        bool warn = false; // a header in red
        const GitHubIssue* issue = nullptr;
        const GitHubMilestone* milestone = nullptr;

        static Entry header(QString text, bool warn);
        static Entry note(QString text);
        static Entry of(const GitHubIssue& issue);
        static Entry of(const GitHubMilestone& milestone);
        // The id of the row's issue or milestone; empty for the others.
        QString id() const;
    };
    // What the entries' issues and milestones stand in.
    struct Lists {
        QList<QList<GitHubIssue>> issues;
        QList<GitHubMilestone> milestones;
    };

    struct Actions {
        std::function<void(const GitHubIssue&)> selectIssue;
        std::function<void(const GitHubMilestone&)> selectMilestone;
        std::function<void(const GitHubMilestone&)> enter;
        std::function<void(const GitHubIssue&)> close;
        std::function<void(const GitHubIssue&)> editDue;
        std::function<void(const GitHubIssue&)> open;
        // The list took the keyboard (by Tab, a click…).
        std::function<void(Qt::FocusReason)> focused = {};
    };

    // `clock` gives today and must outlive the rows.
    IssueRows(const Clock& clock, Actions actions, QWidget* parent = nullptr);

    void setEntries(QList<Entry> entries, Lists lists);
    const QList<Entry>& entries() const { return m_entries; }
    void setSelectionID(std::optional<QString> id);
    const std::optional<QString>& selectionID() const { return m_selection; }
    // Whether the list is the column the keys walk (the navigator's); the
    // selected row is focused (for a screen reader, and in the ring) only
    // while the widget has the focus too.
    void setFocused(bool focused);
    bool focused() const { return m_focused; }
    // Whether the close of the issue with this id is under way; the owner
    // says when that changes for an issue.
    void setCloseUnderWay(std::function<bool(const QString& issueID)> underWay);
    void closeUnderWayChanged(const QString& issueID);

    // Where a row stands (this widget's coordinates); null rect when absent.
    QRect rowRect(const QString& id) const;
    QRect entryRect(qsizetype index) const;
    // The index of the entry under a point, or -1.
    qsizetype entryAt(const QPoint& point) const;
    // The chip's box and the milestone row's "中を見る" box in a row.
    QRect chipRect(qsizetype index) const;
    QRect enterRect(qsizetype index) const;
    // Where a row's title and its secondary line are drawn.
    QRect titleRect(qsizetype index) const;
    QRect secondaryRect(qsizetype index) const;
    // The texts the rows show, for tests and tooltips.
    QString chipText(qsizetype index) const;
    // `spoken`: as a screen reader says it, the milestone's drawn flag
    // said as the word "マイルストーン".
    QString secondaryText(qsizetype index, bool spoken = false) const;
    bool overdue(qsizetype index) const;
    QString toolTipAt(const QPoint& point) const;
    // The selected row's buttons while an issue row is selected, else null.
    GitHubLinkButton* linkButton() const { return m_linkShown ? m_link : nullptr; }
    ScrivelButton* scrivelButton() const { return m_linkShown ? m_scrivel : nullptr; }
    QPushButton* closeButton() const;
    // The chosen issue's due chip for the keyboard, while there is one.
    QAbstractButton* chipButton() const;
    // The busy indicator of the selected row's close under way, else null.
    BusyIndicator* closeProgress() const;

    // The section headers of the entries above `y` that stays pinned there.
    qsizetype pinnedHeaderAt(int y) const;

    static constexpr int chipWidth = 104;
    static constexpr int chipHeight = 28;

    // As high as the rows at the current width.
    QSize sizeHint() const override;

    // The spoken name of an issue or milestone row.
    QString spokenName(qsizetype index) const;

    QAccessible::Role accessibleContainerRole() const override { return QAccessible::List; }
    QString accessibleContainerName() const override { return QStringLiteral("イシュー"); }
    int accessibleItemCount() const override;
    QString accessibleItemKey(int index) const override;
    AccessibleItem accessibleItem(int index) const override;
    int accessibleItemIndex(const QString& key) const override;
    void doAccessibleItemAction(int index, const QString& action) override;
    int accessibleFocusItem() const override;

    // Today's local day, as the rows compare it.
    QString today() const;
    static bool issueOverdue(const GitHubIssue& issue, const QString& today);
    static bool milestoneOverdue(const GitHubMilestone& milestone, const QString& today);
    // "3/14": month and day in the ja_JP numeric form; none for no day.
    static std::optional<QString> monthDay(const std::optional<QString>& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Layout of the entries: each one's top and height.
    void layOut();
    // Whether the keyboard is on the list (or one of its row's buttons).
    bool holdsKeyboard() const;
    void selectInPlaceOf(qsizetype index);
    // The heights of a title line and a small line, measured once for a
    // pass over all rows (asking the font database for each row's fonts
    // costs more than the rest of the row's layout).
    struct LineHeights {
        int title;
        int small;
    };
    static LineHeights lineHeights();
    int heightOf(qsizetype index, int width) const;
    int heightOf(qsizetype index, int width, const LineHeights& lines) const;
    int textWidth(qsizetype index, int width) const;
    int trailingWidth(qsizetype index) const;
    // The width a title keeps readable in a row of `width`.
    static int readableTitleWidth(int width);
    // Whether the selected row's buttons stand on a line of their own, and
    // the height that line adds (0 when they stand beside the title).
    bool buttonsBelow(qsizetype index, int width) const;
    int buttonLine(qsizetype index, int width) const;
    // The row less its line of buttons: where its chip and text are.
    QRect contentRect(qsizetype index) const;
    void placeButtons();
    // Lays these rows out again (their height may change), then the buttons.
    void refit(std::initializer_list<qsizetype> rows);
    bool closeUnderWay(const GitHubIssue& issue) const;
    void paintEntry(QPainter& painter, qsizetype index, const QRect& r) const;
    void paintHeader(QPainter& painter, const Entry& entry, const QRect& r) const;
    void paintRow(QPainter& painter, qsizetype index, const QRect& r) const;
    void paintChip(QPainter& painter, qsizetype index, const QRect& chip) const;
    qsizetype indexOf(const std::optional<QString>& id) const;
    // The entry of the issue or milestone with this id, looked at row by row.
    qsizetype findEntry(const QString& id) const;
    // Screen readers: the first item of each entry (a row and its chip or
    // "中を見る" are two), made when first asked for after a change.
    const QList<int>& itemStarts() const;
    std::pair<qsizetype, int> itemEntry(int item) const; // entry and part
    int rowItem(qsizetype entry) const;
    void followSelection(qsizetype before);
    // The one-line width of a title, from the widths of its characters
    // (measured once each): close enough to tell one line from two without
    // shaping thousands of titles.
    qreal titleAdvance(const QString& title);
    // The same for the issue of an entry: kept for each issue of the lists
    // held, so that new entries in the same lists (a key typed into the
    // search) measure nothing again.
    qreal issueAdvance(const GitHubIssue* issue);

    const Clock& m_clock;
    Actions m_actions;
    QList<Entry> m_entries;
    Lists m_lists;
    // The title widths of the issues of m_lists.issues, list for list;
    // negative while unmeasured.
    std::vector<std::vector<float>> m_issueAdvances;
    // The selected row's entry, or -1.
    qsizetype m_selectedEntry = -1;
    // By id, the rows of issues and milestones: made when first asked for
    // an id other than the selection's (a screen reader's lookups).
    mutable std::optional<QHash<QString, qsizetype>> m_index;
    QList<float> m_titleAdvance; // one-line width of each row's title
    // By UTF-16 unit, in pages of 256; negative while unmeasured.
    std::vector<std::vector<float>> m_charWidths;
    QList<int> m_tops;
    QList<int> m_heights;
    int m_layoutWidth = -1;
    int m_total = 0;
    std::optional<QString> m_selection;
    bool m_focused = false;
    qsizetype m_pressed = -1;
    QString m_todayCache;

    GitHubLinkButton* m_link;
    ScrivelButton* m_scrivel;
    QPushButton* m_close;
    BusyIndicator* m_closeProgress;
    class ChipKey;
    ChipKey* m_chipKey;
    // Where the chosen row stood when it went, until another is chosen.
    qsizetype m_goneAt = -1;
    bool m_linkShown = false;
    std::function<bool(const QString&)> m_underWay;
    mutable std::optional<QList<int>> m_itemStarts;
};

} // namespace tessaly
