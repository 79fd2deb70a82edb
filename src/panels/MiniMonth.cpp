#include "panels/MiniMonth.h"

#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "core/Clock.h"
#include "model/CalendarModel.h"
#include "week/JaFormat.h"
#include "week/LocalCalendar.h"
#include "week/MonthGrid.h"

#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int monthInsetX = 12;
constexpr int monthInsetTop = 10;
constexpr int insetBottom = 6;
constexpr int stackSpacing = 6;
constexpr int headerHeight = 28;
constexpr int weekdayHeight = 16;
constexpr int rowSpacing = 2;
constexpr int cellHeight = 26;
constexpr int rows = 6;
constexpr qreal cornerRadius = 4;
constexpr int iconWidth = 30;
// Wide enough for seven columns of two digits and the month title.
constexpr int narrowestWidth = 7 * 24 + 2 * monthInsetX;
// The width of the sidebar it usually sits in.
constexpr int preferredWidth = 248;

QColor faded(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

int gridTop()
{
    return monthInsetTop + headerHeight + stackSpacing;
}

int rowTop(int row)
{
    return gridTop() + weekdayHeight + rowSpacing + row * (cellHeight + rowSpacing);
}

void fillRounded(QPainter& p, const QRectF& box, const QColor& colour)
{
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    p.fillPath(shape, colour);
}

} // namespace

// The pure part -----------------------------------------------------------------

QStringList MiniMonth::weekdayLabels(int weekStart)
{
    static const char16_t* const names[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    const int first = MonthGrid::firstWeekday(weekStart);
    QStringList labels;
    for (int i = 0; i < 7; ++i)
        labels.append(QString::fromUtf16(names[(first - 1 + i) % 7]));
    return labels;
}

MiniMonth::Grid MiniMonth::grid(const QDate& shown, int weekStart, const QDate& today, const DateInterval& shownWeek)
{
    const int first = MonthGrid::firstWeekday(weekStart);
    Grid grid;
    grid.monthStart = MonthGrid::monthStart(shown);
    if (!grid.monthStart.isValid())
        return grid;
    grid.title = JaFormat::month(grid.monthStart);
    grid.weekdays = weekdayLabels(first);
    for (const QList<QDate>& dates : MonthGrid::weeks(grid.monthStart, first)) {
        Week week;
        if (!dates.isEmpty())
            week.shown = shownWeek.contains(dates.first().startOfDay());
        for (const QDate& date : dates) {
            Day day{date};
            if (date == today)
                day.ink = Ink::Today;
            else if (date.month() != grid.monthStart.month())
                day.ink = Ink::OtherMonth;
            else if (date.dayOfWeek() == Qt::Sunday)
                day.ink = Ink::Sunday;
            week.days.append(day);
        }
        grid.weeks.append(week);
    }
    return grid;
}

// The widget --------------------------------------------------------------------

MiniMonth::MiniMonth(CalendarModel& model, QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
    , m_model(model)
    , m_clock(model.clock())
    , m_anchor(model.anchor())
    , m_previous(new IconButton(u"chevron.left"_s, u"前の月"_s, [this] { leaf(-1); }, this))
    , m_next(new IconButton(u"chevron.right"_s, u"次の月"_s, [this] { leaf(1); }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    placeButtons();
    connect(&model, &CalendarModel::anchorChanged, this, &MiniMonth::anchorMoved);
    connect(&model, &CalendarModel::weekStartChanged, this, [this] {
        update();
        accessibleItemsChanged();
    });
    // Today moves on with the model's day watcher, which sets the anchor; the
    // lists of today change with it.
    connect(&model, &CalendarModel::todayEventsChanged, this, qOverload<>(&QWidget::update));
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void MiniMonth::anchorMoved()
{
    // The week table moved: show its month again. The model signals every
    // assignment, also of the same day; that is no move.
    if (m_model.anchor() != m_anchor)
        m_month.reset();
    m_anchor = m_model.anchor();
    update();
    accessibleItemsChanged();
}

void MiniMonth::leaf(int months)
{
    const QDate start = grid().monthStart;
    if (!start.isValid())
        return;
    m_month = MonthGrid::monthStart(MonthGrid::shift(start, months));
    update();
    accessibleItemsChanged();
}

MiniMonth::Grid MiniMonth::grid() const
{
    const QDate shown = m_month ? *m_month : LocalCalendar::day(m_model.anchor());
    return grid(shown, m_model.weekStart(), LocalCalendar::day(m_clock.now()), m_model.weekRange());
}

qreal MiniMonth::columnWidth() const
{
    return (width() - 2 * monthInsetX) / 7.0;
}

QRect MiniMonth::rowRect(int row) const
{
    if (row < 0 || row >= rows)
        return {};
    return QRect(monthInsetX, rowTop(row), width() - 2 * monthInsetX, cellHeight);
}

QRect MiniMonth::cellRect(const QDate& day) const
{
    const Grid g = grid();
    for (int r = 0; r < g.weeks.size(); ++r) {
        const QList<Day>& days = g.weeks[r].days;
        for (int c = 0; c < days.size(); ++c) {
            if (days[c].date == day) {
                const qreal left = monthInsetX + c * columnWidth();
                return QRectF(left, rowTop(r), columnWidth(), cellHeight).toAlignedRect();
            }
        }
    }
    return {};
}

QSize MiniMonth::sizeHint() const
{
    return QSize(preferredWidth, rowTop(rows - 1) + cellHeight + insetBottom);
}

QSize MiniMonth::minimumSizeHint() const
{
    return QSize(narrowestWidth, sizeHint().height());
}

void MiniMonth::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void MiniMonth::placeButtons()
{
    const int y = monthInsetTop + (headerHeight - m_next->height()) / 2;
    m_next->move(width() - monthInsetX - iconWidth, y);
    m_previous->move(width() - monthInsetX - 2 * iconWidth, y);
}

std::optional<QDate> MiniMonth::dayAt(const QPoint& pos) const
{
    const Grid g = grid();
    for (int r = 0; r < g.weeks.size(); ++r) {
        if (!rowRect(r).contains(pos))
            continue;
        const int c = int((pos.x() - monthInsetX) / columnWidth());
        if (c >= 0 && c < g.weeks[r].days.size())
            return g.weeks[r].days[c].date;
    }
    return std::nullopt;
}

void MiniMonth::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Grid g = grid();
    const qreal column = columnWidth();

    // Header: the month, the chevrons are child buttons.
    p.setFont(OrbanaToolsDesign::font(15, QFont::Bold));
    p.setPen(OrbanaToolsDesign::primary());
    const QRect title(monthInsetX, monthInsetTop, width() - 2 * monthInsetX - 2 * iconWidth - 4, headerHeight);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(g.title, Qt::ElideRight, title.width()));

    // Weekday row.
    p.setFont(OrbanaToolsDesign::font(11.5));
    p.setPen(OrbanaToolsDesign::muted());
    for (int i = 0; i < g.weekdays.size(); ++i)
        p.drawText(QRectF(monthInsetX + i * column, gridTop(), column, weekdayHeight), Qt::AlignCenter, g.weekdays[i]);

    // Weeks.
    const QFont regular = OrbanaToolsDesign::font(12);
    const QFont bold = OrbanaToolsDesign::font(12, QFont::Bold);
    for (int r = 0; r < g.weeks.size(); ++r) {
        const Week& week = g.weeks[r];
        if (week.shown)
            fillRounded(p, rowRect(r), faded(OrbanaToolsDesign::accent(), 0.1));
        for (int c = 0; c < week.days.size(); ++c) {
            const Day& day = week.days[c];
            const QRectF cell(monthInsetX + c * column, rowTop(r), column, cellHeight);
            QColor ink;
            switch (day.ink) {
            case Ink::Today:
                fillRounded(p, cell, OrbanaToolsDesign::accent());
                ink = OrbanaToolsDesign::background();
                break;
            case Ink::OtherMonth:
                ink = faded(OrbanaToolsDesign::muted(), 0.6);
                break;
            case Ink::Sunday:
                ink = OrbanaToolsDesign::red();
                break;
            case Ink::Plain:
                ink = OrbanaToolsDesign::primary();
                break;
            }
            p.setFont(day.ink == Ink::Today ? bold : regular);
            p.setPen(ink);
            p.drawText(cell, Qt::AlignCenter, QString::number(day.date.day()));
        }
    }
}

void MiniMonth::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? dayAt(event->position().toPoint()) : std::nullopt;
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void MiniMonth::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QDate> pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || dayAt(event->position().toPoint()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    goTo(*pressed);
}

void MiniMonth::goTo(const QDate& day)
{
    const QDateTime start = day.startOfDay();
    if (start.isValid())
        m_model.go(start);
    m_month.reset();
    update();
    accessibleItemsChanged();
}

// Screen readers ------------------------------------------------------------------

namespace {

constexpr int titleItems = 1;
constexpr int weekdayItems = 7;

} // namespace

int MiniMonth::accessibleItemCount() const
{
    const Grid g = grid();
    return g.weeks.isEmpty() ? 0 : titleItems + weekdayItems + int(g.weeks.size()) * 7;
}

QString MiniMonth::accessibleItemKey(int index) const
{
    if (index < titleItems)
        return u"title"_s;
    if (index < titleItems + weekdayItems)
        return u"weekday/"_s + QString::number(index - titleItems);
    const int day = index - titleItems - weekdayItems;
    const Grid g = grid();
    return g.weeks.value(day / 7).days.value(day % 7).date.toString(Qt::ISODate);
}

AccessibleItem MiniMonth::accessibleItem(int index) const
{
    AccessibleItem item;
    const Grid g = grid();
    const qreal column = columnWidth();
    if (index < titleItems) {
        item.role = QAccessible::Heading;
        item.name = g.title;
        item.rect = QRect(monthInsetX, monthInsetTop, width() - 2 * monthInsetX - 2 * iconWidth - 4, headerHeight);
        return item;
    }
    if (index < titleItems + weekdayItems) {
        const int c = index - titleItems;
        item.role = QAccessible::ColumnHeader;
        item.name = g.weekdays.value(c);
        item.rect = QRectF(monthInsetX + c * column, gridTop(), column, weekdayHeight).toAlignedRect();
        return item;
    }
    const int at = index - titleItems - weekdayItems;
    const int r = at / 7;
    const int c = at % 7;
    const Week week = g.weeks.value(r);
    const Day day = week.days.value(c);
    item.role = QAccessible::Button;
    item.name = JaFormat::fullDay(day.date);
    if (day.ink == Ink::Today)
        item.name += u"、今日"_s;
    item.rect = QRectF(monthInsetX + c * column, rowTop(r), column, cellHeight).toAlignedRect();
    item.state.focusable = true;
    item.state.selectable = true;
    item.state.selected = week.shown;
    item.actions = {QAccessibleActionInterface::pressAction()};
    return item;
}

void MiniMonth::doAccessibleItemAction(int index, const QString& action)
{
    const int at = index - titleItems - weekdayItems;
    if (at < 0 || action != QAccessibleActionInterface::pressAction())
        return;
    const QDate day = grid().weeks.value(at / 7).days.value(at % 7).date;
    if (day.isValid())
        goTo(day);
}

} // namespace tessaly
