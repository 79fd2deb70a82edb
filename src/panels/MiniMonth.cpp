/*
 * Lays out, paints and operates a one-month calendar around one optional value, m_month: while
 * set, that month shows; while empty, the month of the model's anchor does. No layout is cached:
 * painting, hit testing and the screen reader's items each rebuild the grid from the model, the
 * clock and that value, and place it by the same row and column arithmetic, so they agree. A
 * click, a key or a screen reader's press on a day ends in goTo(), which asks the model to move.
 * Leafing and moving then call both update() for the picture and accessibleItemsChanged() for the
 * screen reader.
 */
#include "panels/MiniMonth.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "core/Clock.h"
#include "model/CalendarModel.h"
#include "week/JaFormat.h"
#include "week/LocalCalendar.h"
#include "week/MonthGrid.h"
#include "week/MonthItems.h"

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

// Scales the colour's own alpha instead of replacing it: alpha 0.5 at opacity 0.6 becomes 0.3.
QColor faded(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

int gridTop()
{
    return monthInsetTop + headerHeight + stackSpacing;
}

// Row 0 starts at 44 + 16 + 2 = 62 and each further row 28 lower, so row 5 starts at 202.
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
    // The table starts at Sunday while `first` counts from 1, hence the - 1. With Monday first
    // (2), i = 0 reads index 1 and i = 6 wraps from 7 to index 0, Sunday.
    for (int i = 0; i < 7; ++i)
        labels.append(QString::fromUtf16(names[(first - 1 + i) % 7]));
    return labels;
}

MiniMonth::Grid MiniMonth::grid(const QDate& shown, int weekStart, const QDate& today, const DateInterval& shownWeek)
{
    const int first = MonthGrid::firstWeekday(weekStart);
    Grid grid;
    grid.monthStart = MonthGrid::monthStart(shown);
    // Without a valid month the weeks stay empty, so the loops over them draw nothing and find no
    // day.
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
            // The order of the tests is the precedence: today keeps its mark even in a row's days
            // from a neighbouring month. Comparing month numbers without the year is enough, since
            // six weeks never reach the same month of another year.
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
    : MonthGridView(parent)
    , m_model(model)
    , m_clock(model.clock())
    , m_anchor(model.anchor())
    , m_previous(new IconButton(u"chevron.left"_s, u"前の月"_s, [this] { leaf(-1); }, this))
    , m_next(new IconButton(u"chevron.right"_s, u"次の月"_s, [this] { leaf(1); }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The days are one Tab stop, after the chevrons above them.
    setFocusPolicy(Qt::StrongFocus);
    FocusWatch::setControlsFirst(this);
    // No layout manages the chevrons, so they are placed here and again on each resize.
    placeButtons();
    connect(&model, &CalendarModel::anchorChanged, this, &MiniMonth::anchorMoved);
    // A leafed month stays leafed here: only the order of the columns and the dates in the rows
    // change.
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
    // Stored after the comparison above, which would otherwise find both equal and never return to
    // following.
    m_anchor = m_model.anchor();
    update();
    accessibleItemsChanged();
}

void MiniMonth::leaf(int months)
{
    const QDate start = grid().monthStart;
    if (!start.isValid())
        return;
    turnKeyboardDay(months);
    // Counted from the month on show, so calls add up: two steps of 1 from December lead to
    // February. Leafing back to the anchor's own month still leaves m_month set, and the widget
    // then counts as leafed.
    m_month = MonthGrid::monthStart(MonthGrid::shift(start, months));
    update();
    accessibleItemsChanged();
}

int MiniMonth::shownWeekStart() const
{
    return MonthGrid::firstWeekday(m_model.weekStart());
}

QList<QDate> MiniMonth::keyboardStarts() const
{
    return {LocalCalendar::day(m_model.anchor()), LocalCalendar::day(m_clock.now())};
}

MiniMonth::Grid MiniMonth::grid() const
{
    // Today is read from the clock at each call and not stored, so a repaint after midnight marks
    // the new day.
    const QDate shown = m_month ? *m_month : LocalCalendar::day(m_model.anchor());
    return grid(shown, m_model.weekStart(), LocalCalendar::day(m_clock.now()), m_model.weekRange());
}

QDate MiniMonth::shownMonth() const
{
    // Without making the whole grid: the keys and the painting ask often.
    return MonthGrid::monthStart(m_month ? *m_month : LocalCalendar::day(m_model.anchor()));
}

qreal MiniMonth::columnWidth() const
{
    // Kept fractional so that seven columns fill the width exactly: 224 / 7 = 32 at a width of
    // 248, but 226 / 7, about 32.29, at 250.
    return (width() - 2 * monthInsetX) / 7.0;
}

QRect MiniMonth::rowRect(int row) const
{
    // A row outside the grid gets an empty rectangle, which contains no point.
    if (row < 0 || row >= rows)
        return {};
    return QRect(monthInsetX, rowTop(row), width() - 2 * monthInsetX, cellHeight);
}

QRect MiniMonth::cellRect(const QDate& day) const
{
    // Searches the grid on show, so days of the neighbouring months in its outer weeks are found
    // too. toAlignedRect() rounds outwards, so with a fractional column width two neighbours may
    // overlap by a pixel.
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
    // 202 + 26 + 6 = 234 pixels. The height counts six rows whatever the month, so leafing never
    // resizes the widget.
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
    // Counted from the right edge: at a width of 248 the next button stands at 206 and the
    // previous one at 176.
    m_next->move(width() - monthInsetX - iconWidth, y);
    m_previous->move(width() - monthInsetX - 2 * iconWidth, y);
}

std::optional<QDate> MiniMonth::dayAt(const QPoint& pos) const
{
    const Grid g = grid();
    for (int r = 0; r < g.weeks.size(); ++r) {
        // The 2-pixel gaps between rows belong to no row, so a point there gives no day.
        if (!rowRect(r).contains(pos))
            continue;
        // At a width of 248, x = 110 gives 98 / 32, cut down to column 3. The row's rectangle has
        // already confined x to the columns.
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
    // Leaves out both chevrons and a 4-pixel gap, so a long title is elided before it runs under
    // them: 160 pixels remain at a width of 248.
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
        // Painted before the row's days, so that today's square and the numbers lie on top of the
        // highlight.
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

    // The keyboard's day.
    if (FocusRing::shown(this)) {
        // The ring comes last so that no fill covers it. The rectangle is empty when the
        // keyboard's day is not in the grid on show, and then no ring is drawn.
        const QRect cell = cellRect(keyboardDay());
        if (!cell.isEmpty())
            FocusRing::paint(p, QRectF(cell), cornerRadius);
    }
}

void MiniMonth::mousePressEvent(QMouseEvent* event)
{
    // Only remembers the day; the move waits for the release. A press of another button, or
    // outside the days, clears what was remembered.
    m_pressed = event->button() == Qt::LeftButton ? dayAt(event->position().toPoint()) : std::nullopt;
    if (m_pressed)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void MiniMonth::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared in one step, so a press serves one release at most. Letting go over
    // another day, or off the grid, cancels the click.
    const std::optional<QDate> pressed = std::exchange(m_pressed, std::nullopt);
    if (event->button() != Qt::LeftButton || !pressed || dayAt(event->position().toPoint()) != pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    goTo(*pressed);
}

void MiniMonth::goTo(const QDate& day)
{
    setKeyboardDay(day);
    const QDateTime start = day.startOfDay();
    // A date without a valid start leaves the model where it is.
    if (start.isValid())
        m_model.go(start);
    // Needed besides anchorMoved(): choosing the day the anchor is already on is no move there,
    // and the leafed month would stay.
    m_month.reset();
    update();
    accessibleItemsChanged();
}

// Screen readers ------------------------------------------------------------------

AccessibleItem MiniMonth::accessibleItem(int index) const
{
    // Index 0 is the title, the next seven are the weekday letters, and dayOf() turns later ones
    // into a day's place counted from 0; it is negative before the days.
    const Grid g = grid();
    const qreal column = columnWidth();
    if (index == 0)
        return MonthItems::title(g.title, QRect(monthInsetX, monthInsetTop,
                                                width() - 2 * monthInsetX - 2 * iconWidth - 4, headerHeight));
    const int at = MonthItems::dayOf(index);
    if (at < 0) {
        const int c = index - 1;
        return MonthItems::weekday(g.weekdays.value(c),
                                   QRectF(monthInsetX + c * column, gridTop(), column, weekdayHeight).toAlignedRect());
    }
    // Days are counted row by row: place 9 is row 1, column 2.
    const int r = at / 7;
    const int c = at % 7;
    // value() yields an empty week or day when the place is not in the grid, as with an invalid
    // month, where indexing would read out of bounds.
    const Week week = g.weeks.value(r);
    const Day day = week.days.value(c);
    AccessibleItem item = MonthItems::day(day.date, day.ink == Ink::Today, hasFocus() && day.date == keyboardDay(),
                                          QRectF(monthInsetX + c * column, rowTop(r), column, cellHeight).toAlignedRect());
    // Selection belongs to the whole row, so its seven days share it.
    item.state.selected = week.shown;
    return item;
}

void MiniMonth::doAccessibleItemAction(int index, const QString& action)
{
    // For the title and the weekday letters the place is negative, so value() gives an invalid
    // date and the press does nothing.
    const QDate day = days().value(MonthItems::dayOf(index));
    if (action == QAccessibleActionInterface::pressAction() && day.isValid())
        goTo(day);
}

} // namespace tessaly
