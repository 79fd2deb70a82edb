#include "app/MoveKeys.h"

#include "model/CalendarModel.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace tessaly {

MoveKeys::MoveKeys(CalendarModel& model, QWidget* host)
    : QObject(host)
{
    struct Nudge {
        Qt::Key key;
        int minutes;
        int days;
    };
    const Nudge nudges[] = {
        {Qt::Key_Up, -15, 0},
        {Qt::Key_Down, 15, 0},
        {Qt::Key_Left, 0, -1},
        {Qt::Key_Right, 0, 1},
    };
    QPointer<CalendarModel> target(&model);
    for (const Nudge& n : nudges) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | n.key), host);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [target, n] {
            if (target)
                target->moveSelected(n.minutes, n.days);
        });
        m_shortcuts.append(shortcut);
    }
}

} // namespace tessaly
