#pragma once

#include <QWidget>

namespace tessaly {

// The usage page of Tessaly's first-run pages: three numbered steps (sign
// in to Google, connect GitHub, the settings shortcut) and a note that the
// desktop will ask once to allow notifications.
class CalendarUsage : public QWidget {
    Q_OBJECT
public:
    explicit CalendarUsage(QWidget* parent = nullptr);

    struct Step {
        QString key;
        QString title;
        QString detail;
    };
    static QList<Step> steps();
    static QString notificationNote();
};

} // namespace tessaly
