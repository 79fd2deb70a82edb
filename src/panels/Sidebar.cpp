#include "panels/Sidebar.h"

#include "design/SectionLabel.h"
#include "model/CalendarModel.h"
#include "panels/CalendarToggleList.h"
#include "panels/MiniMonth.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int bottomInset = 12;

} // namespace

Sidebar::Sidebar(CalendarModel& model, QWidget* parent)
    : QScrollArea(parent)
    , m_model(model)
{
    setFixedWidth(Width);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, bottomInset);
    column->setSpacing(0);
    m_miniMonth = new MiniMonth(model, content);
    m_heading = new SectionLabel(u"カレンダー"_s, content);
    m_list = new CalendarToggleList([this](const CalendarInfo& calendar) { toggle(calendar); }, content);
    column->addWidget(m_miniMonth);
    column->addWidget(m_heading);
    column->addWidget(m_list);
    column->addStretch(1);
    setWidget(content);
    // setWidget() makes the content fill its background; the window's shows through.
    content->setAutoFillBackground(false);

    connect(&model, &CalendarModel::calendarsChanged, this, &Sidebar::syncRows);
    connect(&model, &CalendarModel::visibilityChanged, this, &Sidebar::syncVisibility);
    syncRows();
}

std::vector<bool> Sidebar::visibility() const
{
    const QList<CalendarInfo>& calendars = m_model.calendars();
    std::vector<bool> visible(size_t(calendars.size()));
    for (qsizetype i = 0; i < calendars.size(); ++i)
        visible[size_t(i)] = m_model.isVisible(calendars[i]);
    return visible;
}

void Sidebar::syncRows()
{
    m_list->setCalendars(m_model.calendars(), visibility());
}

void Sidebar::syncVisibility()
{
    m_list->setVisible(visibility());
}

void Sidebar::toggle(const CalendarInfo& calendar)
{
    // Asks the model at the moment of the click, not what the row last
    // showed; the calendar's current entry when the list still has it.
    CalendarInfo current = calendar;
    for (const CalendarInfo& c : m_model.calendars()) {
        if (c.id == calendar.id)
            current = c;
    }
    m_model.setVisible(current, !m_model.isVisible(current));
}

} // namespace tessaly
