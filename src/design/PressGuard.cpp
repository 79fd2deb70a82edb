#include "design/PressGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

#include <optional>

namespace tessaly {

namespace {

// How long a press on an area that moved is taken as aimed at what stood
// there before.
constexpr qint64 StillMs = 500;

class PressWatch : public QObject {
public:
    explicit PressWatch(QObject* parent)
        : QObject(parent)
    {
        m_clock.start();
    }

    void holdStill(QWidget* area)
    {
        m_still.removeIf([](const Still& still) { return still.area.isNull(); });
        for (const Still& still : m_still) {
            if (still.area == area)
                return;
        }
        Still still;
        still.area = area;
        m_still.append(still);
    }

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
        case QEvent::Show:
            for (Still& still : m_still) {
                if (still.area == watched)
                    still.shownAt = m_clock.elapsed();
            }
            return false;
        case QEvent::Move:
            for (Still& still : m_still) {
                // The first layout of an area just shown is no move under
                // the pointer.
                const qint64 now = m_clock.elapsed();
                if (still.area == watched && still.shownAt && still.area->isVisible()
                    && now - *still.shownAt >= StillMs)
                    still.movedAt = now;
            }
            if (watched == m_window && m_window)
                changed(event);
            return false;
        case QEvent::Hide:
        case QEvent::Resize:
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
        m_dropping = stray || movedUnder(widget);
        m_gone = QRect();
        m_changed = nullptr;
        if (m_dropping)
            return true;
        // What the next press is measured against.
        m_lastPress = press.timestamp;
        m_window = window;
        m_frame = window->frameGeometry();
        return false;
    }

    // Whether `widget` lies in an area held still that moved a moment ago.
    bool movedUnder(const QWidget* widget) const
    {
        const qint64 now = m_clock.elapsed();
        for (const Still& still : m_still) {
            if (still.area && still.movedAt && now - *still.movedAt < StillMs
                && (still.area == widget || still.area->isAncestorOf(widget)))
                return true;
        }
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
    // The areas held still, when each was last shown and last moved (on
    // m_clock).
    struct Still {
        QPointer<QWidget> area;
        std::optional<qint64> shownAt;
        std::optional<qint64> movedAt;
    };
    QList<Still> m_still;
    QElapsedTimer m_clock;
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

void PressGuard::holdStill(QWidget* area)
{
    install();
    if (QPointer<PressWatch>& watch = thePressWatch())
        watch->holdStill(area);
}

} // namespace tessaly
