#include "week/EventMenu.h"

#include "design/TextButton.h"
#include "google/EventTexts.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString EventMenu::copyTitle()
{
    return u"会議の URL をコピー"_s;
}

EventMenu::EventMenu(CalendarEvent event, EventActions actions, QWidget* parent)
    : QMenu(parent)
    , m_event(std::move(event))
    , m_actions(std::move(actions))
{
    if (!hasItems(m_event))
        return;
    addAction(verbatim(joinTitle(m_event)), this, [this] { m_actions.join(m_event); });
    addAction(verbatim(copyTitle()), this, [this] { EventActions::copyMeetingURL(m_event); });
}

EventMenu* EventMenu::popup(const CalendarEvent& event, const EventActions& actions, const QPoint& globalPos,
                            QWidget* parent)
{
    if (!hasItems(event))
        return nullptr;
    auto* menu = new EventMenu(event, actions, parent);
    // Deleted once back in the event loop, after a chosen item has run.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->QMenu::popup(globalPos);
    return menu;
}

} // namespace tessaly
