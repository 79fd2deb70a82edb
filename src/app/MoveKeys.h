#pragma once

#include <QObject>

class QShortcut;
class QWidget;

namespace tessaly {

class CalendarModel;

// The keyboard nudges of the selected event: Alt+↑ and Alt+↓ move it by 15
// minutes, Alt+← and Alt+→ by a day (CalendarModel::moveSelected). They
// are window shortcuts of `host` (the main window's content): live on both
// tabs while the host is shown, gone while it is hidden (mini mode).
class MoveKeys : public QObject {
    Q_OBJECT
public:
    MoveKeys(CalendarModel& model, QWidget* host);

    QList<QShortcut*> shortcuts() const { return m_shortcuts; }

private:
    QList<QShortcut*> m_shortcuts;
};

} // namespace tessaly
