/*
 * Draws a month calendar and turns clicks, keys and screen reader presses into picked days.
 * m_month, the first of the month shown, decides the grid; m_selected and m_from add the marks and
 * the earliest day. These routes meet in pick(), which refuses disabled days and emits picked()
 * without touching m_selected, so the owner answers with setSelected(). Painting, hit testing and
 * accessible items share cellRect(), so what is seen, clicked and announced stays in the same
 * place.
 */
#include "week/MonthPicker.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WidgetAccessible.h"
#include "core/Clock.h"
#include "platform/UserDefaults.h"
#include "week/JaFormat.h"
#include "week/LocalCalendar.h"
#include "week/MonthItems.h"

#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Seven columns of columnWidth fill this exactly (7 * 30 = 210); change them together.
constexpr int pickerWidth = 210;
constexpr int stackSpacing = 6;
constexpr int headerHeight = 28;
constexpr int weekdayHeight = 16;
constexpr int columnWidth = 30;
constexpr int cellWidth = 28;
constexpr int cellHeight = 26;
constexpr int rows = 6;
constexpr qreal cellRadius = 6;
constexpr int iconWidth = 30;

QColor pickerFaded(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// The red of Sundays in the weekday row.
QColor sundayRed()
{
    return OrbanaToolsDesign::dynamic(QColor(255, 69, 58), QColor(255, 59, 48));
}

} // namespace

MonthPicker::MonthPicker(const QDateTime& selected, std::optional<QDateTime> from, QWidget* parent)
    : MonthPicker(selected, std::move(from), Clock::system(), parent)
{
}

// The clock is kept as a pointer and asked again at later paints, so it must outlive the picker.
// m_month starts at the current month, which stays on show if the selected moment is invalid.
MonthPicker::MonthPicker(const QDateTime& selected, std::optional<QDateTime> from, const Clock& clock,
                         QWidget* parent)
    : MonthGridView(parent)
    , m_clock(&clock)
    , m_selected(selected)
    , m_from(std::move(from))
    , m_month(MonthGrid::monthStart(LocalCalendar::day(clock.now())))
    , m_previous(new IconButton(u"chevron.left"_s, u"前の月"_s, [this] { shift(-1); }, this))
    , m_next(new IconButton(u"chevron.right"_s, u"次の月"_s, [this] { shift(1); }, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The days are one Tab stop, after the chevrons above them.
    setFocusPolicy(Qt::StrongFocus);
    FocusWatch::setControlsFirst(this);
    m_next->move(pickerWidth - iconWidth, 0);
    m_previous->move(pickerWidth - 2 * iconWidth, 0);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == "weekStart"_L1)
            readFirstWeekday();
    });
    readFirstWeekday();
    showSelectedMonth();
}

// Leaves the month shown as it is, even when the new day lies outside it. The grid is built just
// for an active screen reader, which is told the old and new item; a day outside the grid counts
// as -1.
void MonthPicker::setSelected(const QDateTime& selected)
{
    const QList<QDate> shown = accessibilityActive() ? days() : QList<QDate>{};
    const int before = MonthItems::itemOf(int(shown.indexOf(LocalCalendar::day(m_selected))));
    m_selected = selected;
    update();
    if (!shown.isEmpty())
        accessibleSelectionMoved(before, MonthItems::itemOf(int(shown.indexOf(LocalCalendar::day(m_selected)))));
}

void MonthPicker::setFrom(std::optional<QDateTime> from)
{
    m_from = std::move(from);
    update();
}

void MonthPicker::shift(int months)
{
    // Must come before m_month changes: the keyboard day is looked up in the month still shown.
    // Afterwards the remembered day would count as outside it, and a fallback day would be moved
    // instead.
    turnKeyboardDay(months);
    m_month = MonthGrid::monthStart(MonthGrid::shift(m_month, months));
    update();
    accessibleItemsChanged();
}

// Brings the keyboard day back to the selection even if its month is already on show; the screen
// reader hears of new items just when the month really changes. An invalid selection changes
// nothing.
void MonthPicker::showSelectedMonth()
{
    const QDate day = LocalCalendar::day(m_selected);
    const QDate start = MonthGrid::monthStart(day);
    if (!start.isValid())
        return;
    setKeyboardDay(day);
    update();
    if (start != m_month) {
        m_month = start;
        accessibleItemsChanged();
    }
}

bool MonthPicker::isDisabled(const QDate& day) const
{
    return m_from && day < LocalCalendar::day(*m_from);
}

// In order of preference: the selected day, today, then the earliest day. The first two are left
// out when disabled, so the keyboard does not start on a day that pick() would refuse because of
// m_from.
QList<QDate> MonthPicker::keyboardStarts() const
{
    QList<QDate> starts;
    for (const QDate& day : {LocalCalendar::day(m_selected), LocalCalendar::day(m_clock->now())}) {
        if (!isDisabled(day))
            starts << day;
    }
    if (m_from)
        starts << LocalCalendar::day(*m_from);
    return starts;
}

QDate MonthPicker::keyboardLimit(const QDate& day) const
{
    // A move past the earliest day stops on it: with 12 May as the limit, Up from 15 May aims at 8
    // May and lands on 12 May.
    return m_from && day.isValid() ? std::max(day, LocalCalendar::day(*m_from)) : day;
}

void MonthPicker::keyboardMoved(const QDate& day)
{
    // The comparison keeps a move onto the day already selected from reporting it again.
    if (m_picksAsKeysMove && day != LocalCalendar::day(m_selected))
        pick(day);
}

void MonthPicker::pick(const QDate& day)
{
    if (!day.isValid() || isDisabled(day))
        return;
    // A day from a neighbouring month is remembered too, but keyboardDay() ignores it until that
    // month is shown.
    setKeyboardDay(day);
    // Reports the start of the local day; the time of day in m_selected is not carried over, so an
    // owner that needs it has to add it.
    Q_EMIT picked(day.startOfDay());
}

void MonthPicker::readFirstWeekday()
{
    m_firstWeekday = MonthGrid::storedFirstWeekday();
    update();
}

QList<QList<MonthGrid::Cell>> MonthPicker::cells() const
{
    std::optional<QDate> from;
    if (m_from)
        from = LocalCalendar::day(*m_from);
    return MonthGrid::cells(m_month, m_firstWeekday, LocalCalendar::day(m_selected),
                            LocalCalendar::day(m_clock->now()), from);
}

int MonthPicker::gridTop() const
{
    // With the present sizes 28 + 6 + 16 + 6 = 56.
    return headerHeight + stackSpacing + weekdayHeight + stackSpacing;
}

QSize MonthPicker::sizeHint() const
{
    // Room for six rows whatever the month, so the height does not jump as months turn: 56 + 6 *
    // 26 + 5 * 6 = 242.
    return QSize(pickerWidth, gridTop() + rows * cellHeight + (rows - 1) * stackSpacing);
}

// Gives the full column width, wider than the painted cell, so neighbouring days leave no dead
// strip between them. The second row starts at 56 + 1 * (26 + 6) = 88. A day outside the grid
// gives an empty rectangle.
QRect MonthPicker::cellRect(const QDate& day) const
{
    const auto grid = MonthGrid::weeks(m_month, m_firstWeekday);
    for (int w = 0; w < grid.size(); ++w) {
        const int d = int(grid[w].indexOf(day));
        if (d >= 0)
            return QRect(d * columnWidth, gridTop() + w * (cellHeight + stackSpacing), columnWidth, cellHeight);
    }
    return {};
}

// Disabled days and the gaps between rows give no day, so a press there starts no pick.
std::optional<QDate> MonthPicker::dayAt(const QPoint& pos) const
{
    for (const auto& row : cells()) {
        for (const MonthGrid::Cell& cell : row) {
            if (!cell.disabled && cellRect(cell.day).contains(pos))
                return cell.day;
        }
    }
    return std::nullopt;
}

void MonthPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Month title.
    p.setFont(OrbanaToolsDesign::font(13, QFont::Bold));
    p.setPen(OrbanaToolsDesign::primary());
    p.drawText(QRect(0, 0, pickerWidth - 2 * iconWidth - 4, headerHeight),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, JaFormat::month(m_month));

    // Weekday row.
    p.setFont(OrbanaToolsDesign::font(11.5));
    const int weekdayTop = headerHeight + stackSpacing;
    for (int i = 0; i < 7; ++i) {
        const int weekday = MonthGrid::weekdayOfColumn(i, m_firstWeekday);
        p.setPen(weekday == 0 ? pickerFaded(sundayRed(), 0.8) : OrbanaToolsDesign::muted());
        p.drawText(QRect(i * columnWidth, weekdayTop, columnWidth, weekdayHeight), Qt::AlignCenter,
                   JaFormat::weekdaySymbol(weekday));
    }

    // Days.
    const QFont regular = OrbanaToolsDesign::font(13);
    const QFont bold = OrbanaToolsDesign::font(13, QFont::Bold);
    for (const auto& row : cells()) {
        for (const MonthGrid::Cell& cell : row) {
            const QRect column = cellRect(cell.day);
            // Centres the 28 pixel cell in its 30 pixel column, one pixel free on either side.
            const QRectF box(column.x() + (columnWidth - cellWidth) / 2.0, column.y(), cellWidth, cellHeight);
            if (cell.selected || cell.today) {
                QPainterPath shape;
                shape.addRoundedRect(box, cellRadius, cellRadius);
                p.fillPath(shape, cell.selected ? OrbanaToolsDesign::accent()
                                                : pickerFaded(OrbanaToolsDesign::accent(), 0.12));
            }
            QColor ink;
            // The order decides when marks overlap: selected wins over disabled, and disabled over
            // the month. It matches the fill above, where selected also wins over today.
            if (cell.selected)
                ink = OrbanaToolsDesign::background(); // the text colour on accent fills
            else if (cell.disabled)
                ink = pickerFaded(OrbanaToolsDesign::muted(), 0.4);
            else if (cell.inMonth)
                ink = OrbanaToolsDesign::primary();
            else
                ink = OrbanaToolsDesign::muted();
            p.setFont(cell.selected || cell.today ? bold : regular);
            p.setPen(ink);
            p.drawText(box, Qt::AlignCenter, QString::number(cell.day.day()));
        }
    }

    // The keyboard's day.
    if (FocusRing::shown(this)) {
        const QRect column = cellRect(keyboardDay());
        // With no rectangle for the day there is nothing to ring.
        if (!column.isEmpty())
            FocusRing::paint(p, QRectF(column.x() + (columnWidth - cellWidth) / 2.0, column.y(), cellWidth, cellHeight),
                             cellRadius);
    }
}

void MonthPicker::mousePressEvent(QMouseEvent* event)
{
    // Just remembers the day; the pick waits for the release, so dragging off the day cancels it.
    if (event->button() == Qt::LeftButton)
        m_pressed = dayAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void MonthPicker::mouseReleaseEvent(QMouseEvent* event)
{
    // Clears the remembered day whatever the outcome, so a later release cannot complete an old
    // press.
    const std::optional<QDate> pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() == Qt::LeftButton && pressed && dayAt(event->position().toPoint()) == pressed) {
        pick(*pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MonthPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window returns; the
    // month the user had turned to is kept then. A show from within the program starts again at
    // the selection.
    if (!event->spontaneous())
        showSelectedMonth();
}

// Screen readers ------------------------------------------------------------------

AccessibleItem MonthPicker::accessibleItem(int index) const
{
    if (index == 0)
        return MonthItems::title(JaFormat::month(m_month), QRect(0, 0, pickerWidth - 2 * iconWidth - 4, headerHeight));
    // Items 1 to 7 are the weekday letters, so item 1 is column 0. The rectangles repeat those in
    // paintEvent() and must change with them.
    if (MonthItems::dayOf(index) < 0) {
        const int column = index - 1;
        return MonthItems::weekday(JaFormat::weekdaySymbol(MonthGrid::weekdayOfColumn(column, m_firstWeekday)),
                                   QRect(column * columnWidth, headerHeight + stackSpacing, columnWidth, weekdayHeight));
    }
    const QDate day = days().value(MonthItems::dayOf(index));
    const QDate today = LocalCalendar::day(m_clock->now());
    AccessibleItem item = MonthItems::day(day, day == today, hasFocus() && day == keyboardDay(), cellRect(day));
    item.state.selected = day == LocalCalendar::day(m_selected);
    // Taking the press action away matches the mouse, which cannot pick a disabled day either.
    if (isDisabled(day)) {
        item.state.disabled = true;
        item.actions.clear();
    }
    return item;
}

void MonthPicker::doAccessibleItemAction(int index, const QString& action)
{
    // The title and the weekdays have day -1, for which value() returns an invalid date that
    // pick() ignores.
    if (action == QAccessibleActionInterface::pressAction())
        pick(days().value(MonthItems::dayOf(index)));
}

} // namespace tessaly
