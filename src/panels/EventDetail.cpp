/*
 * Builds the in-place editor of one calendar event and keeps it in step with the model. The
 * constructor lays out the rows, loads the event's copies into the fields and then connects the
 * handlers. From there an edit first changes m_copies and is committed by Return, a pick, the
 * pause after a time change or the start of a meeting operation. Model signals come back through
 * refreshFacts(), which decides from write access and the gone state what is shown, enabled or
 * read-only. Meeting failures take a path of their own through refreshFailure() to a red text that
 * is scrolled into view.
 */
#include "panels/EventDetail.h"

#include "design/ColourBar.h"
#include "design/DetailCopyButton.h"
#include "design/LineLabel.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SecondaryButtonStyle.h"
#include "design/SwitchToggle.h"
#include "design/WidgetAccessible.h"
#include "design/WrapLabel.h"
#include "model/CalendarModel.h"
#include "panels/DetailLayout.h"
#include "panels/DetailLine.h"
#include "panels/FieldPalette.h"
#include "panels/GuestList.h"
#include "panels/MeetingSection.h"
#include "panels/NotesBox.h"
#include "panels/TitleField.h"
#include "week/ReminderPicker.h"
#include "week/WhenPicker.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace tessaly {

QString EventDetail::hintText()
{
    return u"Zoom の URL を説明に貼ると、Zoom の URL として使います（まだ入っていないとき）。"
           "予定はドラッグか Alt＋矢印キーでも動かせます"_s;
}

// The initialisers rely on the order of the members in the class: m_copies has to exist before the
// pickers that read it, and m_notesBox before m_notes, which is its inner editor. The widgets
// start without a parent and get one when they are added to a layout below.
EventDetail::EventDetail(CalendarModel& model, const CalendarEvent& event, EventActions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_event(event)
    , m_copies(EventCopies::of(event))
    , m_colourBar(new ColourBar(event.colorHex))
    , m_title(new TitleField)
    , m_facts(new QWidget)
    , m_allDay(new SwitchToggle)
    , m_when(new WhenPicker(m_copies.start, m_copies.end, m_copies.isAllDay, model.clock()))
    , m_calendar(new DetailLine(u"calendar"_s, event.calendarName))
    , m_rooms(new DetailLine(u"door.left.hand.open"_s, QString()))
    , m_reminders(new ReminderPicker(m_copies.reminderMinutes))
    , m_location(new QLineEdit)
    , m_meeting(new MeetingSection(model, event, model.canWrite(event), std::move(actions)))
    , m_notesBox(new NotesBox)
    , m_notes(m_notesBox->editor())
    , m_unsaved(new WrapLabel(unsavedText()))
    , m_gone(new WrapLabel(goneText()))
    , m_hint(new WrapLabel(hintText()))
    , m_failure(new WrapLabel)
    , m_copyDetail(new DetailCopyButton)
    , m_guests(new GuestList(event.attendees))
    , m_bottom(new QWidget)
    , m_delete(new QPushButton(u"削除…"_s))
{
    // The title row.
    m_title->setFont(OrbanaToolsDesign::font(18, QFont::Bold));
    m_title->setPlaceholderText(u"題名"_s);
    m_title->setAccessibleName(u"題名"_s);
    auto* titleRow = new QWidget;
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(10);
    titleLayout->addWidget(m_colourBar, 0, Qt::AlignTop);
    titleLayout->addWidget(m_title, 1, Qt::AlignTop);

    // The facts.
    m_allDay->setCheckable(true);
    // The visible 終日 is a separate label, so the switch needs a name of its own for a screen
    // reader.
    m_allDay->setAccessibleName(u"終日"_s);
    auto* allDayText = new LineLabel(u"終日"_s);
    allDayText->setFont(OrbanaToolsDesign::font(13));
    allDayText->setColour([] { return OrbanaToolsDesign::primary(); });
    auto* allDayRow = new QWidget;
    auto* allDayLayout = new QHBoxLayout(allDayRow);
    allDayLayout->setContentsMargins(0, 0, 0, 0);
    allDayLayout->setSpacing(8);
    allDayLayout->addWidget(allDayText, 0, Qt::AlignVCenter);
    allDayLayout->addWidget(m_allDay, 0, Qt::AlignVCenter);
    allDayLayout->addStretch(1);
    m_location->setPlaceholderText(u"場所"_s);
    m_location->setAccessibleName(u"場所"_s);
    m_notes->setAccessibleName(u"説明"_s);
    m_location->setFont(OrbanaToolsDesign::font(13));
    auto* facts = detailview::columnOf(m_facts, 8);
    // The order in this list is the order on screen. The casts give the elements one common type,
    // which a braced list in a range loop needs.
    for (QWidget* w : {allDayRow, static_cast<QWidget*>(m_when),
                       static_cast<QWidget*>(m_calendar), static_cast<QWidget*>(m_rooms),
                       static_cast<QWidget*>(m_reminders), static_cast<QWidget*>(m_location)})
        facts->addWidget(w);

    m_hint->setFont(OrbanaToolsDesign::font(11.5));
    m_hint->setColour([] { return OrbanaToolsDesign::muted(); });
    for (WrapLabel* red : {m_unsaved, m_gone, m_failure}) {
        red->setFont(OrbanaToolsDesign::font(11.5));
        red->setColour([] { return OrbanaToolsDesign::red(); });
    }
    // Both start hidden: refreshGone() shows the gone word when it applies, and refreshFailure()
    // settles the failure text at the end of the constructor.
    m_unsaved->hide();
    m_gone->hide();
    // A meeting failure is a notice: a screen reader reads it as it shows.
    WidgetAccessible::setRole(m_failure, QAccessible::Notification);

    SecondaryButtonStyle::apply(m_delete);
    // In a dialog an auto-default button can be pressed by Return, the key that commits a field
    // here.
    m_delete->setAutoDefault(false);
    m_delete->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 4, 0, 0);
    bottom->setSpacing(8);
    bottom->addWidget(m_delete);
    bottom->addStretch(1);

    auto* column = detailview::columnOf(this, 14, QMargins(14, 14, 14, 14));
    column->addWidget(titleRow);
    column->addWidget(m_gone);
    column->addWidget(m_unsaved);
    column->addWidget(m_facts);
    column->addWidget(m_meeting);
    column->addWidget(detailview::insetTop(DetailLine::section(u"説明"_s), 4));
    column->addWidget(m_notesBox);
    column->addWidget(m_hint);
    column->addWidget(m_failure);
    column->addWidget(m_copyDetail, 0, Qt::AlignLeft);
    column->addWidget(m_guests);
    column->addWidget(m_bottom);
    // Takes up spare height at the bottom, so the rows stay together at the top.
    column->addStretch(1);

    // The copies into the fields (load), before any handler is connected:
    // opening an event sends nothing.
    m_allDay->setChecked(m_copies.isAllDay);
    // showText() also records what each field was given. That is the text later compared to tell
    // typing from loading, so the fields start out as not typed into.
    for (const auto& [key, text] : textKeys) {
        Q_UNUSED(key);
        showText(text, copy(text));
    }
    // A long place (a meeting link) shows its beginning.
    m_location->setCursorPosition(0);

    // Typing changes the copy alone; sending waits for commitTitle(), here on Return. The place
    // works in the same way.
    connect(m_title, &TitleField::edited, this, [this](const QString& text) { m_copies.title = text; });
    connect(m_title, &TitleField::submitted, this, &EventDetail::commitTitle);
    connect(m_allDay, &QAbstractButton::toggled, this, &EventDetail::setAllDay);
    // Each change of start or end restarts the pause, so several quick steps in the picker go out
    // together and not one by one.
    connect(m_when, &WhenPicker::startEdited, this, [this](const QDateTime& start) {
        m_copies.start = start;
        scheduleTime();
    });
    connect(m_when, &WhenPicker::endEdited, this, [this](const QDateTime& end) {
        m_copies.end = end;
        scheduleTime();
    });
    // A picked reminder is a finished choice and is committed at once, without a pause.
    connect(m_reminders, &ReminderPicker::minutesPicked, this, [this] {
        m_copies.reminderMinutes = m_reminders->minutes();
        commitReminder();
    });
    connect(m_location, &QLineEdit::textChanged, this, [this](const QString& text) { m_copies.location = text; });
    connect(m_location, &QLineEdit::returnPressed, this, &EventDetail::commitLocation);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_copies.notes = m_notes->toPlainText(); });
    connect(m_meeting, &MeetingSection::failureChanged, this, &EventDetail::refreshFailure);
    // A meeting operation goes on from what the user typed: a field not
    // left yet (the menu takes no focus) and a time change still in its
    // pause are sent first. So at quitting.
    const auto commitAll = [this] {
        commitTitle();
        commitLocation();
        sendTimeNow();
        commitNotes();
    };
    // Both signals run the same four commits. Naming `this` as the context ends the connections
    // with the editor, so the captured pointer is not used after that.
    connect(m_meeting, &MeetingSection::operationStarting, this, commitAll);
    connect(&model, &CalendarModel::commitsRequested, this, commitAll);
    // Hands the event to the model for confirmation; nothing is deleted here.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->setConfirmDelete(m_event);
    });
    // The list of calendars bears on whether the user may write, so a change has to pass through
    // the whole refresh.
    connect(&model, &CalendarModel::calendarsChanged, this, &EventDetail::refreshFacts);
    connect(&model, &CalendarModel::goneChanged, this, &EventDetail::refreshFacts);
    // The signal names an event by its id, which may be another one than this. Holding it is asked
    // for just when the fields contain something that would otherwise be lost.
    connect(&model, &CalendarModel::eventGone, this, [this](const QString& id) {
        if (m_model && id == m_event.id && holdsOwnEdits())
            m_model->holdGone(id);
    });
    // The declined body tells which fields to put back; edits in other fields stay.
    connect(&model, &CalendarModel::editCancelled, this, [this](const CalendarEvent& e, const QJsonObject& body) {
        if (e.id == m_event.id)
            discardChanges(body);
    });
    // The filter lets the editor notice these fields losing the focus, which is when an edit is
    // committed. The destructor takes it off again.
    for (QWidget* field : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_location),
                           static_cast<QWidget*>(m_notes)})
        field->installEventFilter(this);

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, &EventDetail::recolour);
    recolour();
    // The same refreshes that later signals trigger also set the first state, so visibility and
    // enabling are decided in one place.
    refreshFacts();
    refreshFailure();
    m_ready = true;
}

// The child fields are deleted by ~QWidget(), after this body has run, so the commits below can
// still read them.
EventDetail::~EventDetail()
{
    // The fields go after this: their focus changes are nothing to commit.
    for (QWidget* field : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_location),
                           static_cast<QWidget*>(m_notes)})
        field->removeEventFilter(this);
    // The last word of the text fields; a pending time change goes on alone.
    commitTitle();
    commitLocation();
    commitNotes();
}

bool EventDetail::canWrite() const
{
    // A model that went first leaves m_model null, which gives false here and in isGone(): the
    // editor is then neither writable nor gone, and its fields are disabled.
    return m_model && m_model->canWrite(m_event) && !m_model->isGone(m_event.id);
}

bool EventDetail::isGone() const
{
    return m_model && m_model->isGone(m_event.id);
}

bool EventDetail::holdsOwnEdits() const
{
    // A waiting time change or a failed send settles it without a comparison. After that the text
    // fields are checked against what they were given, and time and reminders against the event
    // itself.
    if (m_timeTask || unsavedShown())
        return true;
    for (const auto& [key, text] : textKeys) {
        Q_UNUSED(key);
        if (typed(text))
            return true;
    }
    return !EventEdits::unchanged(EventEdits::Field::Time, m_event, m_copies)
        || !EventEdits::unchanged(EventEdits::Field::Reminders, m_event, m_copies);
}

bool EventDetail::goneShown() const
{
    // Asks isHidden() and not isVisible(), which would also be false while a parent is not on
    // screen. The answer is thus about this label alone, as in the similar getters below.
    return !m_gone->isHidden();
}

QString EventDetail::goneText()
{
    return u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されたか、ほかの週へ動かされたようです）。"
           "入力した内容は送らずに残してあります。選んでコピーできます。"_s;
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

// Safe to repeat, since every value is set from the event, the copies and the model and nothing
// adds up between calls.
void EventDetail::refreshFacts()
{
    const bool writable = canWrite();
    // Runs before the rest because it cancels a waiting time change and sets the read-only state
    // of a gone event.
    refreshGone();
    m_colourBar->setHex(m_event.colorHex);
    // A gone event's texts stay readable and selectable; nothing else is offered.
    m_facts->setEnabled(writable || isGone());
    m_rooms->setVisible(!m_event.rooms.isEmpty());
    // Several rooms become one line: A and B are shown as A・B.
    m_rooms->setValue(m_event.rooms.join(u'・'));
    // Looks at the copy's all-day state and not the event's, so the row follows the switch before
    // the change is sent.
    m_reminders->setVisible(EventEdits::offersReminders(m_event, m_copies.isAllDay));
    m_notes->setEnabled(writable || isGone());
    m_hint->setVisible(writable);
    m_guests->setVisible(!m_event.attendees.isEmpty());
    m_bottom->setVisible(writable);
    // The meeting block gets the same event and the same permission as the other rows, so the two
    // cannot disagree.
    m_meeting->setEvent(m_event, writable);
}

void EventDetail::refreshGone()
{
    const bool gone = isGone();
    // Resetting the handle as well as cancelling makes timePending() false. The changed time stays
    // in m_copies and still counts in holdsOwnEdits().
    if (gone && m_timeTask) {
        m_timeTask->cancel();
        m_timeTask.reset();
    }
    m_gone->setVisible(gone);
    // The gone word says that what was typed is kept.
    if (gone)
        m_unsaved->hide();
    // The title's read-only flag serves as the memory of the last state for the three text fields,
    // so they are touched when the state flips and not at each refresh.
    if (m_title->isReadOnly() != gone) {
        m_title->setReadOnly(gone);
        m_location->setReadOnly(gone);
        m_notes->setReadOnly(gone);
        if (gone) {
            // Has to follow setReadOnly(), which sets the interaction flags of a text edit anew.
            // Selecting by keyboard is added so that the text can be copied without a mouse. The
            // place is a QLineEdit, which stays selectable when read-only.
            const Qt::TextInteractionFlags select = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
            m_title->setTextInteractionFlags(select);
            m_notes->setTextInteractionFlags(select);
        }
    }
    // On a calendar the user may not write to, this enables the controls themselves, but the
    // disabled m_facts around them keeps them out of use.
    for (QWidget* control : {static_cast<QWidget*>(m_allDay), static_cast<QWidget*>(m_when),
                             static_cast<QWidget*>(m_reminders)})
        control->setEnabled(!gone);
}

// The palettes are set on the fields themselves, so they have to be applied again when the
// appearance changes.
void EventDetail::recolour()
{
    applyFieldPalette(m_title, false);
    applyFieldPalette(m_location, true);
    applyFieldPalette(m_notes, false);
}

void EventDetail::refreshFailure()
{
    const auto& failure = m_meeting->failure();
    // Has to be worked out before the label changes, as it compares with what is still shown. A
    // repeated signal with the same visible text does not scroll the panel again; a different
    // text, or one shown after being hidden, does.
    const bool fresh = failure && (m_failure->isHidden() || m_failure->text() != *failure);
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
    // Without a failure the detail is emptied too, so the button cannot offer that of an earlier
    // one.
    m_copyDetail->setDetail(failure ? m_meeting->failureDetail() : std::nullopt);
    if (fresh)
        revealFailure();
}

void EventDetail::revealFailure()
{
    // The red text lies below the notes, often below what the panel shows:
    // the panel scrolls to it (and to its copy button), so that a meeting
    // that could not be made is seen to have failed. The editor takes its
    // new height first, so that the text's place is known.
    constexpr int margin = 14; // the editor's row spacing
    // A null receiver means the waiting layout requests of every widget are handled, including
    // those of the parents whose size depends on the editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Goes on to the top and does not stop at the first scroll area, so nested ones each bring the
    // text into view.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            // The text is scrolled to last, so where it and the button do not both fit, the text
            // is the one in view.
            if (!m_copyDetail->isHidden())
                scroll->ensureWidgetVisible(m_copyDetail, 0, margin);
            scroll->ensureWidgetVisible(m_failure, 0, margin);
        }
    }
    // The screen reader is told once the text is set, visible and scrolled to.
    tellShown(m_failure);
}

} // namespace tessaly
