#include "panels/CalendarToggleRow.h"

#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/WidgetAccessible.h"
#include "google/EventTexts.h"

#include <QAccessibleActionInterface>
#include <QAccessibleEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int insetX = 14;
constexpr int insetY = 5;
constexpr int spacing = 8;
constexpr qreal square = 14;
constexpr qreal squareRadius = 3;
constexpr qreal outline = 1.5;
constexpr qreal namePixels = 13;

} // namespace

CalendarToggleRow::CalendarToggleRow(const CalendarInfo& calendar, bool visible, std::function<void()> toggle,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , m_toggle(std::move(toggle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    FocusWatch::install();
    setFont(OrbanaToolsDesign::font(namePixels));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_toggle)
            m_toggle();
    });
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    present(calendar, visible);
}

void CalendarToggleRow::present(const CalendarInfo& calendar, bool visible)
{
    const bool changed = visible != m_visible;
    m_calendar = calendar;
    m_visible = visible;
    const QString help = helpText(calendar, visible);
    PlainToolTip::set(this, help); // a shared calendar names itself
    update();
    if (accessibilityActive()) {
        QAccessibleEvent name(this, QAccessible::NameChanged);
        tellAccessibility(&name);
        if (changed) {
            QAccessible::State state;
            state.checked = true;
            QAccessibleStateChangeEvent checked(this, state);
            tellAccessibility(&checked);
        }
    }
}

QString CalendarToggleRow::accessibleNameNow() const
{
    return shownName(m_calendar);
}

QString CalendarToggleRow::accessibleDescriptionNow() const
{
    return helpText(m_calendar, m_visible);
}

void CalendarToggleRow::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = m_visible;
}

QStringList CalendarToggleRow::accessibleActions() const
{
    return {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
}

void CalendarToggleRow::doAccessibleAction(const QString& action)
{
    Q_UNUSED(action); // toggling is what a press does
    click();
}

QString CalendarToggleRow::shownName(const CalendarInfo& calendar)
{
    return calendar.shownName();
}

QColor CalendarToggleRow::colour(const CalendarInfo& calendar)
{
    return colorFromHex(calendar.backgroundColor).value_or(OrbanaToolsDesign::accent());
}

QString CalendarToggleRow::helpText(const CalendarInfo& calendar, bool visible)
{
    return shownName(calendar) + (visible ? u"を隠す"_s : u"を出す"_s);
}

QSize CalendarToggleRow::sizeHint() const
{
    const int line = std::max(int(square), fontMetrics().height());
    return QSize(2 * insetX + int(square) + spacing + fontMetrics().horizontalAdvance(shownName(m_calendar)),
                 line + 2 * insetY);
}

QSize CalendarToggleRow::minimumSizeHint() const
{
    return QSize(2 * insetX + int(square) + spacing, sizeHint().height());
}

QRectF CalendarToggleRow::squareRect() const
{
    return QRectF(insetX, (height() - square) / 2, square, square);
}

QColor CalendarToggleRow::nameColour() const
{
    return m_visible ? OrbanaToolsDesign::primary() : OrbanaToolsDesign::muted();
}

void CalendarToggleRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = colour(m_calendar);

    // The square: filled while shown, outlined always (the stroke inside).
    const QRectF box = squareRect();
    const QRectF edge = box.adjusted(outline / 2, outline / 2, -outline / 2, -outline / 2);
    p.setPen(QPen(tint, outline));
    p.setBrush(m_visible ? QBrush(tint) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(edge, squareRadius - outline / 2, squareRadius - outline / 2);
    if (m_visible) {
        // A small heavy check mark in the window colour.
        const QPointF c = box.center();
        QPen check(OrbanaToolsDesign::background(), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(check);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(c.x() - 3.0, c.y() + 0.2), QPointF(c.x() - 0.9, c.y() + 2.4),
                                 QPointF(c.x() + 3.1, c.y() - 2.4)});
    }

    // The name, on one line.
    const int left = insetX + int(square) + spacing;
    const QRect text(left, 0, std::max(0, width() - left - insetX), height());
    p.setFont(font());
    p.setPen(nameColour());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(shownName(m_calendar), Qt::ElideRight, text.width()));

    if (FocusRing::shown(this))
        FocusRing::paint(p, QRectF(rect()).adjusted(2, 0, -2, 0), 4);
}

} // namespace tessaly
