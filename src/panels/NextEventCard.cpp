/*
 * Shows one event out of a list and keeps its countdown current. Each pass through refresh() reads
 * the clock once, picks the event, fills or hides the labels and arms a one-shot timer for the
 * next minute, whose timeout runs refresh() again. New events take the same path at once. m_shown
 * holds the result and decides what the text accessors, joinButton() and a click on the button
 * answer.
 */
#include "panels/NextEventCard.h"

#include "design/LineLabel.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PrimaryButtonStyle.h"
#include "design/ShowTogether.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "core/Clock.h"
#include "google/EventTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int padding = 16;
constexpr int lineSpacing = 4;
constexpr int joinGap = 6;

// Whole minutes from `now` to `target`, a started minute counting whole.
int minutesUntil(const QDateTime& now, const QDateTime& target)
{
    // Rounded up: 61000 ms give 2 minutes, exactly 60000 give 1.
    const qint64 ms = now.msecsTo(target);
    return int(std::ceil(double(ms) / 60000.0));
}

} // namespace

QString NextEventCard::emptyText()
{
    return u"今日のこのあとの予定はありません"_s;
}

std::optional<CalendarEvent> NextEventCard::pick(const QList<CalendarEvent>& events, const QDateTime& now)
{
    // Takes the first match, so the list's order by start decides: a long event still running wins
    // over a later one that overlaps it. An event that ends exactly at `now` is passed over.
    for (const CalendarEvent& event : events)
        if (!event.isAllDay && event.end > now)
            return event;
    return std::nullopt;
}

QString NextEventCard::headlineText(const CalendarEvent& event, const QDateTime& now)
{
    // The exact start already counts as started. For an event from 10:00 to 10:50 the count runs
    // to the start until 10:00, then to the end, beginning at 50 minutes.
    const bool started = event.start <= now;
    const int minutes = minutesUntil(now, started ? event.end : event.start);
    if (started)
        return u"いま・"_s + remainingText(minutes) + u"で終わる"_s;
    return u"次の予定・"_s + remainingText(minutes);
}

QString NextEventCard::timeLineText(const CalendarEvent& event)
{
    QString text = timeText(event);
    if (const auto where = place(event))
        text += u'・' + *where;
    return text;
}

NextEventCard::NextEventCard(QList<CalendarEvent> events, const Clock& clock, EventActions actions,
                             QWidget* parent)
    : QWidget(parent)
    , m_events(std::move(events))
    , m_clock(clock)
    , m_actions(std::move(actions))
    , m_empty(new WrapLabel(emptyText()))
    , m_headline(new WrapLabel)
    , m_title(new WrapLabel)
    , m_timeLine(new LineLabel)
    , m_joinRow(new QWidget)
    , m_join(new QPushButton)
{
    QSizePolicy grow(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The wrapped texts need more height in a narrower card, so the layout must ask for the height
    // by width.
    grow.setHeightForWidth(true);
    setSizePolicy(grow);

    m_empty->setFont(OrbanaToolsDesign::font(13));
    m_empty->setColour([] { return OrbanaToolsDesign::muted(); });
    m_headline->setFont(OrbanaToolsDesign::font(12, QFont::Bold));
    m_headline->setColour([] { return OrbanaToolsDesign::accent(); });
    m_title->setFont(OrbanaToolsDesign::font(18, QFont::Bold));
    m_title->setColour([] { return OrbanaToolsDesign::primary(); });
    m_timeLine->setFont(OrbanaToolsDesign::font(11.5));
    m_timeLine->setColour([] { return OrbanaToolsDesign::muted(); });

    PrimaryButtonStyle::apply(m_join);
    m_join->setAutoDefault(false);
    m_join->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reads m_shown at the time of the click, so one connection serves whichever event the card
    // has moved on to.
    connect(m_join, &QPushButton::clicked, this, [this] {
        if (m_shown)
            m_actions.join(*m_shown);
    });
    // The button sits 6 pixels below the time line, at the leading edge.
    auto* joinLayout = new QHBoxLayout(m_joinRow);
    // The column's spacing already gives 4 of the 6 pixels, so only 2 are added here.
    joinLayout->setContentsMargins(0, joinGap - lineSpacing, 0, 0);
    joinLayout->setSpacing(0);
    joinLayout->addWidget(m_join);
    joinLayout->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(lineSpacing);
    for (QWidget* w : {static_cast<QWidget*>(m_empty), static_cast<QWidget*>(m_headline),
                       static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_timeLine), m_joinRow})
        column->addWidget(w);

    m_minute.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, up to 3 seconds in a minute, and could
    // fire before the minute has turned.
    m_minute.setTimerType(Qt::PreciseTimer);
    connect(&m_minute, &QTimer::timeout, this, &NextEventCard::refresh);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));

    // Comes last, since it fills the widgets and starts the timer set up above.
    refresh();
}

void NextEventCard::setEvents(QList<CalendarEvent> events)
{
    m_events = std::move(events);
    refresh();
}

void NextEventCard::refresh()
{
    // One reading serves the choice, the texts and the timer, so they cannot fall on different
    // sides of a minute.
    const QDateTime now = m_clock.now();
    present(pick(m_events, now), now);
    scheduleNextMinute(now);
}

void NextEventCard::present(const std::optional<CalendarEvent>& event, const QDateTime& now)
{
    m_shown = event;
    const bool join = event && event->meetingURL;
    std::optional<ShowTogether> together;
    // Compared before anything is shown or hidden, and `together` lives until the function
    // returns, spanning the changes below. isVisibleTo() ignores whether the card itself is on
    // screen, so the test also holds while it is hidden.
    if (m_empty->isVisibleTo(this) == event.has_value() || m_joinRow->isVisibleTo(this) != join)
        together.emplace(this);
    m_empty->setVisible(!event);
    m_headline->setVisible(event.has_value());
    m_title->setVisible(event.has_value());
    m_timeLine->setVisible(event.has_value());
    m_joinRow->setVisible(join);
    // The labels keep their old texts while hidden, which is why the accessors check m_shown
    // first.
    if (!event)
        return;
    m_headline->setText(headlineText(*event, now));
    m_title->setText(event->title);
    m_timeLine->setText(timeLineText(*event));
    if (event->meetingURL)
        m_join->setText(verbatim(joinTitle(*event)));
}

void NextEventCard::scheduleNextMinute(const QDateTime& now)
{
    // A few milliseconds past the turn of the minute, so that the countdown,
    // rounded up, never reads a minute too long.
    const qint64 intoMinute = ((now.toMSecsSinceEpoch() % 60000) + 60000) % 60000;
    // At 12.3 seconds into the minute this waits 47700 + 5 ms. start() restarts a running timer,
    // so new events in mid-minute do not leave a second one pending.
    m_minute.start(int(60000 - intoMinute) + 5);
}

QString NextEventCard::headline() const
{
    return m_shown ? m_headline->text() : QString();
}

QString NextEventCard::title() const
{
    return m_shown ? m_title->text() : QString();
}

QString NextEventCard::timeLine() const
{
    return m_shown ? m_timeLine->text() : QString();
}

QPushButton* NextEventCard::joinButton() const
{
    return m_shown && m_shown->meetingURL ? m_join : nullptr;
}

void NextEventCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The fill, then the outline on top; the 1-pixel line is centred on the
    // card's edge half a pixel in.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrbanaToolsDesign::surface());
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
    painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
}

} // namespace tessaly
