#include "panels/EventDetail.h"

#include "app/OrbanaAppearance.h"
#include "app/OrbanaToolsDesign.h"
#include "app/SecondaryButtonStyle.h"
#include "app/WrapLabel.h"
#include "core/Detach.h"
#include "model/CalendarModel.h"
#include "panels/DetailLine.h"
#include "panels/EventTexts.h"
#include "panels/GuestList.h"
#include "panels/MeetingSection.h"
#include "panels/ReminderPicker.h"
#include "panels/TitleField.h"
#include "week/WhenPicker.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The event's colour as a 4 × 24 bar with rounded corners.
class ColourBar : public QWidget {
public:
    ColourBar()
    {
        setFixedSize(4, 28);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }
    void setHex(std::optional<QString> hex)
    {
        m_hex = std::move(hex);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromHex(m_hex).value_or(OrbanaToolsDesign::accent()));
        // Inset 4 from the top, level with the title's first line.
        painter.drawRoundedRect(QRectF(0, 4, 4, 24), 2, 2);
    }

private:
    std::optional<QString> m_hex;
};

// The notes editor on a rounded surface, inset 4.
class NotesBox : public QWidget {
public:
    explicit NotesBox(QPlainTextEdit* editor)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(editor);
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrbanaToolsDesign::surface());
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

QVBoxLayout* columnOf(QWidget* box, int spacing, const QMargins& margins = {})
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

// A widget with a top inset of `top` above `content`.
QWidget* insetTop(QWidget* content, int top)
{
    auto* box = new QWidget;
    columnOf(box, 0, QMargins(0, top, 0, 0))->addWidget(content);
    return box;
}

} // namespace

QString EventDetail::hintText()
{
    return u"Zoom の URL を説明に貼ると、Zoom の URL として使います（まだ入っていないとき）。"
           "予定はドラッグか Alt＋矢印キーでも動かせます"_s;
}

EventDetail::EventDetail(CalendarModel& model, const CalendarEvent& event, EventActions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_event(event)
    , m_copies(EventCopies::of(event))
    , m_colourBar(new ColourBar)
    , m_title(new TitleField)
    , m_facts(new QWidget)
    , m_allDay(new QCheckBox(u"終日"_s))
    , m_when(new WhenPicker(m_copies.start, m_copies.end, m_copies.isAllDay, model.clock()))
    , m_calendar(new DetailLine(u"calendar"_s, event.calendarName))
    , m_rooms(new DetailLine(u"door.left.hand.open"_s, QString()))
    , m_reminders(new ReminderPicker(m_copies.reminderMinutes))
    , m_location(new QLineEdit)
    , m_meeting(new MeetingSection(model, event, model.canWrite(event), std::move(actions)))
    , m_notes(new QPlainTextEdit)
    , m_hint(new WrapLabel(hintText()))
    , m_failure(new WrapLabel)
    , m_guests(new GuestList(event.attendees))
    , m_bottom(new QWidget)
    , m_delete(new QPushButton(u"削除…"_s))
{
    // The title row.
    m_title->setFont(OrbanaToolsDesign::font(18, QFont::Bold));
    m_title->setPlaceholderText(u"題名"_s);
    auto* titleRow = new QWidget;
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(10);
    titleLayout->addWidget(m_colourBar, 0, Qt::AlignTop);
    titleLayout->addWidget(m_title, 1, Qt::AlignTop);

    // The facts.
    m_allDay->setFont(OrbanaToolsDesign::font(13));
    m_location->setPlaceholderText(u"場所"_s);
    m_location->setFont(OrbanaToolsDesign::font(13));
    auto* facts = columnOf(m_facts, 8);
    for (QWidget* w : {static_cast<QWidget*>(m_allDay), static_cast<QWidget*>(m_when),
                       static_cast<QWidget*>(m_calendar), static_cast<QWidget*>(m_rooms),
                       static_cast<QWidget*>(m_reminders), static_cast<QWidget*>(m_location)})
        facts->addWidget(w);

    // The notes.
    m_notes->setFont(OrbanaToolsDesign::font(13));
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->viewport()->setAutoFillBackground(false);
    m_notes->setMinimumHeight(120 - 8);
    m_notes->setTabChangesFocus(true);
    m_hint->setFont(OrbanaToolsDesign::font(11.5));
    m_hint->setColour([] { return OrbanaToolsDesign::muted(); });
    m_failure->setFont(OrbanaToolsDesign::font(11.5));
    m_failure->setColour([] { return OrbanaToolsDesign::red(); });

    SecondaryButtonStyle::apply(m_delete);
    m_delete->setAutoDefault(false);
    m_delete->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 4, 0, 0);
    bottom->setSpacing(8);
    bottom->addWidget(m_delete);
    bottom->addStretch(1);

    auto* column = columnOf(this, 14, QMargins(14, 14, 14, 14));
    column->addWidget(titleRow);
    column->addWidget(m_facts);
    column->addWidget(m_meeting);
    column->addWidget(insetTop(DetailLine::section(u"説明"_s), 4));
    column->addWidget(new NotesBox(m_notes));
    column->addWidget(m_hint);
    column->addWidget(m_failure);
    column->addWidget(m_guests);
    column->addWidget(m_bottom);
    column->addStretch(1);

    // The copies into the fields (load), before any handler is connected:
    // opening an event sends nothing.
    m_title->setText(m_copies.title);
    m_allDay->setChecked(m_copies.isAllDay);
    m_location->setText(m_copies.location);
    m_notes->setPlainText(m_copies.notes);

    connect(m_title, &TitleField::edited, this, [this](const QString& text) { m_copies.title = text; });
    connect(m_title, &TitleField::submitted, this, &EventDetail::commitTitle);
    connect(m_allDay, &QCheckBox::toggled, this, &EventDetail::setAllDay);
    connect(m_when, &WhenPicker::startEdited, this, [this](const QDateTime& start) {
        m_copies.start = start;
        scheduleTime();
    });
    connect(m_when, &WhenPicker::endEdited, this, [this](const QDateTime& end) {
        m_copies.end = end;
        scheduleTime();
    });
    connect(m_reminders, &ReminderPicker::minutesPicked, this, [this] {
        m_copies.reminderMinutes = m_reminders->minutes();
        commitReminder();
    });
    connect(m_location, &QLineEdit::textEdited, this, [this](const QString& text) { m_copies.location = text; });
    connect(m_location, &QLineEdit::returnPressed, this, &EventDetail::commitLocation);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_copies.notes = m_notes->toPlainText(); });
    connect(m_meeting, &MeetingSection::failureChanged, this, &EventDetail::refreshFailure);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setConfirmDelete(m_event);
    });
    connect(&model, &CalendarModel::calendarsChanged, this, &EventDetail::refreshFacts);
    for (QWidget* field : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_location),
                           static_cast<QWidget*>(m_notes)})
        field->installEventFilter(this);

    refreshFacts();
    refreshFailure();
    m_ready = true;
}

EventDetail::~EventDetail()
{
    // The last word of the text fields; a pending time change goes on alone.
    commitTitle();
    commitLocation();
    commitNotes();
}

bool EventDetail::canWrite() const
{
    return m_model && m_model->canWrite(m_event);
}

QString EventDetail::calendarLine() const
{
    return m_calendar->value();
}

QString EventDetail::roomsLine() const
{
    return m_rooms->isHidden() ? QString() : m_rooms->value();
}

bool EventDetail::hintShown() const
{
    return !m_hint->isHidden();
}

QString EventDetail::failureShown() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Newer versions -------------------------------------------------------------------

void EventDetail::setEvent(const CalendarEvent& event)
{
    const CalendarEvent older = m_event;
    const EventCopies fresh = EventCopies::of(event);
    m_event = event;

    // A text field without an unsent change takes the new value; with the
    // focus, it takes it when the user leaves it unchanged.
    const auto follow = [&](Text text, EventEdits::Field field, QWidget* widget) {
        if (!EventEdits::unchanged(field, older, m_copies))
            return;
        if (widget->hasFocus()) {
            stale(text) = copy(text);
            return;
        }
        copy(text) = baseline(text);
        stale(text).reset();
        showCopy(text);
    };
    follow(Text::Title, EventEdits::Field::Title, m_title);
    follow(Text::Location, EventEdits::Field::Location, m_location);
    follow(Text::Notes, EventEdits::Field::Notes, m_notes);

    // The time, unless a change of it is waiting to be sent.
    if (!m_timeTask && EventEdits::unchanged(EventEdits::Field::Time, older, m_copies)) {
        m_copies.isAllDay = fresh.isAllDay;
        m_copies.start = fresh.start;
        m_copies.end = fresh.end;
        showTime();
    }
    if (EventEdits::unchanged(EventEdits::Field::Reminders, older, m_copies)) {
        m_copies.reminderMinutes = fresh.reminderMinutes;
        m_reminders->setMinutes(m_copies.reminderMinutes);
    }

    static_cast<ColourBar*>(m_colourBar)->setHex(m_event.colorHex);
    m_calendar->setValue(m_event.calendarName);
    m_guests->setGuests(m_event.attendees);
    refreshFacts();
}

void EventDetail::showTime()
{
    const QSignalBlocker blockSwitch(m_allDay);
    m_allDay->setChecked(m_copies.isAllDay);
    m_when->setAllDay(m_copies.isAllDay);
    m_when->setStart(m_copies.start);
    m_when->setEnd(m_copies.end);
}

void EventDetail::refreshFacts()
{
    const bool writable = canWrite();
    static_cast<ColourBar*>(m_colourBar)->setHex(m_event.colorHex);
    m_facts->setEnabled(writable);
    m_rooms->setVisible(!m_event.rooms.isEmpty());
    m_rooms->setValue(m_event.rooms.join(u'・'));
    m_reminders->setVisible(EventEdits::offersReminders(m_event, m_copies.isAllDay));
    m_notes->setEnabled(writable);
    m_hint->setVisible(writable);
    m_guests->setVisible(!m_event.attendees.isEmpty());
    m_bottom->setVisible(writable);
    m_meeting->setEvent(m_event, writable);
}

void EventDetail::refreshFailure()
{
    const auto& failure = m_meeting->failure();
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
}

// Text fields ---------------------------------------------------------------------------

QString& EventDetail::copy(Text text)
{
    switch (text) {
    case Text::Title:
        return m_copies.title;
    case Text::Location:
        return m_copies.location;
    case Text::Notes:
        break;
    }
    return m_copies.notes;
}

std::optional<QString>& EventDetail::stale(Text text)
{
    switch (text) {
    case Text::Title:
        return m_staleTitle;
    case Text::Location:
        return m_staleLocation;
    case Text::Notes:
        break;
    }
    return m_staleNotes;
}

QString EventDetail::baseline(Text text) const
{
    switch (text) {
    case Text::Title:
        return EventEdits::baselineTitle(m_event);
    case Text::Location:
        return m_event.location.value_or(QString());
    case Text::Notes:
        break;
    }
    return m_event.notes.value_or(QString());
}

void EventDetail::showCopy(Text text)
{
    switch (text) {
    case Text::Title:
        m_title->setText(m_copies.title);
        return;
    case Text::Location:
        if (m_location->text() != m_copies.location)
            m_location->setText(m_copies.location);
        return;
    case Text::Notes:
        if (m_notes->toPlainText() != m_copies.notes) {
            const QSignalBlocker block(m_notes);
            m_notes->setPlainText(m_copies.notes);
        }
        return;
    }
}

void EventDetail::commit(Text text)
{
    // Left unchanged after a newer version came: take that version's value.
    if (const std::optional<QString> held = std::exchange(stale(text), std::nullopt); held && *held == copy(text)) {
        copy(text) = baseline(text);
        showCopy(text);
        return;
    }
    if (!m_ready || !canWrite())
        return;
    const EventEdits::Field field = text == Text::Title  ? EventEdits::Field::Title
                                    : text == Text::Location ? EventEdits::Field::Location
                                                             : EventEdits::Field::Notes;
    if (const auto edit = EventEdits::edit(field, m_event, m_copies))
        send(*edit);
}

void EventDetail::commitTitle()
{
    commit(Text::Title);
}

void EventDetail::commitLocation()
{
    commit(Text::Location);
}

void EventDetail::commitNotes()
{
    commit(Text::Notes);
}

void EventDetail::commitReminder()
{
    if (!m_ready || !canWrite())
        return;
    if (const auto edit = EventEdits::edit(EventEdits::Field::Reminders, m_event, m_copies))
        send(*edit);
}

void EventDetail::send(const EventEdits::Edit& edit)
{
    if (!m_model)
        return;
    if (edit.important)
        detach(m_model->applyEdit(m_event, edit.body, true));
    else
        detach(m_model->sendEdit(m_event, edit.body, false));
}

bool EventDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // The window going to the background, or a menu or picker opening,
        // is no leaving of the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == m_title)
                commitTitle();
            else if (watched == m_location)
                commitLocation();
            else if (watched == m_notes)
                commitNotes();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Time ----------------------------------------------------------------------------------

void EventDetail::setAllDay(bool allDay)
{
    m_copies.isAllDay = allDay;
    m_when->setAllDay(allDay);
    m_reminders->setVisible(EventEdits::offersReminders(m_event, allDay));
    scheduleTime();
}

void EventDetail::scheduleTime()
{
    if (!m_ready || !canWrite())
        return;
    if (m_timeTask)
        m_timeTask->cancel();
    const CancelFlag flag;
    m_timeTask = flag;
    detach(sendTimeLater(flag));
}

QCoro::Task<> EventDetail::sendTimeLater(CancelFlag flag)
{
    const QPointer<EventDetail> self(this);
    const QPointer<CalendarModel> model = m_model;
    if (!model)
        co_return;
    // What to compare and send if the editor goes meanwhile: any later
    // change would have replaced this task.
    CalendarEvent event = m_event;
    EventCopies copies = m_copies;
    co_await model->clock().sleep(std::chrono::milliseconds(EventEdits::timePauseMs), flag);
    if (flag.isCancelled())
        co_return;
    if (self) {
        event = self->m_event;
        copies = self->m_copies;
        if (self->m_timeTask == flag)
            self->m_timeTask.reset();
    }
    if (!model)
        co_return;
    if (const auto edit = EventEdits::edit(EventEdits::Field::Time, event, copies))
        co_await model->applyEdit(event, edit->body, true);
}

} // namespace tessaly
