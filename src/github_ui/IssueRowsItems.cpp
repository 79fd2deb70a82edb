// IssueRows: the rows as a screen reader reads them (AccessibleItems).
#include "github_ui/IssueRows.h"

#include "design/WidgetAccessible.h"
#include "issues/views/ScrivelButton.h"
#include "panels/GitHubLinkButton.h"

#include <QAccessibleActionInterface>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The parts of an entry, in the order read.
enum Part { RowPart = 0, SecondPart = 1 };

// One function for the string, because accessibleItem() offers the action under this name and
// doAccessibleItemAction() recognises it by comparing text. Two differing spellings would turn
// opening into selecting.
QString openOnGitHubAction()
{
    return u"GitHub で開く"_s;
}

} // namespace

// Builds the first item number of every entry on first use and keeps it in m_itemStarts, which has
// to be reset whenever m_entries changes. Issues and milestones take two items, headers and notes
// one. A header followed by two issues gives 0, 1, 3 and a closing 5.
const QList<int>& IssueRows::itemStarts() const
{
    if (!m_itemStarts) {
        QList<int> starts;
        starts.reserve(m_entries.size() + 1);
        int item = 0;
        for (const Entry& e : m_entries) {
            starts.append(item);
            item += e.kind == Entry::Kind::Issue || e.kind == Entry::Kind::Milestone ? 2 : 1;
        }
        // The closing number is the item count. It also keeps the list from ever being empty, so
        // last() holds even without entries.
        starts.append(item);
        m_itemStarts = std::move(starts);
    }
    return *m_itemStarts;
}

// Turns an item number into its entry and the part within it, or {-1, 0} when out of range. With
// starts 0, 1, 3, 5, item 2 lies before the start 3, so it belongs to entry 1 and is part 2 - 1 =
// 1, the second part.
std::pair<qsizetype, int> IssueRows::itemEntry(int item) const
{
    const QList<int>& starts = itemStarts();
    if (item < 0 || item >= starts.last())
        return {-1, 0};
    // The closing count is left out of the search, since it starts no entry.
    const auto it = std::upper_bound(starts.begin(), starts.end() - 1, item);
    const qsizetype entry = qsizetype(it - starts.begin()) - 1;
    return {entry, item - starts[entry]};
}

// The reverse of itemEntry() for an entry's first part. An index out of range, such as the -1 of a
// failed search, gives -1, so callers can pass a search result straight in.
int IssueRows::rowItem(qsizetype entry) const
{
    return entry < 0 || entry >= m_entries.size() ? -1 : itemStarts()[entry];
}

int IssueRows::accessibleItemCount() const
{
    return itemStarts().last();
}

// Names an item by its content instead of its position, so the key still finds it after rows are
// added or removed above. The prefix tells the two parts of one entry apart, as both carry the
// same id.
QString IssueRows::accessibleItemKey(int index) const
{
    const auto [entry, part] = itemEntry(index);
    if (entry < 0)
        return {};
    const Entry& e = m_entries[entry];
    switch (e.kind) {
    case Entry::Kind::Header:
        return u"header/"_s + e.text;
    case Entry::Kind::Note:
        return u"note/"_s + e.text;
    case Entry::Kind::Issue:
        return (part == RowPart ? u"issue/"_s : u"due/"_s) + e.issue->id;
    case Entry::Kind::Milestone:
        return (part == RowPart ? u"milestone/"_s : u"enter/"_s) + e.milestone->id;
    }
    return {};
}

// Finds the item for a key made by accessibleItemKey(), or -1 when its entry is gone. Only the
// first slash separates, so texts and ids may contain slashes themselves. Of several headers with
// the same text, the first is found.
int IssueRows::accessibleItemIndex(const QString& key) const
{
    const qsizetype slash = key.indexOf(u'/');
    const QString kind = key.left(slash);
    const QString rest = key.mid(slash + 1);
    if (kind == u"header"_s || kind == u"note"_s) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            // The kind comparison only tells headers from everything else. The empty id has to
            // keep issues and milestones from passing as notes.
            if (m_entries[i].id().isEmpty() && m_entries[i].text == rest
                && (m_entries[i].kind == Entry::Kind::Header) == (kind == u"header"_s))
                return rowItem(i);
        }
        return -1;
    }
    const qsizetype entry = indexOf(rest);
    if (entry < 0)
        return -1;
    const Entry& e = m_entries[entry];
    const bool issue = kind == u"issue"_s || kind == u"due"_s;
    // An id found under the other kind is no match: an issue key must not lead to a milestone, nor
    // the reverse.
    if (issue != (e.kind == Entry::Kind::Issue))
        return -1;
    const bool second = kind == u"due"_s || kind == u"enter"_s;
    return rowItem(entry) + (second ? SecondPart : RowPart);
}

// Joins title, secondary text and day into one sentence. Call it only for an issue or milestone
// entry, as without an issue the milestone is dereferenced.
QString IssueRows::spokenName(qsizetype index) const
{
    const Entry& e = m_entries[index];
    const QString title = e.issue ? e.issue->title : u"マイルストーン "_s + e.milestone->title;
    // The chip text is made for the eye, so it is reworded. An issue without a due day is said to
    // have none, a milestone's 期日なし stays as it is, and other days get 期日 in front. When overdue,
    // the chip's last three characters give way to a spoken remark.
    QString day = chipText(index);
    if (e.issue && !e.issue->due)
        day = u"期日なし"_s;
    else if (e.issue || day != u"期日なし"_s)
        day = u"期日 "_s + (overdue(index) ? day.chopped(3) + u"（過ぎています）"_s : day);
    return title + u"、"_s + secondaryText(index, true) + u"、"_s + day;
}

// Describes one item afresh from the current entries. Headers and notes return from the switch;
// issues and milestones go on below, where the part decides between the button and the row. An
// unknown index gives a default item.
AccessibleItem IssueRows::accessibleItem(int index) const
{
    AccessibleItem item;
    const auto [entry, part] = itemEntry(index);
    if (entry < 0)
        return item;
    const Entry& e = m_entries[entry];
    switch (e.kind) {
    case Entry::Kind::Header:
        item.role = QAccessible::Heading;
        item.name = e.text;
        item.rect = entryRect(entry);
        return item;
    case Entry::Kind::Note:
        item.role = QAccessible::StaticText;
        item.name = e.text;
        item.rect = entryRect(entry);
        return item;
    case Entry::Kind::Issue:
    case Entry::Kind::Milestone:
        break;
    }
    if (part == SecondPart) {
        item.role = QAccessible::Button;
        item.state.focusable = true;
        item.actions = {QAccessibleActionInterface::pressAction()};
        if (e.issue) {
            item.description = e.issue->due ? u"期日を変える"_s : u"期日を付ける"_s;
            // The day it shows; "＋ 期日" is said as what its drawn plus means.
            const QString shown = chipText(entry);
            item.name = shown == u"＋ 期日"_s ? u"期日を付ける"_s : shown;
            // For an issue without a due day, name and description would both be 期日を付ける and be
            // read twice.
            if (item.name == item.description)
                item.description.clear();
            item.rect = chipRect(entry);
        } else {
            item.name = u"中を見る"_s;
            item.description = u"このマイルストーンの中のイシューを並べる（→ か Enter でも）"_s;
            item.rect = enterRect(entry);
        }
        return item;
    }
    item.role = QAccessible::ListItem;
    item.name = spokenName(entry);
    item.rect = entryRect(entry);
    item.state.focusable = true;
    item.state.selectable = true;
    item.state.selected = m_selection && *m_selection == e.id();
    // Only the selected row can be focused, and only while the list itself has the keyboard.
    // accessibleFocusItem() applies the same two focus conditions.
    item.state.focused = item.state.selected && m_focused && hasFocus();
    // The second action's text must match what doAccessibleItemAction() compares with.
    item.actions = {QAccessibleActionInterface::pressAction(),
                    e.issue ? openOnGitHubAction() : u"中を見る"_s};
    return item;
}

// Carries out an action through the m_actions callbacks, any of which may be unset. The second
// part does its one job whatever the action is called; on a row, any action but the named one
// selects.
void IssueRows::doAccessibleItemAction(int index, const QString& action)
{
    const auto [entry, part] = itemEntry(index);
    if (entry < 0)
        return;
    // As a click: the list takes the keyboard.
    setFocus(Qt::OtherFocusReason);
    const Entry& e = m_entries[entry];
    if (e.issue) {
        const GitHubIssue issue = *e.issue; // the entries may change below
        if (part == SecondPart) {
            if (m_actions.editDue)
                m_actions.editDue(issue);
        } else if (action == openOnGitHubAction()) {
            if (m_actions.open)
                m_actions.open(issue);
        } else if (m_actions.selectIssue) {
            m_actions.selectIssue(issue);
        }
    } else if (e.milestone) {
        // Copied for the same reason as the issue above: the callback may replace the entries that
        // `e` refers to.
        const GitHubMilestone milestone = *e.milestone;
        if (part == SecondPart || action == u"中を見る"_s) {
            if (m_actions.enter)
                m_actions.enter(milestone);
        } else if (m_actions.selectMilestone) {
            m_actions.selectMilestone(milestone);
        }
    }
}

int IssueRows::accessibleFocusItem() const
{
    return m_focused && hasFocus() ? rowItem(indexOf(m_selection)) : -1;
}

// The selection moved (from the row at `before`): a screen reader hears of
// it, and speaks the row while the list has the keyboard.
void IssueRows::followSelection(qsizetype before)
{
    // Leaves before rowItem() can build the item numbers when nobody is listening.
    if (!accessibilityActive())
        return;
    const int to = rowItem(indexOf(m_selection));
    // Both ends are given as item numbers, so `before` must be an index into the entries as they
    // are now.
    accessibleSelectionMoved(rowItem(before), to);
    if (m_focused && hasFocus())
        accessibleItemFocused(to);
}

} // namespace tessaly
