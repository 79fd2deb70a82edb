#include "design/FocusPlaces.h"

#include "design/FocusWatch.h"
#include "design/ScreenFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace tessaly {

namespace {

// The parts' next places and Escapes, by part.
QHash<const QWidget*, FocusPlaces::Next>& nexts()
{
    static QHash<const QWidget*, FocusPlaces::Next> named;
    return named;
}

QHash<const QWidget*, std::function<bool()>>& escapes()
{
    static QHash<const QWidget*, std::function<bool()>> closing;
    return closing;
}

bool within(const QWidget* widget, const QWidget* going)
{
    return going && (widget == going || going->isAncestorOf(widget));
}

bool takes(const QWidget* place, const QWidget* going)
{
    return place && FocusPlaces::canHold(place) && !within(place, going);
}

// The control of `part` nearest to `going` in reading order: the first
// after it, else the last before it. With nothing going (it is gone), the
// first that can hold the focus.
QWidget* beside(QWidget* part, const QWidget* going)
{
    const QList<QWidget*> stops = FocusWatch::readingOrder(part);
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (within(stops[i], going)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    for (qsizetype i = last + 1; i < stops.size(); ++i)
        if (takes(stops[i], going))
            return stops[i];
    for (qsizetype i = (first < 0 ? stops.size() : first) - 1; i >= 0; --i)
        if (takes(stops[i], going))
            return stops[i];
    return nullptr;
}

void give(QWidget* place)
{
    place->setFocus(Qt::OtherFocusReason);
    // The scroll areas around it bring it into sight, the innermost first.
    for (QWidget* p = place->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget() && scroll->widget()->isAncestorOf(place))
            scroll->ensureWidgetVisible(place);
}

// The focus leaves `going` (or what of it is gone: null) from `from`, the
// innermost of the widgets around the focus that are still there: the
// parts around it, the innermost first, name the place.
void handOff(QWidget* from, const QWidget* going, QWidget* window)
{
    for (QWidget* part = from; part; part = part->parentWidget()) {
        const auto it = nexts().constFind(part);
        if (it != nexts().cend()) {
            if (*it) {
                if (QWidget* place = (*it)(going); takes(place, going)) {
                    give(place);
                    return;
                }
            }
            if (!within(part, going) && part->isVisible()) {
                if (QWidget* place = beside(part, going)) {
                    give(place);
                    return;
                }
            }
        }
        if (part->isWindow())
            break;
    }
    if (!window || !window->isVisible())
        return;
    // No part named a place: the window's control nearest to what goes,
    // else the window itself.
    if (QWidget* place = beside(window, going)) {
        give(place);
        return;
    }
    window->setFocus(Qt::OtherFocusReason);
}

// One for the application: sees every event before its receiver does.
class Guard : public QObject {
public:
    explicit Guard(QObject* parent)
        : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, &Guard::focusChanged);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Hide:
            if (!event->spontaneous())
                hidden(watched);
            break;
        case QEvent::Resize:
            shrunk(watched);
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return escape(watched, static_cast<QKeyEvent*>(event));
        default:
            break;
        }
        return false;
    }

private:
    static bool ownWindowShown(const QWidget* widget)
    {
        const QWidget* window = widget->window();
        return window->isVisible() && ScreenFit::isOwnWindow(window);
    }

    // Hidden with the focus inside: it goes now, before Qt hands it to the
    // window's next control. (Also in a window behind a sheet: the focus it
    // gets back when it is active again.)
    static void hidden(QObject* watched)
    {
        if (!watched->isWidgetType())
            return;
        auto* widget = static_cast<QWidget*>(watched);
        if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->window()->windowType() == Qt::Popup)
            forgetCurrent(list);
        if (widget->isWindow())
            return;
        QWidget* focus = widget->window()->focusWidget();
        if (!focus || focus->isWindow() || !within(focus, widget) || !ownWindowShown(widget))
            return;
        handOff(focus, widget, widget->window());
    }

    // A combo box's list closed: it keeps no current entry, which a screen
    // reader would take for the focused object beside the one that has the
    // focus (the list sets it again when it opens). Once the closing key
    // has been handled: the combo box reads the entry chosen from it.
    static void forgetCurrent(QAbstractItemView* list)
    {
        QPointer<QAbstractItemView> closed(list);
        QMetaObject::invokeMethod(
            list,
            [closed] {
                if (closed && !closed->isVisible() && closed->selectionModel())
                    closed->selectionModel()->clearCurrentIndex();
            },
            Qt::QueuedConnection);
    }

    // Left with no size, with the focus inside.
    void shrunk(QObject* watched)
    {
        if (!watched->isWidgetType())
            return;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() || (widget->width() > 0 && widget->height() > 0))
            return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !within(focus, widget) || !widget->isVisible() || !ownWindowShown(widget))
            return;
        later(focus, widget, focus);
    }

    // After the key's own handling (and Qt's hand-over), while `holder`
    // still has the focus and `going` (around `from`) is still disabled or
    // of no size.
    void later(QWidget* from, QWidget* going, QWidget* holder)
    {
        QPointer<QWidget> left(from);
        QPointer<QWidget> gone(going);
        QPointer<QWidget> holding(holder);
        QMetaObject::invokeMethod(
            this,
            [left, gone, holding] {
                if (!left || !gone || !holding || QApplication::focusWidget() != holding)
                    return;
                const bool stranded = !gone->isEnabled() || gone->width() <= 0 || gone->height() <= 0;
                if (stranded && ownWindowShown(left))
                    handOff(left, gone, left->window());
            },
            Qt::QueuedConnection);
    }

    void focusChanged(QWidget* old, QWidget* now)
    {
        if (now) {
            // Where the focus stands, for when it is gone with what held it.
            m_around.clear();
            for (QWidget* w = now; w; w = w->parentWidget()) {
                m_around.append(w);
                if (w->isWindow())
                    break;
            }
            // Disabled while it had the focus, Qt handed it on to the
            // window's next control: to the named place instead.
            if (old && !old->isEnabled() && old->window() == now->window() && ownWindowShown(old))
                later(old, old, now);
            return;
        }
        // Nothing has the focus in the active window: the control that had
        // it was deleted or dropped it. Once the deletions are over, the
        // parts still there name the place.
        QWidget* active = QApplication::activeWindow();
        if (!old || !active || !ScreenFit::isOwnWindow(active))
            return;
        const QList<QPointer<QWidget>> around = m_around;
        QPointer<QWidget> window(active);
        QMetaObject::invokeMethod(
            this,
            [around, window] {
                if (!window || QApplication::focusWidget() || QApplication::activeWindow() != window
                    || !window->isVisible())
                    return;
                for (const QPointer<QWidget>& w : around) {
                    if (w && w->window() == window && w->isVisible()) {
                        handOff(w, nullptr, window);
                        return;
                    }
                }
                window->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }

    // Escape to the innermost part that closes: the key's override decides
    // (before the window's shortcuts would take it), the press that follows
    // is its.
    bool escape(QObject* watched, QKeyEvent* key)
    {
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (key->type() == QEvent::KeyPress) {
            if (!m_swallow)
                return false;
            m_swallow = false;
            return true;
        }
        m_swallow = false;
        QWidget* focus = QApplication::focusWidget();
        if (watched != focus || !focus || QApplication::activePopupWidget() || escapes().isEmpty())
            return false;
        for (QWidget* part = focus; part; part = part->parentWidget()) {
            const auto it = escapes().constFind(part);
            if (it != escapes().cend() && (*it)()) {
                key->accept();
                m_swallow = true;
                return true;
            }
            if (part->isWindow())
                break;
        }
        return false;
    }

    QList<QPointer<QWidget>> m_around;
    bool m_swallow = false;
};

template <typename Map, typename Value>
void remember(Map& map, QWidget* part, Value value)
{
    if (!map.contains(part))
        QObject::connect(part, &QObject::destroyed, [&map](QObject* gone) { map.remove(static_cast<QWidget*>(gone)); });
    map.insert(part, std::move(value));
}

} // namespace

void FocusPlaces::install()
{
    static QPointer<Guard> guard;
    if (guard || !qApp)
        return;
    guard = new Guard(qApp);
    qApp->installEventFilter(guard);
}

void FocusPlaces::setNext(QWidget* part, Next next)
{
    install();
    remember(nexts(), part, std::move(next));
}

void FocusPlaces::setEscape(QWidget* part, std::function<bool()> close)
{
    install();
    remember(escapes(), part, std::move(close));
}

void FocusPlaces::leave(QWidget* going)
{
    QWidget* focus = QApplication::focusWidget();
    if (!going || !focus || !within(focus, going) || !going->window()->isVisible())
        return;
    handOff(focus, going, going->window());
}

bool FocusPlaces::canHold(const QWidget* widget)
{
    // (Visible to its window too: a part being hidden tells its children
    // only after it has told itself.)
    return widget && widget->isVisible() && widget->isVisibleTo(widget->window()) && widget->width() > 0
        && widget->height() > 0 && widget->isEnabled() && (widget->isWindow() || !FocusWatch::covered(widget));
}

bool FocusPlaces::handTo(QWidget* place)
{
    if (!canHold(place))
        return false;
    give(place);
    return true;
}

} // namespace tessaly
