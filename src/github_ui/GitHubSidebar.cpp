/*
 * Keeps the column as one flat list of Line records and draws, hit-tests and describes it from
 * that list. rebuild() reads the model and the navigator, stacks the lines from top to bottom and
 * swaps the finished list into m_lines; the inner Canvas paints and answers clicks, tooltips and
 * screen readers through its owner. A click changes the navigator, not the lines: its signals come
 * back as a rebuild when a section opens or closes, or as a repaint, scroll and spoken notice when
 * the scope changes. Pointers and indices into m_lines hold until the next rebuild. While dormant,
 * rebuild() just notes that it was asked for.
 */
#include "github_ui/GitHubSidebar.h"

#include "design/AccessibleItems.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/Symbol.h"
#include "design/WidgetAccessible.h"
#include "core/DayFormatter.h"
#include "github/GitHubModel.h"
#include "platform/DesktopMotion.h"

#include <QAccessibleActionInterface>
#include <QEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The inset of text and symbols from both edges; the fill behind a selected row ignores it and
// spans the full width.
constexpr int side = 14;
constexpr int bottomInset = 14;

QFont labelFont() { return OrbanaToolsDesign::font(12, QFont::DemiBold); }
QFont rowFont(bool selected) { return OrbanaToolsDesign::font(13, selected ? QFont::DemiBold : QFont::Normal); }
QFont smallFont(QFont::Weight weight = QFont::Normal)
{
    QFont f = OrbanaToolsDesign::font(11.5, weight);
    return f;
}

// Line heights are measured from the font in use, so the layout follows its real size instead of a
// fixed row height.
int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// "owner/tools" gives "tools". Empty parts are skipped, so a text of nothing but slashes has no
// pieces and comes back unchanged.
QString shortName(const QString& nameWithOwner)
{
    const QStringList pieces = nameWithOwner.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? nameWithOwner : pieces.last();
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a factor
// of 0.12 ends at 0.06.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

} // namespace

// The drawn column inside the scroll area.
class GitHubSidebar::Canvas : public QWidget, public AccessibleItems {
public:
    // Runs while the owner is still being constructed, before its m_lines exists, so it may store
    // the pointer but must not read the lines through it.
    explicit Canvas(GitHubSidebar* owner)
        : AccessibleItems(this)
        , m_owner(owner)
    {
        setMouseTracking(true);
        // One Tab stop (a click takes the keyboard from a text field too),
        // the arrows walk the scopes.
        setFocusPolicy(Qt::StrongFocus);
        FocusWatch::install();
    }

    // Screen readers.
    QAccessible::Role accessibleContainerRole() const override { return QAccessible::List; }
    QString accessibleContainerName() const override { return u"イシューの範囲"_s; }
    int accessibleItemCount() const override { return int(m_owner->m_lines.size()); }
    // Names a line by what it stands for rather than by its index, which shifts when a section
    // above opens or closes. The prefix keeps the kinds of line apart, and the scope's kind number
    // keeps two scopes with the same payload apart.
    QString accessibleItemKey(int index) const override
    {
        const Line& line = m_owner->m_lines[index];
        switch (line.kind) {
        case Line::Kind::Label:
            return u"label/"_s + line.title;
        case Line::Kind::Header:
        case Line::Kind::OwnerHeader:
            return u"header/"_s + line.key;
        // Dereferencing the scope relies on rebuild() giving one to each Row line; labels and
        // headers have none.
        case Line::Kind::Row:
            return u"row/"_s + QString::number(int(line.scope->kind())) + u'/' + line.scope->payload();
        }
        return {};
    }
    AccessibleItem accessibleItem(int index) const override
    {
        const Line& line = m_owner->m_lines[index];
        AccessibleItem item;
        item.name = spokenName(line);
        item.description = line.help;
        // Takes the canvas's present width, as the painting does, because a visible scroll bar can
        // leave it narrower than the columnWidth stored in the line.
        item.rect = QRect(0, line.rect.top(), width(), line.rect.height());
        switch (line.kind) {
        case Line::Kind::Label:
            item.role = QAccessible::Heading;
            break;
        case Line::Kind::Header:
        case Line::Kind::OwnerHeader:
            item.role = QAccessible::Button;
            item.state.focusable = true;
            item.state.expandable = true;
            item.state.expanded = line.expanded;
            item.state.collapsed = !line.expanded;
            item.actions = {QAccessibleActionInterface::pressAction()};
            break;
        case Line::Kind::Row:
            item.role = QAccessible::ListItem;
            item.state.focusable = true;
            item.state.selectable = true;
            // Selection and focus are worked out from the navigator at the time of asking, so they
            // need no update in m_lines when the scope changes.
            item.state.selected = m_owner->isSelected(line);
            item.state.focused = m_owner->isActive(line) && hasFocus();
            item.actions = {QAccessibleActionInterface::pressAction()};
            break;
        }
        return item;
    }
    void doAccessibleItemAction(int index, const QString& action) override
    {
        // Actions other than a press do nothing, nor does an index past the end of the list.
        if (action == QAccessibleActionInterface::pressAction() && index < m_owner->m_lines.size()) {
            // As a click: the column takes the keyboard.
            setFocus(Qt::OtherFocusReason);
            m_owner->click(m_owner->m_lines[index]);
        }
    }
    // The chosen scope while the column has the keyboard and the focus.
    int accessibleFocusItem() const override
    {
        // Gives -1 as well when the chosen scope has no line, which happens while its section is
        // collapsed.
        return m_owner->m_nav.column() == GitHubNavigator::Column::Sidebar && hasFocus()
            ? m_owner->lineIndex(m_owner->m_nav.scope())
            : -1;
    }
    using AccessibleItems::accessibleItemFocused;
    using AccessibleItems::accessibleItemsChanged;
    using AccessibleItems::accessibleSelectionMoved;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_owner->paintContent(painter, event->rect());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The line is looked up where the button is let go; other buttons do nothing.
        if (event->button() != Qt::LeftButton)
            return;
        if (const Line* line = m_owner->lineAt(event->position().toPoint()))
            m_owner->click(*line);
    }
    // Focus from a mouse click leaves the navigator's column alone here. click() sets it for a
    // row, while a click on a header just toggles the section.
    void focusInEvent(QFocusEvent* event) override
    {
        // Taken by Tab, it is the column the keys walk.
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            m_owner->m_nav.setColumn(GitHubNavigator::Column::Sidebar);
        // By now the column is set, so accessibleFocusItem(), which asks for the Sidebar column,
        // can find the scope's line when the arrival is told below.
        QWidget::focusInEvent(event);
        // The widget's focus told (Qt does so after this), then the scope
        // it stands on.
        accessibleFocusArrived();
    }
    bool event(QEvent* event) override
    {
        // Handled here whether or not there is a text to show. Ignoring the event lets Qt offer it
        // to the parent widget, so a line without help shows no tooltip of its own.
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const Line* line = m_owner->lineAt(help->pos());
            if (line && !line->help.isEmpty())
                PlainToolTip::show(help->globalPos(), line->help, this, line->rect);
            else
                event->ignore();
            return true;
        }
        return QWidget::event(event);
    }

private:
    GitHubSidebar* m_owner;
};

// The scroll area is made without a parent; the layout gives it to the sidebar, and setWidget()
// gives the canvas to the scroll area. m_shownScope starts at the current scope, so the first
// followScope() does not report a move that did not happen.
GitHubSidebar::GitHubSidebar(GitHubModel& github, GitHubNavigator& nav, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_nav(nav)
    , m_scroll(new QScrollArea)
    , m_content(new Canvas(this))
    , m_shownScope(nav.scope())
{
    setFixedWidth(columnWidth);
    setObjectName(u"GitHubSidebar"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The canvas takes the viewport's width and grows to its height, while the minimum height set
    // in rebuild() gives the bar its range.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    // Has to come after setWidget(), which turns the automatic background on. Without it the
    // canvas would cover the background painted by the sidebar.
    m_content->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scroll);

    // The signals in this list must share one signature, since the loop variable has a single
    // type; one with other arguments needs its own connect.
    for (auto signal : {&GitHubModel::issuesChanged, &GitHubModel::milestonesChanged, &GitHubModel::reposChanged,
                        &GitHubModel::loginChanged})
        connect(&m_github, signal, this, &GitHubSidebar::rebuild);
    connect(&m_nav, &GitHubNavigator::collapsedChanged, this, &GitHubSidebar::rebuild);
    // The lines are the same whichever column has the keys. Just the highlight differs, so a
    // repaint does without a rebuild.
    connect(&m_nav, &GitHubNavigator::columnChanged, this, [this] {
        m_content->update();
        followScope();
    });
    // The selected row is found while painting, so a new scope needs no new lines either. The row
    // is scrolled into view before a screen reader is told of it.
    connect(&m_nav, &GitHubNavigator::scopeChanged, this, [this] {
        m_content->update();
        revealScope(true);
        followScope();
    });
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, m_content, qOverload<>(&QWidget::update));
    rebuild();
}

// Formats the moment as a day in UTC and reads that day back as a local one, so the time zone
// cannot shift it. Midnight UTC on 14 March is still the 13th in New York, yet the row says
// "3/14".
QString GitHubSidebar::milestoneDay(const GitHubMilestone& milestone)
{
    if (!milestone.dueOn)
        return {};
    const std::optional<QDateTime> local = DayFormatter::local().parse(DayFormatter::utc().format(*milestone.dueOn));
    // A day that cannot be read back is treated like a missing one: the row simply has no trailing
    // text.
    if (!local)
        return {};
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(local->date(), u"M/d"_s);
}

// However many changes came in while asleep, waking rebuilds once, and not at all when nothing was
// missed.
void GitHubSidebar::setDormant(bool dormant)
{
    if (dormant)
        m_dormancy.sleep();
    else if (m_dormancy.wake())
        rebuild();
}

// Builds the new list aside and puts it in place at the end, so m_lines stays whole while the
// model and navigator are read.
void GitHubSidebar::rebuild()
{
    // While dormant this notes the miss and returns true; the value 1 is the single bit this view
    // uses.
    if (m_dormancy.miss(1))
        return;
    // One source serves all the sections, so their counts and rows come from the same reading of
    // the model. The navigator's search text plays no part in it.
    const GitHubNavigator::Source source = GitHubNavigator::Source::of(m_github);
    QList<Line> lines;
    const int width = columnWidth;
    int y = 0;
    // The paddings here are taken off again in paintContent(), so the two must change together.
    // With a text height of 16, a label is 14 + 16 + 5 = 35 high, a row 28 and an owner header 25.
    const int labelHeight = 14 + lineHeight(labelFont()) + 5;
    // Measured with the heavier font of a selected row, so that choosing a row does not change its
    // height.
    const int rowHeight = 6 + std::max(lineHeight(rowFont(true)), lineHeight(smallFont())) + 6;
    const int ownerHeight = 6 + lineHeight(smallFont(QFont::DemiBold)) + 3;

    // The three helpers share y: each places its line there and moves y past it. The order of the
    // calls is thus the order on screen, and the rectangles touch without overlapping.
    const auto label = [&](const QString& text) {
        Line line;
        line.kind = Line::Kind::Label;
        line.title = text;
        line.rect = QRect(0, y, width, labelHeight);
        y += labelHeight;
        lines.append(line);
    };
    // The key is what click() hands to the navigator to toggle, so it must be the one
    // isCollapsed() is asked with.
    const auto header = [&](const QString& title, const QString& key) {
        Line line;
        line.kind = Line::Kind::Header;
        line.title = title;
        line.key = key;
        line.expanded = !m_nav.isCollapsed(key);
        line.help = line.expanded ? u"閉じる"_s : u"開く"_s;
        line.rect = QRect(0, y, width, labelHeight);
        y += labelHeight;
        lines.append(line);
    };
    const auto row = [&](const GitHubScope& scope, const QString& title, const QString& icon, const QString& trailing,
                         qreal indent, const QString& help = {}) {
        Line line;
        line.kind = Line::Kind::Row;
        line.scope = scope;
        line.title = title;
        line.icon = icon;
        line.trailing = trailing;
        line.indent = indent;
        line.help = help;
        line.rect = QRect(0, y, width, rowHeight);
        y += rowHeight;
        lines.append(line);
    };

    label(u"イシュー"_s);
    // Counts the issues that carry a due day, whether or not it has passed.
    const qsizetype dated = std::count_if(source.issues.begin(), source.issues.end(),
                                          [](const GitHubIssue& issue) { return issue.due.has_value(); });
    row(GitHubScope::due(), u"期日あり"_s, u"clock"_s, QString::number(dated), 0);
    row(GitHubScope::all(), u"すべて"_s, u"circle.dashed"_s, QString::number(source.issues.size()), 0);

    const QList<GitHubModel::Project> projects = source.projectList();
    if (!projects.isEmpty()) {
        header(u"プロジェクト（"_s + QString::number(projects.size()) + u"）"_s, GitHubNavigator::projectsKey());
        // A collapsed section keeps its header, with the count, but its rows are not made. A
        // current scope inside it then has no line, and the lookups by scope return null or -1.
        if (!m_nav.isCollapsed(GitHubNavigator::projectsKey())) {
            for (const GitHubModel::Project& project : projects)
                row(GitHubScope::project(project.title), project.title, u"square.grid.2x2"_s,
                    QString::number(project.count), 0);
        }
    }
    if (!source.milestones.isEmpty()) {
        header(u"マイルストーン（"_s + QString::number(source.milestones.size()) + u"）"_s,
               GitHubNavigator::milestonesKey());
        if (!m_nav.isCollapsed(GitHubNavigator::milestonesKey())) {
            for (const GitHubMilestone& m : GitHubNavigator::sortedMilestones(source))
                row(GitHubScope::milestone(m.id), m.title, u"flag"_s, milestoneDay(m), 0,
                    m.repo + u" のマイルストーン"_s);
        }
    }
    const QList<GitHubNavigator::RepoGroup> groups = GitHubNavigator::repoGroups(source);
    // The total covers collapsed owners too: groups of 2 and 3 repositories give 5 however they
    // are folded.
    qsizetype repoCount = 0;
    for (const auto& group : groups)
        repoCount += group.repos.size();
    header(u"リポジトリ（"_s + QString::number(repoCount) + u"）"_s, GitHubNavigator::reposKey());
    if (!m_nav.isCollapsed(GitHubNavigator::reposKey())) {
        for (const GitHubNavigator::RepoGroup& group : groups) {
            // Each owner folds under a key of its own, apart from the section's key, so closing
            // and reopening the section brings the owners back as they were.
            const QString key = GitHubNavigator::ownerKey(group.owner);
            Line owner;
            owner.kind = Line::Kind::OwnerHeader;
            owner.title = group.isMine ? u"自分（"_s + group.owner + u"）"_s : group.owner;
            owner.trailing = QString::number(group.repos.size());
            owner.key = key;
            owner.isMine = group.isMine;
            owner.expanded = !m_nav.isCollapsed(key);
            owner.help = group.isMine ? u"自分のリポジトリ"_s : group.owner + u" のリポジトリ"_s;
            owner.rect = QRect(0, y, width, ownerHeight);
            y += ownerHeight;
            lines.append(owner);
            // The owner's header is already in the list by now, so a closed group can still be
            // opened again.
            if (!owner.expanded)
                continue;
            // The title drops the owner, but scope and tooltip keep the full name: two owners may
            // have repositories with the same short name.
            for (const RepoSummary& repo : group.repos)
                row(GitHubScope::repo(repo.nameWithOwner), shortName(repo.nameWithOwner), u"folder"_s,
                    QString::number(repo.issues.totalCount), 10, repo.nameWithOwner);
        }
    }
    // From here on, pointers and references into the old list are dead.
    m_lines = std::move(lines);
    m_content->setMinimumHeight(y + bottomInset);
    m_content->update();
    // Told after the swap, because the accessible items are read from m_lines through the owner.
    static_cast<Canvas*>(m_content)->accessibleItemsChanged();
}

QString GitHubSidebar::spokenName(const Line& line)
{
    if (line.trailing.isEmpty())
        return line.title;
    return line.title + u"、"_s + line.trailing;
}

// Returns the first line with this scope, or -1 when none is laid out, as with a row in a
// collapsed section.
int GitHubSidebar::lineIndex(const GitHubScope& scope) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].scope && *m_lines[i].scope == scope)
            return i;
    }
    return -1;
}

// A screen reader hears of the scope chosen (by the keys, or a click) and
// of the sidebar taking the keyboard back.
void GitHubSidebar::followScope()
{
    // Remembered before the accessibility check, so that a screen reader started later does not
    // hear of a move from a scope left long ago.
    const GitHubScope before = std::exchange(m_shownScope, m_nav.scope());
    if (!accessibilityActive())
        return;
    auto* canvas = static_cast<Canvas*>(m_content);
    const int to = lineIndex(m_nav.scope());
    // Either index may be -1 for a scope without a line. A mere change of column skips this part
    // and reports just the focus below.
    if (before != m_nav.scope())
        canvas->accessibleSelectionMoved(lineIndex(before), to);
    if (m_nav.column() == GitHubNavigator::Column::Sidebar && canvas->hasFocus())
        canvas->accessibleItemFocused(to);
}

QStringList GitHubSidebar::titles(Line::Kind kind) const
{
    QStringList out;
    for (const Line& line : m_lines) {
        if (line.kind == kind)
            out.append(line.title);
    }
    return out;
}

// The pointer leads into m_lines, so it must not be kept across a rebuild.
const GitHubSidebar::Line* GitHubSidebar::rowOf(const GitHubScope& scope) const
{
    for (const Line& line : m_lines) {
        if (line.scope && *line.scope == scope)
            return &line;
    }
    return nullptr;
}

// Labels and headers have no scope and so cannot be selected.
bool GitHubSidebar::isSelected(const Line& line) const
{
    return line.scope && *line.scope == m_nav.scope();
}

bool GitHubSidebar::isActive(const Line& line) const
{
    return isSelected(line) && m_nav.column() == GitHubNavigator::Column::Sidebar;
}

void GitHubSidebar::click(const Line& line)
{
    switch (line.kind) {
    case Line::Kind::Label:
        return;
    case Line::Kind::Header:
    case Line::Kind::OwnerHeader: {
        const QString key = line.key; // the line goes with the rebuild
        m_nav.toggle(key);
        return;
    }
    case Line::Kind::Row: {
        // Copied because `line` may lie in m_lines, and the signals sent by the navigator could
        // replace that list before the scope is used.
        const GitHubScope scope = *line.scope;
        m_nav.setScope(scope);
        m_nav.setColumn(GitHubNavigator::Column::Sidebar);
        return;
    }
    }
}

// The rectangles do not overlap, so the first hit is the one line there; below the last line the
// result is null.
const GitHubSidebar::Line* GitHubSidebar::lineAt(const QPoint& point) const
{
    for (const Line& line : m_lines) {
        if (line.rect.contains(point))
            return &line;
    }
    return nullptr;
}

// Scrolls by the least that shows the whole row. With the view 400 high at 100, a row of 28 at 490
// ends at 518, past 500, so the target is 118; a row already in view moves nothing.
void GitHubSidebar::revealScope(bool animate)
{
    const Line* line = rowOf(m_nav.scope());
    if (!line)
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int viewHeight = m_scroll->viewport()->height();
    int target = bar->value();
    if (line->rect.top() < target)
        target = line->rect.top();
    else if (line->rect.bottom() + 1 > target + viewHeight)
        target = line->rect.bottom() + 1 - viewHeight;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // Stops the earlier scroll so that two animations do not pull at the same bar. It deletes
    // itself when stopped, and the QPointer then turns null.
    if (m_scrolling)
        m_scrolling->stop();
    if (!animate || DesktopMotion::reduced() || !isVisible()) {
        bar->setValue(target);
        return;
    }
    // Without a start value the animation sets out from where the bar stands, even if an earlier
    // scroll was cut short.
    m_scrolling = new QPropertyAnimation(bar, "value", this);
    m_scrolling->setDuration(100);
    m_scrolling->setEasingCurve(QEasingCurve::OutCubic);
    m_scrolling->setEndValue(target);
    m_scrolling->start(QAbstractAnimation::DeleteWhenStopped);
}

// The viewport and the canvas leave their backgrounds unfilled, so this fill is what shows behind
// the lines.
void GitHubSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

void GitHubSidebar::paintContent(QPainter& painter, const QRect& exposed) const
{
    const QColor muted = OrbanaToolsDesign::muted();
    const QColor primary = OrbanaToolsDesign::primary();
    const QColor accent = OrbanaToolsDesign::accent();
    const int width = m_content->width();
    painter.setRenderHint(QPainter::Antialiasing, true);

    for (const Line& line : m_lines) {
        // Lines outside the exposed part are skipped, which keeps a small repaint cheap in a long
        // list.
        if (!line.rect.intersects(exposed))
            continue;
        const QRect r(0, line.rect.top(), width, line.rect.height());
        switch (line.kind) {
        case Line::Kind::Label: {
            painter.setFont(labelFont());
            painter.setPen(muted);
            painter.drawText(r.adjusted(side, 14, -side, -5), Qt::AlignLeft | Qt::AlignVCenter, line.title);
            break;
        }
        case Line::Kind::Header: {
            const QRect content = r.adjusted(side, 14, -side, -5);
            const QRectF chevron(content.left(), content.top(), 10, content.height());
            painter.save();
            // With the origin in the middle of its box, a quarter turn makes the chevron point
            // down without moving it. restore() then undoes both the shift and the turn for the
            // text.
            painter.translate(chevron.center());
            if (line.expanded)
                painter.rotate(90);
            Symbol::paint(painter, u"chevron.right"_s, QRectF(-5, -5, 10, 10), 9, muted, true);
            painter.restore();
            painter.setFont(labelFont());
            painter.setPen(muted);
            // The title starts 15 in: 10 for the chevron and a gap of 5.
            painter.drawText(content.adjusted(15, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line.title);
            break;
        }
        case Line::Kind::OwnerHeader: {
            const QRect content = r.adjusted(side, 6, -side, -3);
            const QRectF chevron(content.left(), content.top(), 10, content.height());
            painter.save();
            painter.translate(chevron.center());
            if (line.expanded)
                painter.rotate(90);
            Symbol::paint(painter, u"chevron.right"_s, QRectF(-5, -5, 10, 10), 8, muted, true);
            painter.restore();
            int x = content.left() + 10 + 7;
            const QString person = line.isMine ? u"person.fill"_s : u"person.2.fill"_s;
            const QSizeF personSize = Symbol::size(person, 11.5);
            Symbol::paint(painter, person, QRectF(x, content.top(), personSize.width(), content.height()), 11.5,
                          line.isMine ? accent : muted);
            // The two person symbols may differ in width, so the name starts after the measured
            // one, rounded up to whole pixels.
            x += int(std::ceil(personSize.width())) + 7;
            const QFont count = smallFont();
            const int countWidth = QFontMetrics(count).horizontalAdvance(line.trailing);
            painter.setFont(count);
            painter.setPen(muted);
            // QRect::right() is the last pixel inside, hence the extra 1 in the width: with the
            // edge at 233 and a count 14 wide, the box starts at 219, is 15 wide and ends on 233.
            painter.drawText(QRect(content.right() - countWidth, content.top(), countWidth + 1, content.height()),
                             Qt::AlignRight | Qt::AlignVCenter, line.trailing);
            const QFont name = smallFont(QFont::DemiBold);
            // What is left for the name between x and the count, less a gap of 4. It can fall
            // below zero in a narrow column and is raised to 0 where it is used.
            const int room = content.right() - countWidth - 4 - x;
            painter.setFont(name);
            painter.setPen(primary);
            painter.drawText(QRect(x, content.top(), std::max(room, 0), content.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(name).elidedText(line.title, Qt::ElideRight, std::max(room, 0)));
            break;
        }
        case Line::Kind::Row: {
            const bool selected = isSelected(line);
            // The chosen row is tinted with the accent while the sidebar has the keys, and more
            // faintly with the text colour while another column has them.
            if (isActive(line))
                painter.fillRect(r, withAlpha(accent, 0.12));
            else if (selected)
                painter.fillRect(r, withAlpha(primary, 0.06));
            // Drawn over the fill. The focus ring below is drawn in by 2 on both sides, which
            // keeps it clear of this strip.
            if (selected)
                painter.fillRect(QRect(r.left(), r.top(), 2, r.height()), accent);
            // The keyboard's place, while the column has the focus.
            if (isActive(line) && FocusRing::shown(m_content))
                FocusRing::paint(painter, QRectF(r).adjusted(2, 0, -2, 0), 4);
            const QRect content = r.adjusted(side + int(line.indent), 6, -side, -6);
            Symbol::paint(painter, line.icon, QRectF(content.left(), content.top(), 16, content.height()), 11.5, muted);
            // A symbol box of 16 and a gap of 9: the title of a plain row starts at 14 + 25 = 39,
            // that of a repository, indented by 10, at 49.
            int x = content.left() + 16 + 9;
            const QFont trailingFont = smallFont();
            const int trailingWidth = QFontMetrics(trailingFont).horizontalAdvance(line.trailing);
            painter.setFont(trailingFont);
            painter.setPen(muted);
            painter.drawText(
                QRect(content.right() - trailingWidth, content.top(), trailingWidth + 1, content.height()),
                Qt::AlignRight | Qt::AlignVCenter, line.trailing);
            // The same font measures and draws the title. A selected row is heavier, so its title
            // may be cut sooner.
            const QFont title = rowFont(selected);
            const int room = std::max(content.right() - trailingWidth - 4 - x, 0);
            painter.setFont(title);
            painter.setPen(primary);
            painter.drawText(QRect(x, content.top(), room, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(title).elidedText(line.title, Qt::ElideRight, room));
            break;
        }
        }
    }
}

} // namespace tessaly
