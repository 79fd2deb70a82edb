/*
 * Shows issues as rows painted by a single widget, with no child widget per row. Painting, mouse,
 * keyboard and screen readers therefore share one geometry, rowRect() and rowAt(), built on a
 * common row height. `m_current` is the row the keyboard is on and `m_pressed` the row under a
 * held mouse button; both are indexes into `m_issues`, so setCandidates() resets them with the
 * rows. A click, the press key and a screen reader's press all end in choose(), which emits the
 * signal.
 */
#include "issues/views/DueCandidateList.h"

#include "design/FocusWatch.h"
#include "design/FocusRing.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/RovingFocus.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Shared by rowHeight(), sizeHint() and the painting; measuring and drawing agree only while both
// use the same values.
constexpr int padX = 16;
constexpr int padY = 9;
constexpr int lineSpacing = 3;
constexpr int columnSpacing = 10;
constexpr int emptyInset = 16;

QFont titleFont()
{
    return OrbanaToolsDesign::font(13, QFont::DemiBold);
}

QFont smallFont()
{
    return OrbanaToolsDesign::font(11.5);
}

QFont emptyFont()
{
    return OrbanaToolsDesign::font(13);
}

// Titles come from outside: one line of plain text.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ');
}

QString place(const GitHubIssue& issue)
{
    return issue.repo + u'#' + QString::number(issue.number);
}

} // namespace

DueCandidateList::DueCandidateList(QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Colours are read anew at each paint, so a repaint is enough to follow the appearance. The
    // overload is named because update() has several.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

// The rows must be in place before the height is computed from them, and the screen reader is told
// last, when the geometry is final.
void DueCandidateList::setCandidates(QList<GitHubIssue> issues, const QString& emptyText)
{
    m_issues = std::move(issues);
    m_emptyText = emptyText;
    // A press held while the rows change would otherwise be completed on a different issue.
    m_pressed.reset();
    // New rows: the keyboard starts again at the first.
    m_current = 0;
    // An empty list has no row to stand on, so Tab passes it by.
    setFocusPolicy(m_issues.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    // The empty text is only painted, which a screen reader cannot read, so it becomes the
    // widget's name. With rows the name is cleared, as each row has its own.
    setAccessibleName(m_issues.isEmpty() ? m_emptyText : QString());
    setFixedHeight(sizeHint().height());
    update();
    accessibleItemsChanged();
    if (hasFocus())
        accessibleItemFocused(accessibleFocusItem());
}

// Gives an index valid for `m_issues`, or none when there are no rows; callers can use it without
// a check of their own.
std::optional<qsizetype> DueCandidateList::currentRow() const
{
    if (m_issues.isEmpty())
        return std::nullopt;
    return std::clamp<qsizetype>(m_current, 0, m_issues.size() - 1);
}

// False tells the caller that the focus was not taken. The row is set before the focus moves, so
// that whatever reacts to the focus finds the first row current.
bool DueCandidateList::enterFromAbove()
{
    if (m_issues.isEmpty())
        return false;
    m_current = 0;
    FocusWatch::focusByKey(this);
    RovingFocus::moved(this, rowRect(0));
    return true;
}

// Takes any number and stops at the ends: with 5 rows, 7 becomes 4 and -2 becomes 0. Key handling
// relies on this and does not check its sums.
void DueCandidateList::setCurrent(qsizetype row)
{
    const std::optional<qsizetype> before = currentRow();
    m_current = std::clamp<qsizetype>(row, 0, std::max<qsizetype>(0, m_issues.size() - 1));
    // The old row is repainted to remove the focus ring, the new one to show it.
    if (before)
        update(rowRect(*before));
    update(rowRect(m_current));
    RovingFocus::moved(this, rowRect(m_current));
    accessibleSelectionMoved(before ? int(*before) : -1, int(m_current));
    accessibleItemFocused(int(m_current));
}

void DueCandidateList::choose(qsizetype row)
{
    if (row < 0 || row >= m_issues.size())
        return;
    // A copy: whoever hears it may give the list new rows.
    const GitHubIssue issue = m_issues.at(row);
    Q_EMIT chosen(issue);
}

// With the constants above this is 9 + title line + 3 + small line + 9, measured from the fonts at
// each call.
int DueCandidateList::rowHeight() const
{
    return padY + QFontMetrics(titleFont()).height() + lineSpacing + QFontMetrics(smallFont()).height() + padY;
}

QRect DueCandidateList::rowRect(qsizetype row) const
{
    if (row < 0 || row >= m_issues.size())
        return {};
    return {0, int(row) * rowHeight(), width(), rowHeight()};
}

std::optional<qsizetype> DueCandidateList::rowAt(const QPoint& pos) const
{
    // A negative y has to be refused before the division, which rounds towards zero: -5 / 50 is 0
    // and would hit the first row.
    if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0)
        return std::nullopt;
    const qsizetype row = pos.y() / rowHeight();
    if (row >= m_issues.size())
        return std::nullopt;
    return row;
}

// The height is exact, and setCandidates() fixes the widget to it; the width is only a hint, since
// the size policy lets it expand.
QSize DueCandidateList::sizeHint() const
{
    if (m_issues.isEmpty())
        return {200, emptyInset * 2 + QFontMetrics(emptyFont()).height()};
    return {200, int(m_issues.size()) * rowHeight()};
}

void DueCandidateList::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_issues.isEmpty()) {
        painter.setFont(emptyFont());
        painter.setPen(OrbanaToolsDesign::muted());
        const QRect box = rect().adjusted(emptyInset, emptyInset, -emptyInset, -emptyInset);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QFontMetrics(emptyFont()).elidedText(m_emptyText, Qt::ElideRight, box.width()));
        return;
    }
    const int h = rowHeight();
    // Paints just the rows the exposed area touches: with rows of 50 and an area from 120 to 260,
    // rows 2 to 5, or fewer if the list ends sooner.
    const qsizetype first = std::max(0, event->rect().top() / h);
    const qsizetype last = std::min(m_issues.size() - 1, qsizetype(event->rect().bottom() / h));
    for (qsizetype row = first; row <= last; ++row)
        paintRow(painter, row);
    // Drawn after all rows, so that no neighbour's painting covers the ring.
    if (const std::optional<qsizetype> current = currentRow(); current && FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rowRect(*current)), 4);
}

void DueCandidateList::paintRow(QPainter& painter, qsizetype row) const
{
    const GitHubIssue& issue = m_issues.at(row);
    const QRect box = rowRect(row);
    // Limits the pressed row's opacity to its texts; the divider is drawn after restore() and
    // keeps its full colour.
    painter.save();
    if (m_pressed && *m_pressed == row)
        painter.setOpacity(0.6);

    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics smallMetrics(smallFont());
    // The due date is placed first because it decides how much the title gets. In a box 400 wide
    // at x 0, `right` is 399 - 16 = 383; a date 80 wide starts at 303, `right` drops to 293, and
    // 293 - 16 = 277 is left for the texts.
    int right = box.right() - padX;
    if (issue.due) {
        const QString due = u"期日 "_s + oneLine(*issue.due);
        const int w = smallMetrics.horizontalAdvance(due);
        painter.setFont(smallFont());
        painter.setPen(OrbanaToolsDesign::accent());
        // Centred on the row, as the two lines beside it are.
        const int y = box.top() + (box.height() - smallMetrics.height()) / 2 + smallMetrics.ascent();
        painter.drawText(QPoint(right - w, y), due);
        right -= w + columnSpacing;
    }
    // In a very narrow widget the date may take more than there is; the width then stops at 0.
    const int textWidth = std::max(0, right - (box.left() + padX));
    int y = box.top() + padY;
    painter.setFont(titleFont());
    painter.setPen(OrbanaToolsDesign::primary());
    painter.drawText(QPoint(box.left() + padX, y + titleMetrics.ascent()),
                     titleMetrics.elidedText(oneLine(issue.title), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + lineSpacing;
    painter.setFont(smallFont());
    painter.setPen(OrbanaToolsDesign::muted());
    painter.drawText(QPoint(box.left() + padX, y + smallMetrics.ascent()),
                     smallMetrics.elidedText(oneLine(place(issue)), Qt::ElideRight, textWidth));
    painter.restore();

    // bottom() is the last pixel line inside the box, so the divider is part of the row's own
    // height.
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), OrbanaToolsDesign::divider());
}

void DueCandidateList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Holds nothing when the press misses the rows, and the release then chooses nothing.
    m_pressed = rowAt(event->position().toPoint());
    update();
    event->accept();
}

void DueCandidateList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press is taken out and cleared before choose(), which comes last because a receiver may
    // replace the rows.
    const std::optional<qsizetype> pressed = m_pressed;
    m_pressed.reset();
    update();
    event->accept();
    const std::optional<qsizetype> released = rowAt(event->position().toPoint());
    // Letting go over another row, or outside the list, cancels the click.
    if (pressed && released && *pressed == *released) {
        m_current = *pressed;
        choose(*pressed);
    }
}

void DueCandidateList::keyPressEvent(QKeyEvent* event)
{
    const std::optional<qsizetype> current = currentRow();
    const RovingFocus::Key key = RovingFocus::of(event);
    // Keys without a meaning here, and every key on an empty list, go to the base class, so a
    // parent can still use them.
    if (!current || key == RovingFocus::Key::None || key == RovingFocus::Key::Left
        || key == RovingFocus::Key::Right) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A page: the rows in sight.
    const qsizetype page = std::max<qsizetype>(1, visibleRegion().boundingRect().height() / rowHeight() - 1);
    switch (key) {
    case RovingFocus::Key::Press:
        choose(*current);
        return;
    case RovingFocus::Key::Up:
        // Up on the first row leaves the list: the signal lets the owner move the focus, the
        // counterpart of enterFromAbove().
        if (*current == 0) {
            Q_EMIT leftAtTop();
            return;
        }
        setCurrent(*current - 1);
        return;
    case RovingFocus::Key::Down:
        // On the last row this stays put, as setCurrent() clamps it.
        setCurrent(*current + 1);
        return;
    // One row less than fits in sight: 300 visible pixels with rows of 50 give 6 - 1 = 5, and
    // never less than 1.
    case RovingFocus::Key::PageUp:
        setCurrent(*current - page);
        return;
    case RovingFocus::Key::PageDown:
        setCurrent(*current + page);
        return;
    case RovingFocus::Key::Home:
        setCurrent(0);
        return;
    case RovingFocus::Key::End:
        setCurrent(m_issues.size() - 1);
        return;
    default:
        return;
    }
}

void DueCandidateList::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event); // repaints the rows, the key's ring with them
    accessibleFocusArrived();
}

QVariant DueCandidateList::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Where the keyboard is: a scroll area brings this row into sight when
    // Tab arrives, not the top of the list.
    if (query == Qt::ImCursorRectangle) {
        if (const std::optional<qsizetype> current = currentRow())
            return rowRect(*current);
    }
    return QWidget::inputMethodQuery(query);
}

// Screen readers ------------------------------------------------------------------

QString DueCandidateList::accessibleItemKey(int index) const
{
    // value() accepts an index outside the list and yields the id of a default-constructed issue,
    // where at() would assert.
    return m_issues.value(index).id;
}

AccessibleItem DueCandidateList::accessibleItem(int index) const
{
    AccessibleItem item;
    // An index the list no longer has gets a default item.
    if (index < 0 || index >= m_issues.size())
        return item;
    const GitHubIssue& issue = m_issues.at(index);
    // An empty optional equals no index, so without a current row nothing is marked.
    const bool current = currentRow() == index;
    item.role = QAccessible::ListItem;
    // The name carries the whole title, even where the painted one is elided.
    item.name = oneLine(issue.title) + u"、"_s + place(issue);
    if (issue.due)
        item.description = u"期日 "_s + oneLine(*issue.due);
    item.rect = rowRect(index);
    item.state.focusable = true;
    item.state.selectable = true;
    item.state.selected = current;
    // Selection stays with the current row when the focus is elsewhere; the focused state needs
    // both.
    item.state.focused = current && hasFocus();
    item.actions = {QAccessibleActionInterface::pressAction()};
    return item;
}

void DueCandidateList::doAccessibleItemAction(int index, const QString& action)
{
    // Another action or an index outside the rows is ignored before `m_current` is touched.
    if (action != QAccessibleActionInterface::pressAction() || index < 0 || index >= m_issues.size())
        return;
    m_current = index;
    choose(index);
}

int DueCandidateList::accessibleFocusItem() const
{
    const std::optional<qsizetype> current = currentRow();
    // -1 stands for no item, both for an empty list and while the focus is elsewhere.
    return current && hasFocus() ? int(*current) : -1;
}

} // namespace tessaly
