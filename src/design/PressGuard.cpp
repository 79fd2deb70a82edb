#include "design/PressGuard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

namespace tessaly {

namespace {

class PressWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto* widget = qobject_cast<QWidget*>(watched))
                return pressed(widget, static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonRelease:
            if (m_dropping && qobject_cast<QWidget*>(watched)) {
                if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                    m_dropping = false;
                return true;
            }
            return false;
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::Move:
            if (watched == m_window && m_window)
                changed(event);
            return false;
        default:
            return false;
        }
    }

private:
    struct Press {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        QPoint global;
    };

    bool pressed(QWidget* widget, const QMouseEvent* mouse)
    {
        const Press press{mouse->type(), mouse->timestamp(), mouse->globalPosition().toPoint()};
        // The same press again, on its way to a parent (or replayed where
        // a closing popup let it through): as it was judged.
        if (press.type == m_press.type && press.timestamp == m_press.timestamp && press.global == m_press.global)
            return m_dropping;
        // A double click's event follows its press, at the same moment.
        if (press.type == QEvent::MouseButtonDblClick && press.timestamp == m_press.timestamp) {
            m_press = press;
            return m_dropping;
        }
        QWidget* window = widget->window();
        const quint64 interval = quint64(std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 0));
        const bool stray = m_gone.isValid() && window != m_changed && press.timestamp >= m_lastPress
            && press.timestamp - m_lastPress <= interval && m_gone.contains(press.global)
            && !(m_changed && m_changed->isVisible() && m_changed->frameGeometry().contains(press.global));
        m_press = press;
        m_dropping = stray;
        m_gone = QRect();
        m_changed = nullptr;
        if (stray)
            return true;
        // What the next press is measured against.
        m_lastPress = press.timestamp;
        m_window = window;
        m_frame = window->frameGeometry();
        return false;
    }

    // The window pressed last closed, shrank or moved.
    void changed(QEvent* event)
    {
        if (m_window->windowType() == Qt::ToolTip)
            return;
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() >= resize->oldSize().width()
                && resize->size().height() >= resize->oldSize().height())
                return;
        }
        m_changed = m_window;
        m_gone = m_frame;
    }

    Press m_press;
    bool m_dropping = false;
    // The last press that went where it landed, and its window then.
    quint64 m_lastPress = 0;
    QPointer<QWidget> m_window;
    QRect m_frame;
    // That window changed since: the place it covered at the press.
    QPointer<QWidget> m_changed;
    QRect m_gone;
};

QPointer<PressWatch>& thePressWatch()
{
    static QPointer<PressWatch> watch;
    return watch;
}

} // namespace

void PressGuard::install()
{
    QPointer<PressWatch>& watch = thePressWatch();
    if (watch || !qApp)
        return;
    watch = new PressWatch(qApp);
    qApp->installEventFilter(watch);
}

} // namespace tessaly
