#pragma once

#include "design/Dormancy.h"
#include "github_ui/GitHubNavigator.h"

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class QScrollArea;

namespace tessaly {

class GitHubModel;

// The left column of the GitHub tab (248 wide): every scope the user can
// choose, in the navigator's sidebar order, under "イシュー" (期日あり,
// すべて) and the collapsible sections プロジェクト, マイルストーン (only
// while there are any) and リポジトリ, whose repositories stand under one
// collapsible header per owner (the signed-in user's own first, as
// "自分（login）"). Clicking a row makes its scope current and gives the
// sidebar the keyboard; clicking a header collapses or expands it (kept in
// the settings by the navigator). The current scope's row is kept in view,
// scrolled there in 0.1 s unless the desktop asks for no motion.
//
// The rows are drawn, not built as widgets: the column is rebuilt from the
// store and the navigator on every change of either.
//
// For screen readers the drawn column is a list: the labels are headings,
// the section and owner headers buttons that expand or collapse, the rows
// list items named by their title and trailing text, selected with the
// current scope and focused while the sidebar has the keyboard and the
// focus (the row then in the focus ring, when the keys brought it there);
// pressing a line does what a click does. A scope chosen with the keys is
// spoken.
class GitHubSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 248;

    // `github` and `nav` must outlive the sidebar.
    GitHubSidebar(GitHubModel& github, GitHubNavigator& nav, QWidget* parent = nullptr);

    // One line of the column as laid out.
    struct Line {
        enum class Kind { Label, Header, OwnerHeader, Row };
        Kind kind = Kind::Row;
        QString title;     // the label, header title, owner text or row title
        QString trailing;  // a row's or owner header's count or day
        QString icon;      // a row's symbol name
        QString help;      // the tooltip ("" for none)
        qreal indent = 0;  // a row's extra leading indent
        std::optional<GitHubScope> scope; // a row's scope
        QString key;       // a header's section key
        bool isMine = false;
        bool expanded = true; // a header's section is open
        QRect rect;        // in the column's content
    };
    const QList<Line>& lines() const { return m_lines; }

    // Kept hidden by its window: the models' changes are only noted while
    // dormant, and waking (before it is shown again) follows them at once.
    void setDormant(bool dormant);

    // The lines of one kind, by title, for tests.
    QStringList titles(Line::Kind kind) const;
    // The row of a scope, or null.
    const Line* rowOf(const GitHubScope& scope) const;
    // A row's derived states.
    bool isSelected(const Line& line) const;
    bool isActive(const Line& line) const;

    // Clicks a line as the mouse would.
    void click(const Line& line);

    // The spoken name of a line: "期日あり、3", "プロジェクト（2）".
    static QString spokenName(const Line& line);

    // The drawn column: it takes the focus while the keys walk the scopes.
    QWidget* content() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // A milestone's day on its row: the UTC day as that calendar day,
    // month and day in the ja_JP numeric form ("3/14"); "" without one.
    static QString milestoneDay(const GitHubMilestone& milestone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Canvas;
    friend class Canvas;

    void rebuild();
    void revealScope(bool animate);
    void paintContent(QPainter& painter, const QRect& exposed) const;
    const Line* lineAt(const QPoint& point) const;
    int lineIndex(const GitHubScope& scope) const;
    void followScope();

    GitHubModel& m_github;
    GitHubNavigator& m_nav;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QList<Line> m_lines;
    QPointer<QPropertyAnimation> m_scrolling;
    Dormancy m_dormancy;
    GitHubScope m_shownScope; // the scope the column last showed as chosen
};

} // namespace tessaly
