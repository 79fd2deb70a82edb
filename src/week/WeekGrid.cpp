#include "week/WeekGrid.h"

#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/RovingFocus.h"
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
#include <QFocusEvent>
#include <QKeyEvent>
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
    hourActions.key = [this](RovingFocus::Key key) { return keyPressed(key); };
    hourActions.place = [this](const WeekKeys::Place& place) { clickedAt(place); };
    m_hours->setActions(hourActions);

    AllDayBand::Actions bandActions;
    bandActions.select = select;
    bandActions.move = move;
    bandActions.canWrite = [this](const CalendarEvent& e) { return m_model.canWrite(e); };
    bandActions.contextMenu = menu;
    bandActions.key = hourActions.key;
    bandActions.place = hourActions.place;
    m_allDayBand->setActions(bandActions);
    m_allDayBand->installEventFilter(this);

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
    connect(&m_model, &CalendarModel::saved, this, &WeekGrid::keyToSaved);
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
    refreshKeys();
    refreshDues();
    // A new week with the keyboard in its day titles: the day the keyboard
    // is on in it is spoken (in the events, the keys' place speaks as it
    // moves, above).
    const QDateTime first = days.isEmpty() ? QDateTime() : days.first();
    if (first != m_shownWeek) {
        m_shownWeek = first;
        if (accessibilityActive() && m_header->hasFocus())
            m_header->announceDay(m_header->accessibleFocusItem());
    }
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
    const std::optional<QString> id = selectedID();
    // The keyboard follows a selection made elsewhere (a search result, the
    // model); a click has put it on the chip or block clicked already.
    if (id && (!m_keyPlace || m_keyPlace->id != *id)) {
        if (const std::optional<WeekKeys::Place> place = m_keys.firstOf(*id))
            setKeyPlace(place);
    }
    m_hours->setSelectedID(id);
    m_allDayBand->setSelectedID(id);
    m_dueBand->setSelectedID(id);
}

// ---------------------------------------------------------------- keyboard

void WeekGrid::refreshKeys()
{
    const QList<HourArea::Day>& hours = m_hours->days();
    const QList<AllDayBand::Day>& band = m_allDayBand->days();
    QList<WeekKeys::Day> days;
    for (qsizetype d = 0; d < std::max(hours.size(), band.size()); ++d) {
        WeekKeys::Day day;
        if (d < band.size())
            for (const CalendarEvent& e : band[d].events)
                day.allDay << e.id;
        if (d < hours.size()) {
            const QDateTime start = hours[d].start;
            for (const CalendarEvent& e : hours[d].events)
                day.timed << WeekKeys::Timed{e.id, int(std::max<qint64>(0, start.secsTo(e.start) / 60))};
        }
        days << day;
    }
    m_keys = WeekKeys(days);
    // The event the keyboard was on, where it is now (moved by the keys to
    // another day), or none once it is gone (deleted, another week).
    std::optional<WeekKeys::Place> place = m_keyPlace;
    if (place && !m_keys.contains(*place))
        place = m_keys.firstOf(place->id);
    // With the keyboard in the events, it stays on one: the selected one,
    // else the first of the same day, else of the week, once there is one.
    QWidget* focused = m_hours->hasFocus() ? static_cast<QWidget*>(m_hours)
        : m_allDayBand->hasFocus()         ? static_cast<QWidget*>(m_allDayBand)
                                           : nullptr;
    const bool lost = focused && !place;
    if (lost)
        place = entryPlace(m_keyDay);
    const bool moved = focused && place && m_keyPlace && *place != *m_keyPlace;
    m_keyPlace.reset();
    setKeyPlace(place);
    if (moved && !lost) {
        // Its event moved to another day (by Alt and an arrow): the
        // keyboard went along, and speaks it there.
        QWidget* owner = keyOwner(*place);
        if (owner != focused)
            owner->setFocus(Qt::OtherFocusReason);
        else if (owner == m_hours)
            m_hours->announceKeyPlace();
        else
            m_allDayBand->announceKeyPlace();
    }
    if (lost && place) {
        QWidget* owner = keyOwner(*place);
        if (owner != focused)
            owner->setFocus(Qt::OtherFocusReason); // and it speaks the place
        else if (owner == m_hours)
            m_hours->announceKeyPlace();
        else
            m_allDayBand->announceKeyPlace();
    }
}

void WeekGrid::setKeyPlace(std::optional<WeekKeys::Place> place)
{
    m_keyPlace = std::move(place);
    if (m_keyPlace)
        m_keyDay = m_keyPlace->day;
    const bool chip = m_keyPlace && m_keys.isAllDay(*m_keyPlace);
    m_allDayBand->setKeyPlace(chip ? m_keyPlace : std::nullopt);
    m_hours->setKeyPlace(chip ? std::nullopt : m_keyPlace);
    // One Tab stop for the events: the band or the area that holds the
    // keyboard's place (or where it will start); both take clicks.
    const std::optional<WeekKeys::Place> stop = m_keyPlace ? m_keyPlace : entryPlace();
    const bool stopIsChip = stop && m_keys.isAllDay(*stop);
    m_allDayBand->setFocusPolicy(stop && stopIsChip ? Qt::StrongFocus : Qt::ClickFocus);
    m_hours->setFocusPolicy(stop && !stopIsChip ? Qt::StrongFocus : Qt::ClickFocus);
}

std::optional<WeekKeys::Place> WeekGrid::entryPlace(std::optional<int> day) const
{
    if (const std::optional<QString> id = selectedID())
        if (const std::optional<WeekKeys::Place> place = m_keys.firstOf(*id))
            return place;
    if (!day) {
        const QList<QDateTime> days = m_model.weekDays();
        for (int d = 0; d < days.size(); ++d)
            if (isToday(days[d]))
                day = d;
    }
    return m_keys.entry(day.value_or(-1));
}

QWidget* WeekGrid::keyOwner(const WeekKeys::Place& place) const
{
    return m_keys.isAllDay(place) ? static_cast<QWidget*>(m_allDayBand) : static_cast<QWidget*>(m_hours);
}

QRect WeekGrid::keyRect(const WeekKeys::Place& place) const
{
    const std::optional<QRectF> rect = m_keys.isAllDay(place) ? m_allDayBand->chipRect(place.day, place.id)
                                                              : m_hours->blockFrame(place.day, place.id);
    return rect ? rect->toAlignedRect() : QRect();
}

std::optional<CalendarEvent> WeekGrid::eventAt(const WeekKeys::Place& place) const
{
    const auto find = [&](const QList<CalendarEvent>& events) -> std::optional<CalendarEvent> {
        for (const CalendarEvent& e : events)
            if (e.id == place.id)
                return e;
        return std::nullopt;
    };
    if (m_keys.isAllDay(place))
        return place.day < m_allDayBand->days().size() ? find(m_allDayBand->days()[place.day].events) : std::nullopt;
    return place.day < m_hours->days().size() ? find(m_hours->days()[place.day].events) : std::nullopt;
}

bool WeekGrid::keyPressed(RovingFocus::Key key)
{
    // Page Up and Page Down scroll the hours.
    if (key == RovingFocus::Key::PageUp || key == RovingFocus::Key::PageDown || m_keys.isEmpty())
        return false;
    std::optional<WeekKeys::Place> to;
    if (!m_keyPlace)
        to = entryPlace(); // the first key lands where the keyboard starts
    else if (key == RovingFocus::Key::Press)
        to = m_keyPlace;
    else
        to = m_keys.step(*m_keyPlace, key);
    if (!to) {
        // An end: the place stays, and shows.
        if (m_keyPlace)
            RovingFocus::moved(keyOwner(*m_keyPlace), keyRect(*m_keyPlace));
        return true;
    }
    keyTo(*to);
    return true;
}

void WeekGrid::keyTo(const WeekKeys::Place& place)
{
    setKeyPlace(place);
    QWidget* owner = keyOwner(place);
    // Into the other band, the focus goes along (and speaks the place).
    const bool crossing = !owner->hasFocus();
    if (crossing)
        FocusWatch::focusByKey(owner);
    const std::optional<QString> selected = selectedID();
    if (!selected || *selected != place.id) {
        if (const std::optional<CalendarEvent> event = eventAt(place))
            m_model.setSelected(Selected(*event));
    }
    if (!crossing) {
        if (owner == m_hours)
            m_hours->announceKeyPlace();
        else
            m_allDayBand->announceKeyPlace();
    }
    RovingFocus::moved(owner, keyRect(place));
}

void WeekGrid::clickedAt(const WeekKeys::Place& place)
{
    if (!m_keys.contains(place))
        return;
    setKeyPlace(place);
    // The click gave the focus to the band or the area: it is on this event.
    if (m_hours->hasFocus())
        m_hours->announceKeyPlace();
    else if (m_allDayBand->hasFocus())
        m_allDayBand->announceKeyPlace();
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
    // Tab into the events: the keyboard starts where it starts, before
    // the band or the area shows and speaks it.
    if ((watched == m_hours || watched == m_allDayBand) && event->type() == QEvent::FocusIn && !m_keyPlace
        && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        setKeyPlace(entryPlace());
    // A key that acts on the selected event (Delete, Alt and an arrow) acts
    // on the event the keyboard is on: it is selected first.
    if ((watched == m_hours || watched == m_allDayBand) && event->type() == QEvent::ShortcutOverride
        && actsOnEvent(*static_cast<QKeyEvent*>(event)))
        selectKeyPlace();
    return QWidget::eventFilter(watched, event);
}

bool WeekGrid::actsOnEvent(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return modifiers == Qt::AltModifier;
    default:
        return false;
    }
}

void WeekGrid::selectKeyPlace()
{
    if (!m_keyPlace || !m_keys.contains(*m_keyPlace))
        return;
    const std::optional<QString> selected = selectedID();
    if (selected && *selected == m_keyPlace->id)
        return;
    if (const std::optional<CalendarEvent> event = eventAt(*m_keyPlace))
        m_model.setSelected(Selected(*event));
}

QWidget* WeekGrid::keyboardPlace()
{
    // The events' stop, the keyboard on its place (or where it starts);
    // the day titles in a week without events.
    if (!m_keyPlace)
        setKeyPlace(entryPlace());
    if (m_keyPlace)
        return keyOwner(*m_keyPlace);
    return m_header;
}

void WeekGrid::keyToSaved(const QString& id)
{
    // The keyboard, handed to the week when the editor went, goes on to the
    // event just saved, now that the week shows it.
    if (m_dormancy.dormant() || !(m_hours->hasFocus() || m_allDayBand->hasFocus()))
        return;
    if (const std::optional<WeekKeys::Place> place = m_keys.firstOf(id))
        keyTo(*place);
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
