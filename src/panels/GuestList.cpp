/*
 * Shows a heading with the number of guests and below it a row for each, rebuilt whole whenever
 * the list is set. setGuests() turns each guest into a mark and a name through the static helpers,
 * and keeps pointers to them in `m_rows`. The row getters read back from those widgets, not from
 * the guest data.
 */
#include "panels/GuestList.h"

#include "design/LineLabel.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/SymbolMark.h"
#include "design/WrapLabel.h"
#include "panels/DetailLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

QString GuestList::nameText(const EventAttendee& guest)
{
    // An organizer who is also the user gets both marks, the organizer's first.
    QString text = guest.name;
    if (guest.isOrganizer)
        text += u"（主催）"_s;
    if (guest.isSelf)
        text += u"（自分）"_s;
    return text;
}

QString GuestList::answerSymbol(const QString& response)
{
    if (response == "accepted"_L1)
        return u"checkmark.circle.fill"_s;
    if (response == "declined"_L1)
        return u"xmark.circle"_s;
    if (response == "tentative"_L1)
        return u"questionmark.circle"_s;
    // An unknown or empty answer ends here as well.
    return u"circle"_s;
}

// Returns a function rather than a colour, so that the design colour is looked up at each call. A
// tentative answer has its own symbol but shares the muted colour with the rest.
std::function<QColor()> GuestList::answerColour(const QString& response)
{
    if (response == "accepted"_L1)
        return [] { return OrbanaToolsDesign::accent(); };
    if (response == "declined"_L1)
        return [] { return OrbanaToolsDesign::red(); };
    return [] { return OrbanaToolsDesign::muted(); };
}

GuestList::GuestList(const QList<EventAttendee>& guests, QWidget* parent)
    : QWidget(parent)
    , m_heading(DetailLine::section(QString()))
    , m_rowsBox(new QWidget)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(14);
    column->addWidget(m_heading);
    column->addWidget(m_rowsBox);
    auto* rows = new QVBoxLayout(m_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    // Comes last, as setGuests() needs the layout of `m_rowsBox` in place.
    setGuests(guests);
}

void GuestList::setGuests(const QList<EventAttendee>& guests)
{
    // Deleting a row's widget deletes its mark and name, which are its children, and takes it out
    // of the layout. The pointers left in `m_rows` must then be cleared before anything reads
    // them.
    for (const Row& row : std::as_const(m_rows))
        delete row.widget;
    m_rows.clear();
    m_heading->setText(u"参加者（"_s + QString::number(guests.size()) + u"）"_s);
    auto* rows = static_cast<QVBoxLayout*>(m_rowsBox->layout());
    for (const EventAttendee& guest : guests) {
        auto* widget = new QWidget;
        auto* mark = new SymbolMark(answerSymbol(guest.response), 11.5, answerColour(guest.response), 14);
        auto* name = new LineLabel(nameText(guest));
        name->setFont(OrbanaToolsDesign::font(13));
        name->setColour([] { return OrbanaToolsDesign::primary(); });
        PlainToolTip::set(name, guest.email);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(mark, 0, Qt::AlignVCenter);
        // The name takes all the spare width; the mark keeps its own.
        line->addWidget(name, 1, Qt::AlignVCenter);
        rows->addWidget(widget);
        m_rows.append({widget, mark, name});
    }
}

QString GuestList::heading() const
{
    return m_heading->text();
}

QString GuestList::rowName(int row) const
{
    // For a row out of range, value() gives a Row of null pointers, so the answer is an empty
    // string and the indexing is never reached. The getters below work the same way.
    return m_rows.value(row).name ? m_rows[row].name->text() : QString();
}

QString GuestList::rowTooltip(int row) const
{
    return m_rows.value(row).name ? m_rows[row].name->toolTip() : QString();
}

QString GuestList::rowSymbol(int row) const
{
    return m_rows.value(row).mark ? m_rows[row].mark->symbol() : QString();
}

QColor GuestList::rowColour(int row) const
{
    return m_rows.value(row).mark ? m_rows[row].mark->colour() : QColor();
}

} // namespace tessaly
