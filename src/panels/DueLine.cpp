/*
 * Shows a due day as a one-row button that opens a month calendar in a popover. The stored text of
 * the day is the source from which wording, colour, tooltip and size are derived at each call, and
 * a change of day, saving or enabled state goes through refresh() to bring them back in step.
 * Mouse, keys and screen reader all end in opening or closing the popover. A pick runs through
 * choose() to the owner's callback without touching the stored day, which changes when the owner
 * calls setDue().
 */
#include "panels/DueLine.h"

#include "design/BusyIndicator.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/TextButton.h"
#include "design/WidgetAccessible.h"
#include "core/Clock.h"
#include "github/DueMarker.h"
#include "week/ChipPopover.h"
#include "week/MonthPicker.h"

#include <QAccessibleEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int reach = 4;     // the fill beyond the content, either side
constexpr int padY = 2;
constexpr int symbolWidth = 16;
constexpr int dueLineSpacing = 8;
constexpr int chevronWidth = 9;

// sizeHint() and paintEvent() both measure with this font, so the width asked for matches the text
// drawn.
QFont textFont()
{
    return OrbanaToolsDesign::font(13);
}

// A calendar page with a small clock on its lower right corner.
void paintCalendarClock(QPainter& painter, const QRectF& box, const QColor& colour)
{
    // The drawing is 10.35 wide and centred in the 16 pixel box, which leaves about 2.8 on either
    // side. The clock overhangs it by 1.2 (radius 3.2 plus half the stroke, less the 2.5 inset)
    // and still fits.
    const qreal side = 11.5 * 0.9;
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal stroke = 1.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF page = r.adjusted(0.5, 1.5, -2.5, -2.5);
    painter.drawRoundedRect(page, 1.5, 1.5);
    painter.drawLine(QPointF(page.left(), page.top() + 2.5), QPointF(page.right(), page.top() + 2.5));
    painter.drawLine(QPointF(page.left() + 2, r.top() + 0.5), QPointF(page.left() + 2, page.top() + 1));
    painter.drawLine(QPointF(page.right() - 2, r.top() + 0.5), QPointF(page.right() - 2, page.top() + 1));
    // This is exactly the page's lower right corner, as the page is inset by the same 2.5 on those
    // sides.
    const QPointF c(r.right() - 2.5, r.bottom() - 2.5);
    // The filled circle hides the page lines beneath it, so it has to come after the page is
    // drawn.
    painter.setBrush(OrbanaToolsDesign::background());
    painter.drawEllipse(c, 3.2, 3.2);
    painter.drawLine(c, QPointF(c.x(), c.y() - 1.8));
    painter.drawLine(c, QPointF(c.x() + 1.4, c.y()));
    painter.restore();
}

void paintChevronDown(QPainter& painter, const QRectF& box, const QColor& colour)
{
    const QPointF c = box.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Seven pixels across plus the 1.5 pen with its round caps make 8.5, just inside chevronWidth.
    painter.drawPolyline(QPolygonF{QPointF(c.x() - 3.5, c.y() - 1.5), QPointF(c.x(), c.y() + 2),
                                   QPointF(c.x() + 3.5, c.y() - 1.5)});
    painter.restore();
}

} // namespace

DueLine::DueLine(std::optional<QString> due, bool saving, Pick pick, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_due(std::move(due))
    , m_saving(saving)
    , m_pick(std::move(pick))
    , m_clock(clock)
    , m_progress(new BusyIndicator(BusyIndicator::Size::Mini, this))
{
    // The row takes what width it is given but keeps the height from sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A button to the keyboard: Tab reaches it.
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    // Colours are looked up while painting, so a repaint is enough to take on a new appearance.
    // qOverload picks the update() without arguments.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    refresh();
}

void DueLine::setDue(std::optional<QString> due)
{
    // An unchanged day causes no repaint, no new layout and no name change for a screen reader.
    if (due == m_due)
        return;
    m_due = std::move(due);
    refresh();
}

void DueLine::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    refresh();
}

QString DueLine::todayText() const
{
    // Asked of the clock at each call and not stored, so the next repaint after the day changes
    // already compares with the new day.
    return DueMarker::formatter().format(m_clock.now());
}

std::optional<QDateTime> DueLine::readDay() const
{
    if (!m_due)
        return std::nullopt;
    return DueMarker::formatter().parse(*m_due);
}

// Compares the texts, not dates: this holds as long as both share a format whose text order is
// date order, as with 2025-12-09 before 2025-12-10. The comparison is strict, so a day due today
// is not overdue. text() and textColour() check readDay() first, since an unreadable text could
// also sort before today.
bool DueLine::overdue() const
{
    // An absent day sorts after every day.
    return m_due.value_or(u"9999"_s) < todayText();
}

QString DueLine::text() const
{
    const std::optional<QDateTime> day = readDay();
    if (!day)
        return isEnabled() ? u"期日なし（押すと付けられます）"_s : u"期日なし"_s;
    // A fixed locale keeps month and weekday in Japanese whatever the system uses. MMM already
    // carries 月, so 9 December 2026 comes out as 12月9日(水).
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QString out = u"期日 "_s + japanese.toString(day->date(), u"MMMd日(ddd)"_s);
    if (overdue())
        out += u"（過ぎています）"_s;
    return out;
}

QColor DueLine::textColour() const
{
    if (!readDay())
        return OrbanaToolsDesign::muted();
    return overdue() ? OrbanaToolsDesign::red() : OrbanaToolsDesign::primary();
}

QString DueLine::help() const
{
    if (!isEnabled())
        return QString();
    return m_due ? u"押すと期日を変えられます"_s : u"押すと期日を付けられます"_s;
}

// The common end of every change to day, saving or enabled state. The text depends on the first
// and the last, so tooltip, accessible name and size hint may all be out of date by now.
void DueLine::refresh()
{
    PlainToolTip::set(this, help());
    if (accessibilityActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        tellAccessibility(&event);
    }
    m_progress->setVisible(m_saving);
    // The text's width is part of sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize DueLine::sizeHint() const
{
    // Room for the chevron and the indicator is counted even while they are hidden, so neither
    // hovering nor saving changes the size asked for. The fixed parts add up to 57 pixels, to
    // which the text and the indicator are added.
    const QFontMetrics fm(textFont());
    const int w = reach + symbolWidth + dueLineSpacing + fm.horizontalAdvance(text()) + dueLineSpacing + chevronWidth + dueLineSpacing
        + m_progress->sizeHint().width() + reach;
    return {w, padY + fm.height() + padY};
}

QSize DueLine::minimumSizeHint() const
{
    // Down to 24 pixels just the symbol fits; the text gives way by eliding in paintEvent().
    return {reach * 2 + symbolWidth, sizeHint().height()};
}

void DueLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (showsChevron()) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(fill, OrbanaToolsDesign::surface());
    }
    const QFontMetrics fm(textFont());
    const int lineTop = padY;
    qreal x = reach;
    paintCalendarClock(painter, QRectF(x, lineTop, symbolWidth, fm.height()), OrbanaToolsDesign::muted());
    x += symbolWidth + dueLineSpacing;
    // What is left for the text: at a width of 200 with nothing saving, 200 - 28 - 8 - 9 - 4 =
    // 151. The indicator's share is taken off while saving. On a very narrow row the result is
    // negative, hence the clamp to 0 below.
    const int available = width() - int(x) - dueLineSpacing - chevronWidth - reach
        - (m_saving ? dueLineSpacing + m_progress->sizeHint().width() : 0);
    const QString shown = fm.elidedText(text(), Qt::ElideRight, std::max(0, available));
    painter.setFont(textFont());
    painter.setPen(textColour());
    painter.drawText(QPointF(x, lineTop + fm.ascent()), shown);
    // The chevron follows the text as shown, elided or not, and does not stick to the right edge.
    x += fm.horizontalAdvance(shown) + dueLineSpacing;
    if (showsChevron())
        paintChevronDown(painter, QRectF(x, lineTop, chevronWidth, fm.height()), OrbanaToolsDesign::muted());
    // Moves on whether or not the chevron was drawn, so the indicator does not jump when the
    // pointer enters.
    x += chevronWidth + dueLineSpacing;
    const QSize p = m_progress->sizeHint();
    // The indicator is a child widget that no layout places. Its position depends on the elided
    // text, so it is set here where that is known.
    m_progress->setGeometry(int(x), lineTop + (fm.height() - p.height()) / 2, p.width(), p.height());
    if (FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(rect()), 4);
}

void DueLine::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A disabled line does not count as hovered, which keeps its fill and chevron away.
    m_hover = isEnabled();
    update();
}

void DueLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    // A line that takes no clicks neither invites them.
    if (!isEnabled()) {
        m_hover = false;
        if (m_popover)
            m_popover->close();
    }
    // Wording and tooltip differ between an enabled and a disabled line, so both directions need
    // this.
    refresh();
}

void DueLine::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover = false;
    update();
}

void DueLine::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
}

void DueLine::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click needs the press and the release on the line: dragging off before letting go cancels
    // it. The flag is cleared in either case, so a later release cannot count as a click by
    // itself.
    const bool click = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        toggle();
}

namespace {

// Accepts the keys without modifiers. The keypad flag is masked out because the keypad's Enter
// carries it, while Ctrl+Return is still refused.
bool pressKey(const QKeyEvent* event)
{
    const int key = event->key();
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier);
}

} // namespace

void DueLine::keyPressEvent(QKeyEvent* event)
{
    if (!pressKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Like toggle(), except that open() is told the keys did it, so the calendar shows its focus
    // ring.
    if (m_popover)
        m_popover->close();
    else
        open(true);
}

bool DueLine::event(QEvent* event)
{
    // Return is the focused line's while it shows its ring, before any
    // default action of the window (as for the buttons).
    if (event->type() == QEvent::ShortcutOverride && pressKey(static_cast<QKeyEvent*>(event))
        && FocusRing::shown(this)) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which then arrives
        // in keyPressEvent().
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DueLine::addAccessibleState(QAccessible::State& state) const
{
    if (!isEnabled())
        return;
    state.expandable = true;
    state.expanded = isOpen();
    state.collapsed = !isOpen();
}

QStringList DueLine::accessibleActions() const
{
    return isEnabled() ? AccessibleControl::accessibleActions() : QStringList{};
}

void DueLine::doAccessibleAction(const QString& action)
{
    Q_UNUSED(action); // pressing is all the line does
    if (isEnabled())
        toggle();
}

void DueLine::toggle()
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    open(false);
}

void DueLine::open(bool byKeys)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    // Without a readable day the calendar starts at today's local date, at the start of the day:
    // 15:30 on the 9th becomes 0:00 on the 9th.
    const QDateTime selected = readDay().value_or(m_clock.now().toLocalTime().date().startOfDay());
    m_picker = new MonthPicker(selected, std::nullopt, m_clock);
    connect(m_picker, &MonthPicker::picked, this, [this](const QDateTime& day) { choose(day); });
    column->addWidget(m_picker);
    // Tests the stored text and not readDay(), so a day that cannot be read can still be removed.
    if (m_due) {
        QPushButton* remove = textButton(u"期日を外す"_s, ButtonLook::Secondary);
        connect(remove, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
        column->addWidget(remove, 0, Qt::AlignLeft);
        m_remove = remove;
    }
    m_popover = new ChipPopover(this, content);
    // Clearing the pointers here makes isOpen() false as soon as the popover reports that it
    // closed, without waiting for the object to be deleted. The repaint then takes the chevron
    // away unless the pointer is over the row.
    connect(m_popover, &ChipPopover::closed, this, [this] {
        m_popover = nullptr;
        m_picker = nullptr;
        m_remove = nullptr;
        update();
    });
    // The calendar takes the keyboard: the arrows walk its days at once,
    // and its ring shows when the keys opened it; they come back to the
    // line with it closed.
    m_popover->popup(m_picker, byKeys);
    update();
}

// An empty day means that the due day is to be removed.
void DueLine::choose(std::optional<QDateTime> day)
{
    // The owner hears of the day first; the calendar closes right after.
    QPointer<DueLine> self(this);
    // The callback may delete this line, so nothing of it may be touched afterwards before `self`
    // is checked. An empty callback is skipped, as calling one would throw.
    if (m_pick)
        m_pick(std::move(day));
    // `self` has to be tested first, since m_popover is a member of the line. The popover may also
    // be closed already, for instance when the callback disabled the line.
    if (self && m_popover)
        m_popover->close();
}

} // namespace tessaly
