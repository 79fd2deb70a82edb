#include "panels/Sidebar.h"

#include "design/SectionLabel.h"
#include "core/Clock.h"
#include "model/CalendarModel.h"
#include "panels/CalendarToggleRow.h"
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
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, bottomInset);
    m_column->setSpacing(0);
    m_miniMonth = new MiniMonth(model, content);
    m_heading = new SectionLabel(u"カレンダー"_s, content);
    m_column->addWidget(m_miniMonth);
    m_column->addWidget(m_heading);
    m_column->addStretch(1);
    setWidget(content);
    // setWidget() makes the content fill its background; the window's shows through.
    content->setAutoFillBackground(false);

    connect(&model, &CalendarModel::calendarsChanged, this, &Sidebar::syncRows);
    connect(&model, &CalendarModel::visibilityChanged, this, &Sidebar::syncRows);
    syncRows();
}

void Sidebar::syncRows()
{
    const QList<CalendarInfo>& calendars = m_model.calendars();
    bool same = calendars.size() == m_rows.size();
    for (qsizetype i = 0; same && i < calendars.size(); ++i)
        same = m_rows[i]->calendar().id == calendars[i].id;

    if (same) {
        for (qsizetype i = 0; i < calendars.size(); ++i)
            m_rows[i]->present(calendars[i], m_model.isVisible(calendars[i]));
        return;
    }

    // A row may be the one whose click led here: let it finish first.
    for (CalendarToggleRow* row : std::as_const(m_rows)) {
        m_column->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const int firstRow = m_column->indexOf(m_heading) + 1;
    for (qsizetype i = 0; i < calendars.size(); ++i) {
        const CalendarInfo& calendar = calendars[i];
        // Asks the model at the moment of the click, not what the row last
        // showed; the calendar's current entry when the list still has it.
        auto toggle = [this, calendar] {
            CalendarInfo current = calendar;
            for (const CalendarInfo& c : m_model.calendars()) {
                if (c.id == calendar.id)
                    current = c;
            }
            m_model.setVisible(current, !m_model.isVisible(current));
        };
        auto* row = new CalendarToggleRow(calendar, m_model.isVisible(calendar), toggle, widget());
        m_column->insertWidget(firstRow + int(i), row);
        m_rows.append(row);
    }
}

} // namespace tessaly
