#pragma once

#include "model/WindowFrame.h"

#include <QPointer>
#include <QSize>

class QWidget;

namespace tessaly {

class CalendarModel;

// Hands a top-level window to the calendar model for the mini mode and
// keeps the window's minimum size with the mode: 280 × 320 in mini mode,
// 900 × 520 otherwise. CalendarModel::toggleMini() reads and sets the
// window's frame through it (the frame without the window manager's
// decoration); both frames keep the window's top-right corner.
//
// Made by the window's owner once the window exists; it installs itself
// with CalendarModel::setWindow() and is a child of the window.
class MiniWindowSwitch : public WindowFrame {
    Q_OBJECT
public:
    MiniWindowSwitch(CalendarModel& model, QWidget* window);

    QRect frame() const override;
    void setFrame(const QRect& frame) override;

    static QSize minimumSize(bool mini);

private:
    void applyMinimum();

    QPointer<CalendarModel> m_model;
    QWidget* m_window;
};

} // namespace tessaly
