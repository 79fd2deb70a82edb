#pragma once

#include "model/WindowFrame.h"

#include <QPointer>
#include <QWidget>

namespace tessaly {

// The main window's frame as the calendar model sees it (mini mode), over a
// top-level widget. It is a child of that widget, so it goes with it.
class WidgetWindowFrame : public WindowFrame {
    Q_OBJECT
public:
    explicit WidgetWindowFrame(QWidget* window);

    QWidget* widget() const { return m_window; }

    QRect frame() const override;
    void setFrame(const QRect& frame) override;

    // The window a calendar model's frame stands for; null when it has none
    // or it is not a widget's.
    static QWidget* widgetOf(const WindowFrame* frame);

private:
    QPointer<QWidget> m_window;
};

} // namespace tessaly
