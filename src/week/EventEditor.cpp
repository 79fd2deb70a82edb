#include "week/EventEditor.h"

#include "design/FocusPlaces.h"
#include "design/BusyIndicator.h"
#include "design/ComboAccessible.h"
#include "design/DetailCopyButton.h"
#include "design/IconButton.h"
#include "design/LineLabel.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PrimaryButtonStyle.h"
#include "design/SecondaryButtonStyle.h"
#include "design/SwitchToggle.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "core/Cancel.h"
#include "core/Clock.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "model/CalendarModel.h"
#include "week/MeetingRow.h"
#include "design/OutlinedTextEdit.h"
#include "week/ReminderPicker.h"
#include "week/WhenPicker.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int inset = 14;
constexpr int editorRowSpacing = 14;
constexpr int labelSpacing = 5;
constexpr int buttonSpacing = 8;
constexpr int notesMinimumHeight = 110;

// The form's scroll area, as tall as the form while there is room for it:
// the buttons under it follow the form, and stay on screen when the room
// runs short and the form scrolls instead.
class FormScroll : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        if (const QWidget* form = widget()) {
            // At the width it has: wrapped texts take more lines when narrow.
            const int width = std::max(viewport()->width(), form->minimumSizeHint().width());
            const int height = form->hasHeightForWidth() ? form->heightForWidth(width) : form->sizeHint().height();
            hint.setHeight(height + 2 * frameWidth());
        }
        return hint;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The form grew or shrank (a row shown, a message): so does this.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

QString EventEditor::guestWarningText()
{
    return u"参加者のいる予定です。保存すると、参加者に変更が知らされます。"_s;
}

EventEditor::EventEditor(CalendarModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_draft(model.draft().value_or(EventDraft()))
{
    // Header: what is being edited, and the × that cancels.
    m_header = new LineLabel;
    m_header->setFont(OrbanaToolsDesign::font(12, QFont::DemiBold));
    m_header->setColour([] { return OrbanaToolsDesign::muted(); });
    m_close = new IconButton(u"xmark"_s, u"やめる（Esc）"_s, [this] { cancel(); });
    // A control that hides or turns off with the focus (the save button
    // while saving) hands it to the editor's nearest control.
    FocusPlaces::setNext(this, nullptr);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(inset, 8, 8, 0);
    header->setSpacing(0);
    header->addWidget(m_header, 1, Qt::AlignVCenter);
    header->addWidget(m_close, 0, Qt::AlignVCenter);

    m_scroll = new FormScroll;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(buildForm(model.clock()));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);

    m_scroll->widget()->installEventFilter(m_scroll);

    // The buttons under the form, outside its scrolling: on screen however
    // short the panel is.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(inset, 0, inset, inset);
    buttons->setSpacing(buttonSpacing);
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(m_progress, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(m_scroll);
    column->addLayout(buttons);
    column->addStretch(1);

    // Wherever the focus is in the window while the editor is shown; a
    // dialog or a picker's popup keeps its own keys.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &EventEditor::cancel);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &EventEditor::save);
    }

    connectFields();
    load();
    connect(&m_model, &CalendarModel::draftChanged, this, &EventEditor::draftReplaced);
    connect(&m_model, &CalendarModel::calendarsChanged, this, &EventEditor::fillCalendars);
    connect(&m_model, &CalendarModel::goneChanged, this, &EventEditor::refreshRows);
}

EventEditor::~EventEditor() = default;

QWidget* EventEditor::buildForm(const Clock& clock)
{
    auto* form = new QWidget;
    m_title = new QLineEdit;
    m_title->setFrame(false);
    m_title->setPlaceholderText(u"題名"_s);
    m_title->setAccessibleName(u"題名"_s);
    m_title->setFont(OrbanaToolsDesign::font(18, QFont::Bold));
    // A plain field: the text on the panel's own background.
    QPalette plain = m_title->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_title->setPalette(plain);

    m_allDay = new SwitchToggle;
    m_allDay->setAccessibleName(u"終日"_s);
    auto* allDayText = new LineLabel(u"終日"_s);
    allDayText->setFont(OrbanaToolsDesign::font(13));
    allDayText->setColour([] { return OrbanaToolsDesign::primary(); });
    auto* allDayRow = new QHBoxLayout;
    allDayRow->setContentsMargins(0, 0, 0, 0);
    allDayRow->setSpacing(buttonSpacing);
    allDayRow->addWidget(allDayText, 0, Qt::AlignVCenter);
    allDayRow->addWidget(m_allDay, 0, Qt::AlignVCenter);
    allDayRow->addStretch(1);

    m_when = new WhenPicker(m_draft.start, m_draft.end, m_draft.isAllDay, clock);

    m_calendar = new QComboBox;
    // Named before its first entry: Qt makes its interface as it tells of it.
    ComboAccessible::name(m_calendar, u"カレンダー"_s);
    m_calendar->setFont(OrbanaToolsDesign::font(13));
    m_calendar->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_calendar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_calendarRow = labelled(u"カレンダー"_s, m_calendar);

    m_reminder = new ReminderPicker(m_draft.reminderMinutes);
    m_meeting = new MeetingRow;

    m_location = new QLineEdit;
    m_location->setPlaceholderText(u"場所・URL"_s);
    m_location->setFont(OrbanaToolsDesign::font(13));

    m_notes = new OutlinedTextEdit;
    m_notes->setFont(OrbanaToolsDesign::font(13));
    m_notes->setMinimumHeight(notesMinimumHeight);

    m_guests = new WrapLabel(guestWarningText());
    m_guests->setFont(OrbanaToolsDesign::font(11.5));
    m_guests->setColour([] { return OrbanaToolsDesign::muted(); });

    m_goneLabel = new WrapLabel(goneText());
    m_failureLabel = new WrapLabel;
    for (WrapLabel* red : {m_goneLabel, m_failureLabel}) {
        red->setFont(OrbanaToolsDesign::font(11.5));
        red->setColour([] { return OrbanaToolsDesign::red(); });
        red->hide();
    }
    m_copyDetail = new DetailCopyButton;

    m_save = new QPushButton;
    PrimaryButtonStyle::apply(m_save);
    m_cancel = new QPushButton(u"やめる"_s);
    SecondaryButtonStyle::apply(m_cancel);
    for (QPushButton* button : {m_save, m_cancel}) {
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    m_progress = new BusyIndicator;
    m_progress->hide();

    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setSpacing(editorRowSpacing);
    rows->addWidget(m_title);
    rows->addWidget(new OrbanaPanelDivider(false));
    rows->addLayout(allDayRow);
    rows->addWidget(m_when);
    rows->addWidget(m_reminder);
    rows->addWidget(m_calendarRow);
    rows->addWidget(m_meeting);
    rows->addWidget(labelled(u"場所"_s, m_location));
    rows->addWidget(labelled(u"説明"_s, m_notes));
    rows->addWidget(m_guests);
    rows->addWidget(m_goneLabel);
    rows->addWidget(m_failureLabel);
    rows->addWidget(m_copyDetail, 0, Qt::AlignLeft);
    return form;
}

QWidget* EventEditor::labelled(const QString& label, QWidget* content)
{
    auto* box = new QWidget;
    auto* text = new LineLabel(label);
    text->setFont(OrbanaToolsDesign::font(12, QFont::Medium));
    text->setColour([] { return OrbanaToolsDesign::muted(); });
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelSpacing);
    column->addWidget(text);
    // A screen reader names the control by its label.
    if (content->accessibleName().isEmpty())
        content->setAccessibleName(label);
    // A control of fixed size keeps it at the leading edge; others fill the width.
    const bool natural = content->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
    column->addWidget(content, 0, natural ? Qt::AlignLeft : Qt::Alignment());
    return box;
}

void EventEditor::connectFields()
{
    // Every change but the editor's own loading is the user's (typing,
    // pasting, undo). Each goes back to the model's draft at once, so the
    // week's preview follows the working copy; nothing is sent before the
    // save.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_draft.title = text;
        publishDraft();
    });
    connect(m_title, &QLineEdit::returnPressed, this, &EventEditor::save);
    connect(m_allDay, &SwitchToggle::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_draft.isAllDay = on;
        m_when->setAllDay(on);
        refreshRows();
        publishDraft();
    });
    connect(m_when, &WhenPicker::startEdited, this, [this](const QDateTime& start) {
        m_draft.start = start.toUTC();
        publishDraft();
    });
    connect(m_when, &WhenPicker::endEdited, this, [this](const QDateTime& end) {
        m_draft.end = end.toUTC();
        publishDraft();
    });
    connect(m_calendar, &QComboBox::activated, this, [this](int index) {
        const QString id = m_calendar->itemData(index).toString();
        if (id.isEmpty())
            return;
        m_draft.calendarID = id;
        publishDraft();
    });
    connect(m_meeting, &MeetingRow::requestChanged, this, [this](bool requested) {
        m_draft.addZoom = requested;
        publishDraft();
    });
    connect(m_reminder, &ReminderPicker::minutesPicked, this, [this] {
        m_draft.reminderMinutes = m_reminder->minutes();
        publishDraft();
    });
    connect(m_location, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_draft.location = text;
        publishDraft();
    });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_draft.notes = m_notes->toPlainText();
        publishDraft();
    });
    connect(m_save, &QPushButton::clicked, this, &EventEditor::save);
    connect(m_cancel, &QPushButton::clicked, this, &EventEditor::cancel);
}

void EventEditor::publishDraft()
{
    m_model.editDraft(m_draft);
}

QString EventEditor::headerText() const
{
    return m_draft.original ? u"予定を直す"_s : u"新しい予定"_s;
}

void EventEditor::load()
{
    m_loading = true;
    m_header->setText(headerText());
    m_save->setText(m_draft.original ? u"保存"_s : u"作る"_s);
    m_title->setText(m_draft.title);
    m_allDay->setChecked(m_draft.isAllDay);
    m_when->setAllDay(m_draft.isAllDay);
    m_when->setStart(m_draft.start);
    m_when->setEnd(m_draft.end);
    m_location->setText(m_draft.location);
    m_notes->setPlainText(m_draft.notes);
    m_meeting->setRequested(m_draft.addZoom);
    m_reminder->setMinutes(m_draft.reminderMinutes);
    fillCalendars();
    m_loading = false;
    refreshRows();
}

void EventEditor::fillCalendars()
{
    const QSignalBlocker blocker(m_calendar);
    m_calendar->clear();
    for (const CalendarInfo& calendar : m_model.writableCalendars())
        m_calendar->addItem(verbatim(calendar.shownName()), calendar.id);
    // A calendar that is not offered stays the draft's all the same.
    m_calendar->setCurrentIndex(m_calendar->findData(m_draft.calendarID));
}

bool EventEditor::offersMeeting() const
{
    // Not when Zoom is known not to be configured; without a meetings
    // model the save reports that instead of dropping the wish.
    if (!MeetingService::offered(m_model.zoom()))
        return false;
    if (m_draft.original && m_draft.original->meetingURL)
        return false;
    return !m_draft.isAllDay;
}

void EventEditor::refreshRows()
{
    m_calendarRow->setVisible(!m_draft.original);
    m_reminder->setVisible(!m_draft.isAllDay);
    m_meeting->setVisible(offersMeeting());
    m_guests->setVisible(m_draft.original && CalendarModel::hasGuests(*m_draft.original));
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(m_failure.has_value());
    m_copyDetail->setDetail(m_failure ? m_failureDetail : std::nullopt);
    const bool gone = eventGone();
    m_goneLabel->setVisible(gone);
    m_save->setEnabled(!m_saving && !gone);
    m_progress->setVisible(m_saving);
}

bool EventEditor::eventGone() const
{
    return m_draft.original && m_model.isGone(m_draft.original->id);
}

QString EventEditor::goneText()
{
    return u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されたか、ほかの週へ動かされたようです）。"
           "保存はできません。入力した内容は残してあるので、コピーして使えます。"_s;
}

void EventEditor::draftReplaced()
{
    const std::optional<EventDraft>& current = m_model.draft();
    // An emptied draft means the editor is about to go; the same pass
    // republished keeps what was typed here.
    if (!current || current->id == m_draft.id)
        return;
    m_draft = *current;
    m_failure.reset();
    m_failureDetail.reset();
    m_saving = false;
    load();
    Q_EMIT failureChanged();
    Q_EMIT savingChanged();
}

void EventEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    m_title->setFocus(Qt::OtherFocusReason);
}

void EventEditor::setSaving(bool saving)
{
    m_saving = saving;
    refreshRows();
    Q_EMIT savingChanged();
}

void EventEditor::setFailure(std::optional<QString> failure, std::optional<QString> detail)
{
    m_failure = std::move(failure);
    m_failureDetail = std::move(detail);
    refreshRows();
    if (m_failure)
        revealFailure();
    Q_EMIT failureChanged();
}

void EventEditor::revealFailure()
{
    // The red text lies near the end of the form, often below what the
    // panel shows: scroll it into view, so a save that failed (from Return
    // in the title, say) is seen to have failed. The form takes its new
    // height first, so that the text's place is known.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_scroll->ensureWidgetVisible(m_failureLabel, 0, editorRowSpacing);
}

void EventEditor::cancel()
{
    m_model.setDraft(std::nullopt);
}

void EventEditor::save()
{
    // Return in the title and Ctrl+Return come here even while the button
    // is disabled: one save at a time (a second would make a second event).
    // An event that is gone is not written to.
    if (m_saving || eventGone())
        return;
    setFailure(std::nullopt);
    setSaving(true);
    detach(runSave(m_draft));
}

QCoro::Task<> EventEditor::runSave(EventDraft draft)
{
    const QPointer<EventEditor> self(this);
    const QPointer<CalendarModel> model(&m_model);
    const QUuid pass = draft.id;
    std::optional<QString> failure;
    std::optional<QString> detail;
    bool cancelled = false;
    try {
        co_await m_model.save(std::move(draft));
    } catch (const Cancelled&) {
        // The session or the model ended: nothing to tell.
        cancelled = true;
    } catch (...) {
        const Problem problem = problemFrom(std::current_exception());
        failure = problem.message;
        detail = problem.detail;
    }
    // The editor or the model went, or the editor moved on to another
    // editing pass meanwhile.
    if (!self || !model || m_draft.id != pass)
        co_return;
    if (failure) {
        setFailure(failure, detail);
        setSaving(false);
        co_return;
    }
    // A save that did its work closed this pass (the right panel removes the
    // editor); one that was cancelled or left the pass open did nothing, so
    // editing goes on.
    if (cancelled || (m_model.draft() && m_model.draft()->id == pass))
        setSaving(false);
}

} // namespace tessaly
