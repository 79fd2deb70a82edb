#pragma once

#include <QWidget>

namespace tessaly {

// The usage page of Tessaly's first-run pages: three numbered steps (sign
// in to Google, connect GitHub, the settings shortcut) and a note on where
// notifications appear: the desktop's notification area, also while Tessaly
// is closed, and that the settings turn them off.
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
