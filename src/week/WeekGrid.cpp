#include "week/WeekGrid.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WidgetAccessible.h"
#include "github/GitHubModel.h"
#include "issues/views/DueChipBinding.h"
#include "model/CalendarModel.h"
#include "week/AllDayBand.h"
#include "week/DueBand.h"
#include "week/EventMenu.h"
#include "week/HourArea.h"
#include "week/WeekHeader.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int morningHour = 7;

// What a dormant grid has missed.
constexpr unsigned MissedWeek = 1;
constexpr unsigned MissedDues = 2;
constexpr unsigned MissedSelection = 4;
constexpr unsigned MissedDraft = 8;

} // namespace

WeekGrid::WeekGrid(CalendarModel& model, GitHubModel& github, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_github(github)
{
    m_header = new WeekHeader(this);
    m_dueBand = new DueBand(m_model.clock(), this);
    m_allDayBand = new AllDayBand(this);
    m_scroll = new QScrollArea(this);
    m_hours = new HourArea;

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_hours);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Seven columns of the smallest width beside the scroll bar.
    m_scroll->setMinimumWidth(m_hours->minimumWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_hours->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_dueBand);
    layout->addWidget(m_allDayBand);
    layout->addWidget(m_scroll, 1);
    m_dueBand->hide();
    m_allDayBand->hide();

    // Pointer actions, bound to the model.
    const auto select = [this](const CalendarEvent& e) { m_model.setSelected(Selected(e)); };
    const auto move = [this](const CalendarEvent& e, const QDateTime& start) { m_model.move(e, start); };
    const auto menu = [this](const CalendarEvent& e, const QPoint& at) {
        EventMenu::popup(e, m_eventActions, at, this);
    };
    HourArea::Actions hourActions;
    hourActions.select = select;
    hourActions.deselect = [this] { deselect(); };
    hourActions.move = move;
    hourActions.create = [this](const QDateTime& a, const QDateTime& b) { m_model.newEvent(a, b); };
    hourActions.contextMenu = menu;
    m_hours->setActions(hourActions);

    AllDayBand::Actions bandActions;
    bandActions.select = select;
    bandActions.move = move;
    bandActions.canWrite = [this](const CalendarEvent& e) { return m_model.canWrite(e); };
    bandActions.contextMenu = menu;
    m_allDayBand->setActions(bandActions);

    m_dueBand->setChipActions(DueChipBinding::actions(m_github));
    m_dueBand->setOnSelect([this](const Deadline& item) { m_model.setSelected(Selected(item)); });

    connect(m_header, &WeekHeader::dayClicked, this, [this](const QDateTime& day) { m_model.go(day); });

    // What the models publish.
    connect(&m_model, &CalendarModel::weekEventsChanged, this, &WeekGrid::refreshWeek);
    connect(&m_model, &CalendarModel::anchorChanged, this, &WeekGrid::refreshWeek);
    connect(&m_model, &CalendarModel::weekStartChanged, this, &WeekGrid::refreshWeek);
    connect(&m_model, &CalendarModel::selectedChanged, this, &WeekGrid::refreshSelection);
    connect(&m_model, &CalendarModel::draftChanged, this, &WeekGrid::refreshDraft);
    connect(&m_model, &CalendarModel::draftEdited, this, &WeekGrid::refreshDraft);
    connect(&m_github, &GitHubModel::phaseChanged, this, &WeekGrid::githubChanged);
    connect(&m_github, &GitHubModel::issuesChanged, this, &WeekGrid::githubChanged);
    connect(&m_github, &GitHubModel::milestonesChanged, this, &WeekGrid::githubChanged);

    // 7:00 at the top once the scroll range is known.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_scrollPending)
            scrollToMorning();
    });

    m_minute.setSingleShot(true);
    m_minute.setTimerType(Qt::PreciseTimer);
    connect(&m_minute, &QTimer::timeout, this, &WeekGrid::refreshNow);

    m_today = m_model.clock().now().toLocalTime().date();
    m_hours->setNow(m_model.clock().now());
    refreshWeek();
    refreshSelection();
    refreshDraft();
    refreshColumnWidth();
    scheduleTick();
}

WeekGrid::~WeekGrid() = default;

void WeekGrid::setEventActions(EventActions actions)
{
    m_eventActions = std::move(actions);
}

void WeekGrid::setDueChipActions(DueChipActions actions)
{
    m_dueBand->setChipActions(std::move(actions));
}

void WeekGrid::setReduceMotion(bool on)
{
    m_hours->setReduceMotion(on);
}

bool WeekGrid::isRedDay(const QDateTime& day, const QList<CalendarEvent>& events)
{
    if (day.toLocalTime().date().dayOfWeek() == Qt::Sunday)
        return true;
    return std::any_of(events.cbegin(), events.cend(),
                       [](const CalendarEvent& e) { return e.calendarID.contains(u"#holiday@"_s); });
}

bool WeekGrid::isRedDay(const QDateTime& day) const
{
    return isRedDay(day, m_model.events(day));
}

QString WeekGrid::holidayName(const QList<CalendarEvent>& events)
{
    for (const CalendarEvent& e : events) {
        if (e.calendarID.contains(u"#holiday@"_s))
            return e.title;
    }
    return {};
}

bool WeekGrid::isTimed(const CalendarEvent& event)
{
    return !event.isAllDay && event.start.secsTo(event.end) < 86400;
}

qreal WeekGrid::columnWidth() const
{
    return m_hours->columnWidth();
}

bool WeekGrid::isToday(const QDateTime& day) const
{
    return day.toLocalTime().date() == m_today;
}

std::optional<QString> WeekGrid::selectedID() const
{
    const std::optional<Selected>& s = m_model.selected();
    if (!s)
        return std::nullopt;
    if (const CalendarEvent* e = s->event())
        return e->id;
    return s->deadline()->id();
}

void WeekGrid::deselect()
{
    // An open event draft keeps the selection: the editor belongs to it.
    if (!m_model.draft())
        m_model.setSelected(std::nullopt);
}

// ---------------------------------------------------------------- models

void WeekGrid::setDormant(bool dormant)
{
    if (dormant) {
        m_dormancy.sleep();
        return;
    }
    const unsigned missed = m_dormancy.wake();
    if (missed & MissedWeek)
        refreshWeek(); // and the dues with it
    else if (missed & MissedDues)
        githubChanged();
    if (missed & MissedSelection)
        refreshSelection();
    if (missed & MissedDraft)
        refreshDraft();
}

void WeekGrid::refreshWeek()
{
    if (m_dormancy.miss(MissedWeek))
        return;
    const QList<QDateTime> days = m_model.weekDays();
    QList<WeekHeader::Title> titles;
    QList<HourArea::Day> columns;
    QList<AllDayBand::Day> allDay;
    for (const QDateTime& day : days) {
        const QList<CalendarEvent> events = m_model.events(day);
        titles << WeekHeader::Title{day, isRedDay(day, events), isToday(day), holidayName(events)};
        HourArea::Day column{day, {}};
        AllDayBand::Day band{day, {}};
        for (const CalendarEvent& e : events)
            (isTimed(e) ? column.events : band.events) << e;
        columns << column;
        allDay << band;
    }
    m_header->setTitles(titles);
    m_hours->setDays(columns);
    m_allDayBand->setDays(allDay);
    m_allDayBand->setVisible(m_allDayBand->hasChips());
    refreshDues();
    // A new week: a screen reader speaks the selected item in it, else the
    // week's first day, and the selected item once the week's events come.
    const QDateTime first = days.isEmpty() ? QDateTime() : days.first();
    if (first != m_shownWeek) {
        m_shownWeek = first;
        m_announcePending = false;
        if (accessibilityActive() && isVisible() && !announceSelection()) {
            m_header->announceDay(0);
            m_announcePending = true;
        }
    } else if (m_announcePending && accessibilityActive() && isVisible() && announceSelection()) {
        m_announcePending = false;
    }
}

bool WeekGrid::announceSelection()
{
    return m_hours->announceSelection() || m_allDayBand->announceSelection();
}

void WeekGrid::githubChanged()
{
    m_duesFor.reset();
    refreshDues();
}

void WeekGrid::refreshDues()
{
    if (m_dormancy.miss(MissedDues))
        return;
    // A step publishes its dates and then its events: the dues of the
    // same days are looked up once.
    const QList<QDateTime> week = m_model.weekDays();
    if (m_duesFor && m_duesFor->first == week && m_duesFor->second == m_today)
        return;
    m_duesFor.emplace(week, m_today);
    QList<DueBand::Day> days;
    if (m_github.phase() == GitHubModel::Phase::Ready) {
        for (const QDateTime& day : week) {
            QList<Deadline> items = isToday(day) ? m_github.overdue() : QList<Deadline>{};
            items << m_github.dues(day);
            days << DueBand::Day{day, items};
        }
    }
    m_dueBand->setDays(days);
    m_dueBand->setVisible(m_dueBand->hasItems());
}

void WeekGrid::refreshSelection()
{
    if (m_dormancy.miss(MissedSelection))
        return;
    m_announcePending = false; // a selection speaks for itself
    const std::optional<QString> id = selectedID();
    m_hours->setSelectedID(id);
    m_allDayBand->setSelectedID(id);
    m_dueBand->setSelectedID(id);
}

void WeekGrid::refreshDraft()
{
    if (m_dormancy.miss(MissedDraft))
        return;
    m_hours->setDraft(m_model.draft());
}

void WeekGrid::refreshColumnWidth()
{
    const qreal width = m_hours->columnWidth();
    m_header->setColumnWidth(width);
    m_dueBand->setColumnWidth(width);
    m_allDayBand->setColumnWidth(width);
}

// ---------------------------------------------------------------- time

void WeekGrid::scheduleTick()
{
    // Just after the start of the next minute.
    const qint64 ms = m_model.clock().now().toMSecsSinceEpoch();
    const qint64 wait = 60000 - ((ms % 60000) + 60000) % 60000 + 50;
    m_minute.start(int(std::clamp<qint64>(wait, 50, 60050)));
}

void WeekGrid::refreshNow()
{
    const QDateTime now = m_model.clock().now();
    m_hours->setNow(now);
    const QDate today = now.toLocalTime().date();
    if (today != m_today) {
        m_today = today;
        refreshWeek(); // today's title and today's overdue items
    }
    scheduleTick();
}

// ---------------------------------------------------------------- view

bool WeekGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hours && event->type() == QEvent::Resize)
        refreshColumnWidth();
    return QWidget::eventFilter(watched, event);
}

void WeekGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from the task bar is no new showing of the grid.
    if (event->spontaneous())
        return;
    m_scrollPending = true;
    scrollToMorning();
    // Until the layout has settled, a change of the scroll range scrolls again.
    QTimer::singleShot(0, this, [this] {
        scrollToMorning();
        m_scrollPending = false;
    });
}

void WeekGrid::scrollToMorning()
{
    // The morning's line sits as far below the top as 0:00 sits below the
    // top of the hours, so its label, which straddles the line, shows whole.
    m_scroll->verticalScrollBar()->setValue(int(HourArea::hourY(morningHour) - HourArea::topInset));
}

} // namespace tessaly
