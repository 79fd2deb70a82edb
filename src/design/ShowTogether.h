#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tessaly {

// Shows and hides the children of a shown widget together. Qt lays out every
// ancestor of a widget, up to the window, the moment a child of it shows
// (and a child added to a shown widget shows in a pass of its own): a list
// that shows twenty new rows one by one lays the window out twenty times in
// a pass. While this lives the widget is hidden, so what its children show
// and hide takes effect when it shows again, with one layout of its
// ancestors.
//
// Nothing is done when the widget is not shown, or when the keyboard focus
// is in it (hiding it would send the focus elsewhere).
class ShowTogether {
public:
    explicit ShowTogether(QWidget* widget)
    {
        const QWidget* focus = QApplication::focusWidget();
        if (!widget->isVisible() || (focus && widget->isAncestorOf(focus)))
            return;
        m_widget = widget;
        widget->hide();
    }
    ~ShowTogether()
    {
        if (m_widget)
            m_widget->show();
    }
    ShowTogether(const ShowTogether&) = delete;
    ShowTogether& operator=(const ShowTogether&) = delete;

private:
    QPointer<QWidget> m_widget;
};

} // namespace tessaly
