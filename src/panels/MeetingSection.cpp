/*
 * Shows an event's meeting block: join button, URL and invitation while the event has a URL,
 * otherwise the ways to add one. refresh() derives the state of the controls from the event, the
 * write permission, busy() and the open URL field, so code that changes one of these calls it
 * afterwards. Zoom and typed-URL changes go through start(), which turns them away while busy,
 * then run(), which counts them, and follow(), which awaits the model's task and reports the
 * outcome. That task may outlive the widget, so follow() touches no member after the wait until it
 * knows the widget is still there.
 */
#include "panels/MeetingSection.h"

#include "design/BusyIndicator.h"
#include "design/FocusPlaces.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/PrimaryButtonStyle.h"
#include "design/SecondaryButtonStyle.h"
#include "design/SymbolMark.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "core/Cancel.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "google/EventTexts.h"
#include "model/CalendarModel.h"
#include "panels/DetailLine.h"
#include "panels/EventEdits.h"
#include "meetings/views/InviteMessageBox.h"
#include "panels/FieldPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The menu button: the symbol "ellipsis.circle" at 15 pixels, sized to it,
// in the focus ring while it has the keyboard focus.
class SymbolMenuButton : public QToolButton {
public:
    explicit SymbolMenuButton(QWidget* parent = nullptr)
        : QToolButton(parent)
    {
        FocusWatch::install();
    }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    // The base class is not called, so neither the style's frame nor its menu arrow is drawn; a
    // disabled button has to be dimmed here by hand.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor colour = OrbanaToolsDesign::primary();
        if (!isEnabled())
            colour.setAlphaF(0.4f);
        SymbolMark::paint(painter, u"ellipsis.circle"_s, QRectF(rect()), 15, colour);
        if (FocusRing::shown(this))
            FocusRing::paint(painter, QRectF(rect()), 5);
    }
};

// One line of text, cut in the middle when it is too wide, selectable; the
// whole text is the tooltip.
class MiddleElidedLabel : public QLabel {
public:
    // Plain text keeps characters of a URL from being read as markup. The ignored horizontal size
    // hint lets the layout make the label narrower than its text; otherwise a long URL would widen
    // the panel instead of being cut.
    MiddleElidedLabel()
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // The whole text is kept apart because text() holds the cut form; a later, wider size is
    // elided from the whole again.
    void setFullText(const QString& text)
    {
        m_full = text;
        PlainToolTip::set(this, text);
        elide();
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(0, width()))); }
    QString m_full;
};

QHBoxLayout* rowOf(QWidget* box, int spacing)
{
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QPushButton* secondaryButton(const QString& text)
{
    auto* button = new QPushButton(verbatim(text));
    SecondaryButtonStyle::apply(button);
    // In a dialog an auto-default button would also be pressed by Return, which the URL field
    // handles itself through returnPressed.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Two sources count: operations started by this block, and one the model has under way for this
// event's id, wherever it was started. The block stays busy until both are over.
bool MeetingSection::busy() const
{
    return m_running > 0 || (m_model && m_model->meetingOnTheWay(m_event.id));
}

bool MeetingSection::zoomOffered(const MeetingService* zoom)
{
    return MeetingService::offered(zoom);
}

MeetingSection::MeetingSection(CalendarModel& model, const CalendarEvent& event, bool canWrite, EventActions actions,
                               QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_event(event)
    , m_canWrite(canWrite)
    , m_actions(std::move(actions))
    , m_heading(DetailLine::section(QString()))
    , m_joinRow(new QWidget)
    , m_join(new QPushButton)
    , m_menuButton(new SymbolMenuButton)
    , m_menu(new QMenu(this))
    , m_reissue(nullptr)
    , m_joinSpinner(new BusyIndicator)
    , m_url(new MiddleElidedLabel)
    , m_addRow(new QWidget)
    , m_addZoom(secondaryButton(u"Zoom を足す"_s))
    , m_otherURL(secondaryButton(u"別の URL を入れる…"_s))
    , m_addSpinner(new BusyIndicator)
    , m_fieldRow(new QWidget)
    , m_field(new QLineEdit)
    , m_accept(secondaryButton(u"入れる"_s))
    , m_cancel(secondaryButton(u"やめる"_s))
    , m_invite(new InviteMessageBox(event))
{
    // A second press soon after a join is timed on the model's clock.
    if (!m_actions.clock)
        m_actions.clock = &model.clock();
    // A join that could not open its meeting is said where the block's
    // failures are.
    m_actions.failed = [self = QPointer<MeetingSection>(this)](const QString& message) {
        // A join may report after the block is gone; the guarded pointer then drops the message.
        if (self)
            self->showFailure(message);
    };
    PrimaryButtonStyle::apply(m_join);
    m_join->setAutoDefault(false);
    m_join->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The event is read at the press, not when connecting, so setEvent() needs no new connection.
    // The Zoom actions below do the same.
    connect(m_join, &QPushButton::clicked, this, [this] { m_actions.join(m_event); });

    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_menu);
    m_menuButton->setAutoRaise(true);
    PlainToolTip::set(m_menuButton, u"会議の URL を変える"_s);
    // It shows a drawn mark only: named by what its menu does.
    m_menuButton->setAccessibleName(u"会議の URL を変える"_s);
    m_menu->setFont(OrbanaToolsDesign::font(13));
    m_reissue = m_menu->addAction(u"Zoom の URL を再発行する"_s, this,
                                  [this] { start([this] { return m_model->reissueZoom(m_event); }); });
    m_menu->addAction(u"別の URL を入れる…"_s, this, &MeetingSection::enterURL);

    auto* joinRow = rowOf(m_joinRow, 8);
    joinRow->addWidget(m_join, 0, Qt::AlignVCenter);
    joinRow->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    joinRow->addWidget(m_joinSpinner, 0, Qt::AlignVCenter);
    joinRow->addStretch(1);

    // Set before the first refresh(), because elide() measures with the label's font and runs only
    // on a new text or a resize.
    m_url->setFont(OrbanaToolsDesign::font(11.5));

    connect(m_addZoom, &QPushButton::clicked, this,
            [this] { start([this] { return m_model->addZoom(m_event); }); });
    connect(m_otherURL, &QPushButton::clicked, this, &MeetingSection::enterURL);
    auto* addRow = rowOf(m_addRow, 8);
    addRow->addWidget(m_addZoom, 0, Qt::AlignVCenter);
    addRow->addWidget(m_otherURL, 0, Qt::AlignVCenter);
    addRow->addWidget(m_addSpinner, 0, Qt::AlignVCenter);
    addRow->addStretch(1);

    m_field->setPlaceholderText(u"https://…"_s);
    m_field->setFont(OrbanaToolsDesign::font(13));
    connect(m_field, &QLineEdit::returnPressed, this, &MeetingSection::setOtherURL);
    // Each keystroke runs refresh(), which decides whether the accept button is enabled.
    connect(m_field, &QLineEdit::textChanged, this, &MeetingSection::refresh);
    connect(m_accept, &QPushButton::clicked, this, &MeetingSection::setOtherURL);
    connect(m_cancel, &QPushButton::clicked, this, [this] { setEnteringURL(false); });
    auto* fieldRow = rowOf(m_fieldRow, 6);
    fieldRow->addWidget(m_field, 1, Qt::AlignVCenter);
    fieldRow->addWidget(m_accept, 0, Qt::AlignVCenter);
    fieldRow->addWidget(m_cancel, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The heading's top inset.
    auto* headingBox = new QWidget;
    auto* headingLayout = new QVBoxLayout(headingBox);
    headingLayout->setContentsMargins(0, 4, 0, 0);
    headingLayout->addWidget(m_heading);
    column->addWidget(headingBox);
    column->addWidget(m_joinRow);
    column->addWidget(m_url);
    column->addWidget(m_addRow);
    // The invitation for the guests, 4 pixels below the URL.
    m_inviteBox = new QWidget;
    auto* inviteLayout = new QVBoxLayout(m_inviteBox);
    inviteLayout->setContentsMargins(0, 4, 0, 0);
    inviteLayout->addWidget(m_invite);
    // The column holds heading 0, join row 1, URL 2 and add row 3 by now, so the invitation goes
    // in at 3 and the add row moves to 4.
    column->insertWidget(column->indexOf(m_url) + 1, m_inviteBox);
    column->addWidget(m_fieldRow);

    // A control that turns off or hides with the focus (Zoom を足す while
    // the meeting is made, the add row when the meeting has come, the URL
    // field when it is entered) hands it to the meeting's join button when
    // there is one, else to the section's nearest control.
    FocusPlaces::setNext(this, [this](const QWidget*) -> QWidget* { return m_join; });

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, &MeetingSection::refresh);
    // A meeting operation of the event started in a block shown before
    // keeps this one's buttons disabled until it is over.
    connect(&model, &CalendarModel::writesChanged, this, [this] {
        // refresh() overwrites m_shownBusy, so the old value is taken first. The model's signal
        // may concern other events; busyChanged goes out only when this block's state really
        // turned.
        const bool was = m_shownBusy;
        refresh();
        if (was != m_shownBusy)
            Q_EMIT busyChanged();
    });
    // Comes last because refresh() touches the widgets made above, m_inviteBox among them, which
    // exists only since the constructor's body.
    refresh();
}

// From here on busy() asks the model about the new event's id, while operations already counted in
// m_running still count. An open URL field and a shown failure stay.
void MeetingSection::setEvent(const CalendarEvent& event, bool canWrite)
{
    m_event = event;
    m_canWrite = canWrite;
    m_invite->setEvent(event);
    refresh();
}

QString MeetingSection::heading() const
{
    return m_heading->text();
}

// Gives the uncut URL, not the elided text on screen. Once the event loses its URL this still
// returns the last one, since refresh() sets the label only when there is one.
QString MeetingSection::shownURL() const
{
    return static_cast<MiddleElidedLabel*>(m_url)->fullText();
}

// With a URL the join row, URL and invitation show, plus the menu if the event can be written.
// Without one only a writable event gets the add row; a read-only event without a URL shows
// neither row.
void MeetingSection::refresh()
{
    const bool hasURL = m_event.meetingURL.has_value();
    const bool zoom = m_model && zoomOffered(m_model->zoom());
    m_inviteBox->setVisible(hasURL);
    m_heading->setText(EventEdits::meetingHeading(m_event));

    m_joinRow->setVisible(hasURL);
    m_url->setVisible(hasURL);
    if (hasURL) {
        const QString title = joinTitle(m_event);
        m_join->setText(verbatim(title == zoomJoinTitle ? u"Zoom に参加する"_s : title));
        static_cast<MiddleElidedLabel*>(m_url)->setFullText(m_event.meetingURL->toString());
        QPalette palette = m_url->palette();
        palette.setColor(QPalette::WindowText, OrbanaToolsDesign::muted());
        m_url->setPalette(palette);
    }
    m_menuButton->setVisible(hasURL && m_canWrite);
    m_reissue->setVisible(zoom);
    m_reissue->setEnabled(!busy());
    // Each row has its own spinner. When the URL arrives while the operation still runs, the add
    // row's spinner goes and this one takes over.
    m_joinSpinner->setVisible(hasURL && busy());

    m_addRow->setVisible(!hasURL && m_canWrite);
    m_addZoom->setVisible(zoom);
    m_addZoom->setEnabled(!busy());
    m_addSpinner->setVisible(!hasURL && busy());

    m_shownBusy = busy();
    m_fieldRow->setVisible(m_enteringURL);
    applyFieldPalette(m_field, true);
    m_accept->setEnabled(!busy() && m_field->text().trimmed().startsWith(u"http"_s));
}

// The detail is cleared too, so that one left by an earlier operation does not stand beside this
// message.
void MeetingSection::showFailure(const QString& message)
{
    m_failure = message;
    m_failureDetail.reset();
    refresh();
    Q_EMIT failureChanged();
}

void MeetingSection::enterURL()
{
    setEnteringURL(true);
    m_field->setFocus(Qt::OtherFocusReason);
}

void MeetingSection::setEnteringURL(bool entering)
{
    // Set before the clearing, since clear() on a filled field runs refresh() through textChanged
    // and that pass must already see the field closed. The refresh() below serves opening and an
    // already empty field.
    m_enteringURL = entering;
    if (!entering)
        m_field->clear();
    refresh();
}

void MeetingSection::setOtherURL()
{
    // Copied before setEnteringURL(false) empties the field; the operation below captures this
    // copy.
    const QString typed = m_field->text().trimmed();
    if (!typed.startsWith(u"http"_s) || busy() || !m_model)
        return;
    setEnteringURL(false);
    start([this, typed] { return m_model->replaceMeetingURL(m_event, typed, std::nullopt); });
}

// The operation is passed as a function so that nothing begins until the busy check has passed and
// operationStarting has been emitted. The model is checked again after the signal, whose receivers
// run in between.
void MeetingSection::start(const std::function<QCoro::Task<>()>& operation)
{
    if (!m_model || busy())
        return;
    Q_EMIT operationStarting();
    if (m_model)
        run(operation());
}

void MeetingSection::run(QCoro::Task<> operation)
{
    // Counted before follow() begins: a task that is already finished lets follow() run through to
    // its decrement inside detach(), so the count goes 0, 1, 0 and not below zero.
    ++m_running;
    m_failure.reset();
    m_failureDetail.reset();
    refresh();
    Q_EMIT failureChanged();
    Q_EMIT busyChanged();
    detach(follow(std::move(operation)));
}

QCoro::Task<> MeetingSection::follow(QCoro::Task<> operation)
{
    // Both pointers are taken before the wait, while the widget surely exists; afterwards m_model
    // can no longer be read through a deleted block.
    QPointer<MeetingSection> self(this);
    const QPointer<CalendarModel> model = m_model;
    std::optional<Problem> problem;
    try {
        // A cancelled operation leaves problem empty, so it ends like a success, without a
        // message; any other exception becomes the failure.
        co_await std::move(operation);
    } catch (const Cancelled&) {
    } catch (...) {
        problem = problemFrom(std::current_exception());
    }
    const std::optional<QString> failure = problem ? std::optional(problem->message) : std::nullopt;
    const std::optional<QString> detail = problem ? problem->detail : std::nullopt;
    // The operation goes on when the block is gone (the detail closed, another
    // event shown); its failure is then said in the window's banner.
    if (!self) {
        // Only locals are used on this path. The count is left alone, as it went with the widget.
        if (problem && model)
            model->setProblem(problem);
        co_return;
    }
    --m_running;
    if (failure) {
        m_failure = failure;
        m_failureDetail = detail;
    }
    refresh();
    // Success needs no signal here, because run() already cleared the old failure and announced
    // that.
    if (failure)
        Q_EMIT failureChanged();
    Q_EMIT busyChanged();
}

} // namespace tessaly
