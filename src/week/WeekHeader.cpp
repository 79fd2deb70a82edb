/*
 * Lays out, paints and drives a row of day cells and reports the chosen day through dayClicked.
 * setTitles supplies the days and setColumnWidth the cell width; cellRect turns these into the
 * geometry shared by painting, hit testing, the focus ring and the accessible items. Mouse, Press
 * key and accessible action end in the same signal, and the row does not change its own titles in
 * answer to it. m_keyIndex remembers a column rather than a date, so keyboardIndex checks it
 * against the current titles before it is used.
 */
#include "week/WeekHeader.h"

#include "design/FocusRing.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/RovingFocus.h"
#include "week/BandFrame.h"
#include "week/JaFormat.h"

#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

constexpr qreal padX = 10;
constexpr qreal headerPadTop = 10;
constexpr qreal padBottom = 8;
constexpr qreal headerSpacing = 1;
constexpr qreal weekdayPixels = 12;
constexpr qreal numberPixels = 22;
constexpr qreal lozengePadding = 7;
constexpr qreal lozengeRadius = 6;

struct HeaderFonts {
    QFont weekday = OrbanaToolsDesign::font(weekdayPixels);
    QFont number = OrbanaToolsDesign::font(numberPixels, QFont::Bold);
};

// Built on the first call and kept for the life of the process. A QFont needs the application
// object, which does not exist yet when namespace-scope objects are constructed.
const HeaderFonts& headerFonts()
{
    static const HeaderFonts f;
    return f;
}

// Lines are set like the interface font elsewhere in the week: 1.2 em
// apart, the baseline 0.95 em below the line's top.
qreal lineHeight(qreal pixels)
{
    return pixels * 1.2;
}

qreal numberTop()
{
    return headerPadTop + lineHeight(weekdayPixels) + headerSpacing;
}

// The fixed height of the row: 10 + 14.4 + 1 puts the number's line at 25.4, and 26.4 + 8 more
// make 59.8, rounded up to 60 whole pixels.
qreal rowHeight()
{
    return std::ceil(numberTop() + lineHeight(numberPixels) + padBottom);
}

QString dayNumber(const QDateTime& day)
{
    return QString::number(day.toLocalTime().date().day());
}

} // namespace

WeekHeader::WeekHeader(QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
{
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(int(rowHeight()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // Colours are fetched anew on each paint, so a repaint is enough to follow a changed
    // appearance.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

void WeekHeader::setTitles(QList<Title> titles)
{
    if (titles == m_titles)
        return;
    m_titles = std::move(titles);
    // Drops a press still held down: its index belonged to the old titles, and the release would
    // otherwise report a different day, or index past a shorter list.
    m_pressed = -1;
    updateGeometry();
    update();
    accessibleItemsChanged();
}

QString WeekHeader::spokenName(const Title& title)
{
    QString name = JaFormat::fullDay(title.day.toLocalTime().date());
    if (title.today)
        name += QStringLiteral("、今日");
    if (!title.holiday.isEmpty())
        name += QStringLiteral("、") + title.holiday;
    return name;
}

void WeekHeader::announceDay(int index)
{
    accessibleItemFocused(index);
}

// Keyed by local date, so the same column gets a new key when the week changes.
QString WeekHeader::accessibleItemKey(int index) const
{
    return m_titles[index].day.toLocalTime().date().toString(Qt::ISODate);
}

AccessibleItem WeekHeader::accessibleItem(int index) const
{
    AccessibleItem item;
    item.role = QAccessible::ColumnHeader;
    item.name = spokenName(m_titles[index]);
    item.rect = cellRect(index).toAlignedRect();
    item.state.focusable = true;
    item.state.focused = index == accessibleFocusItem();
    item.actions = {QAccessibleActionInterface::pressAction()};
    return item;
}

void WeekHeader::doAccessibleItemAction(int index, const QString& action)
{
    if (action == QAccessibleActionInterface::pressAction() && index >= 0 && index < m_titles.size()) {
        // Set before the signal, so that a directly connected slot already finds the keyboard on
        // this title.
        m_keyIndex = index;
        Q_EMIT dayClicked(m_titles[index].day);
    }
}

int WeekHeader::keyboardIndex() const
{
    // The index outlives setTitles, so the keyboard stays in the same column from week to week. An
    // index beyond a shorter list is passed over in favour of today's title or the first.
    if (m_keyIndex >= 0 && m_keyIndex < m_titles.size())
        return m_keyIndex;
    for (int i = 0; i < m_titles.size(); ++i)
        if (m_titles[i].today)
            return i;
    return m_titles.isEmpty() ? -1 : 0;
}

int WeekHeader::accessibleFocusItem() const
{
    return hasFocus() ? keyboardIndex() : -1;
}

void WeekHeader::keyPressEvent(QKeyEvent* event)
{
    const int at = keyboardIndex();
    int to = at;
    switch (RovingFocus::of(event)) {
    case RovingFocus::Key::Left:
        to = at - 1;
        break;
    case RovingFocus::Key::Right:
        to = at + 1;
        break;
    case RovingFocus::Key::Home:
        to = 0;
        break;
    case RovingFocus::Key::End:
        to = int(m_titles.size()) - 1;
        break;
    case RovingFocus::Key::Press:
        event->accept();
        if (at >= 0)
            Q_EMIT dayClicked(m_titles[at].day);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Without titles the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (at < 0)
        return;
    // Stops at the ends instead of wrapping: Left on index 0 asks for -1 and stays on 0.
    m_keyIndex = std::clamp(to, 0, int(m_titles.size()) - 1);
    RovingFocus::moved(this, cellRect(m_keyIndex).toAlignedRect());
    accessibleItemFocused(m_keyIndex);
}

void WeekHeader::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event); // repaints the titles, the key's ring with them
    accessibleFocusArrived();
}

void WeekHeader::setColumnWidth(qreal width)
{
    if (width == m_columnWidth)
        return;
    m_columnWidth = width;
    updateGeometry();
    update();
}

QSize WeekHeader::sizeHint() const
{
    return QSize(int(std::ceil(BandFrame::gutterWidth + m_titles.size() * m_columnWidth)), int(rowHeight()));
}

QSize WeekHeader::minimumSizeHint() const
{
    // Seven columns of the smallest width, whatever the current width.
    return QSize(int(BandFrame::minimumWidth), int(rowHeight()));
}

QRectF WeekHeader::cellRect(int index) const
{
    return BandFrame::cellRect(index, m_columnWidth, height());
}

QRectF WeekHeader::numberRect(int index) const
{
    const QRectF cell = cellRect(index);
    const qreal text = QFontMetricsF(headerFonts().number).horizontalAdvance(dayNumber(m_titles[index].day));
    // The rectangle's left edge is the same for every day; today's grows to the right by the
    // padding on both sides. A number 24 pixels wide gets a lozenge of 38, and paintEvent shifts
    // its text by 7 to centre it.
    const qreal pad = m_titles[index].today ? lozengePadding : 0;
    return QRectF(cell.left() + padX, numberTop(), text + 2 * pad, lineHeight(numberPixels));
}

std::optional<QRectF> WeekHeader::todayLozenge() const
{
    for (int i = 0; i < m_titles.size(); ++i)
        if (m_titles[i].today)
            return numberRect(i);
    return std::nullopt;
}

// The first cell containing the point wins; -1 means that it lies in none, which the mouse
// handlers treat as no press.
int WeekHeader::cellAt(const QPointF& pos) const
{
    for (int i = 0; i < m_titles.size(); ++i)
        if (cellRect(i).contains(pos))
            return i;
    return -1;
}

void WeekHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
    const QColor divider = OrbanaToolsDesign::divider();
    const QColor red = OrbanaToolsDesign::red();
    const HeaderFonts& f = headerFonts();
    const qreal weekdayBaseline = headerPadTop + weekdayPixels * 0.95;
    const qreal numberBaseline = numberTop() + numberPixels * 0.95;

    for (int i = 0; i < m_titles.size(); ++i) {
        const Title& t = m_titles[i];
        const QRectF cell = cellRect(i);
        painter.save();
        // Keeps a number too wide for a narrow column from running into the next cell.
        painter.setClipRect(cell);

        // Qt counts Monday as 1 to Sunday as 7; the remainder turns 7 into 0 and leaves the others
        // as they are.
        const int weekday = t.day.toLocalTime().date().dayOfWeek() % 7; // 0 = Sunday
        painter.setFont(f.weekday);
        painter.setPen(t.red ? red : OrbanaToolsDesign::muted());
        painter.drawText(QPointF(cell.left() + padX, weekdayBaseline), JaFormat::weekdaySymbol(weekday));

        const QRectF number = numberRect(i);
        if (t.today) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrbanaToolsDesign::accent());
            painter.drawRoundedRect(number, lozengeRadius, lozengeRadius);
            painter.setPen(OrbanaToolsDesign::background());
        } else {
            painter.setPen(t.red ? red : OrbanaToolsDesign::primary());
        }
        painter.setFont(f.number);
        painter.drawText(QPointF(number.left() + (t.today ? lozengePadding : 0), numberBaseline), dayNumber(t.day));
        // Undoes the clip, pen, brush and antialiasing, so one title's settings do not reach the
        // next or the lines below.
        painter.restore();

        painter.fillRect(QRectF(cell.left(), 0, 1, height()), divider);
    }
    painter.fillRect(QRectF(0, height() - 1, width(), 1), divider);
    // Painted last, so that neither the dividers nor a neighbouring cell covers the ring.
    if (const int at = keyboardIndex(); at >= 0 && FocusRing::shown(this))
        FocusRing::paint(painter, cellRect(at).adjusted(2, 2, -2, -2), 6);
}

void WeekHeader::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? cellAt(event->position()) : -1;
}

void WeekHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken and cleared before any return or signal, so no outcome of this release leaves a press
    // behind.
    const int pressed = m_pressed;
    m_pressed = -1;
    // A click counts only when pressed and released in the same cell. The test for a negative
    // index matters because a press and a release both outside the cells would compare equal at
    // -1.
    if (event->button() != Qt::LeftButton || pressed < 0 || cellAt(event->position()) != pressed)
        return;
    m_keyIndex = pressed;
    Q_EMIT dayClicked(m_titles[pressed].day);
}

} // namespace tessaly
