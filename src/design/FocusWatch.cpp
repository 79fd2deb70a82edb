#include "design/FocusWatch.h"

#include "design/AccessibleControl.h"
#include "design/FocusPlaces.h"
#include "design/FocusRing.h"
#include "design/ScreenFit.h"
#include "design/WidgetAccessible.h"

#include <QAbstractButton>
#include <QAccessibleEvent>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace tessaly {

namespace {

bool keyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

constexpr const char* controlsFirstProperty = "tessalyControlsFirst";
constexpr const char* controlsAfterProperty = "tessalyControlsAfter";

bool isTabStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Popups laid over their windows, each with its anchor.
QHash<const QWidget*, QPointer<QWidget>>& popups()
{
    static QHash<const QWidget*, QPointer<QWidget>> anchored;
    return anchored;
}

// The popup's anchor while both are there; else null.
QWidget* anchorOf(const QWidget* widget)
{
    const auto it = popups().constFind(widget);
    return it == popups().cend() ? nullptr : it->data();
}

// Reading order ----------------------------------------------------------------------

// Every widget of a window in reading order, up to its Tab stops (a stop's
// own parts, a spin box's field, go with it), each marked whether it is one.
struct Walk {
    const QWidget* root = nullptr;
    QList<QWidget*> widgets;
    QList<bool> stops;

    qsizetype add(QWidget* widget, bool stop)
    {
        widgets.append(widget);
        stops.append(stop);
        return widgets.size() - 1;
    }
};

void visit(QWidget* widget, Walk& walk);

// The widgets of a layout in the order it shows them.
void laidOut(QLayout* layout, QList<QWidget*>& widgets)
{
    QList<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        struct Placed {
            int row, column;
            QLayoutItem* item;
        };
        QList<Placed> placed;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            placed.append({row, column, grid->itemAt(i)});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const Placed& p : placed)
            items.append(p.item);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                if (QLayoutItem* item = form->itemAt(row, role))
                    items.append(item);
    } else {
        for (int i = 0; i < layout->count(); ++i)
            items.append(layout->itemAt(i));
        if (auto* box = qobject_cast<QBoxLayout*>(layout);
            box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
            std::reverse(items.begin(), items.end());
    }
    for (QLayoutItem* item : items) {
        if (QWidget* w = item->widget())
            widgets.append(w);
        else if (QLayout* inner = item->layout())
            laidOut(inner, widgets);
    }
}

// The children of `widget`: the laid-out ones in their layout's order, then
// the others by their place, top to bottom, left to right.
void visitChildren(QWidget* widget, Walk& walk)
{
    QList<QWidget*> ordered;
    if (QLayout* layout = widget->layout())
        laidOut(layout, ordered);
    QSet<QWidget*> seen;
    QList<QWidget*> own;
    for (QWidget* w : ordered) {
        if (w->parentWidget() == widget && !seen.contains(w)) {
            seen.insert(w);
            own.append(w);
        }
    }
    QList<QWidget*> rest;
    for (QObject* child : widget->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // A popup stands after its anchor, not where it is placed.
        if (w && !seen.contains(w) && !anchorOf(w))
            rest.append(w);
    }
    std::stable_sort(rest.begin(), rest.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    for (QWidget* w : own)
        visit(w, walk);
    for (QWidget* w : rest)
        visit(w, walk);
}

void visitOwn(QWidget* widget, Walk& walk);

void visit(QWidget* widget, Walk& walk)
{
    if (widget->isWindow())
        return;
    visitOwn(widget, walk);
    // The popups anchored here follow.
    for (auto it = popups().cbegin(); it != popups().cend(); ++it) {
        auto* popup = const_cast<QWidget*>(it.key());
        if (it.value() != widget || popup->isWindow() || !walk.root->isAncestorOf(popup))
            continue;
        walk.add(popup, false);
        visitChildren(popup, walk);
    }
}

void visitOwn(QWidget* widget, Walk& walk)
{
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        // A scroll area is a place, not a control: the controls in it are
        // the stops, and the area brings the focused one into sight. It is
        // no stop itself, also without controls: it shows no focus.
        walk.add(scroll, false);
        if (QWidget* content = scroll->widget())
            visit(content, walk);
        return;
    }
    if (isTabStop(widget)) {
        // A collection with controls of its own above its items (a
        // month's chevrons over its days): those first, then its items.
        if (widget->property(controlsFirstProperty).toBool())
            visitChildren(widget, walk);
        walk.add(widget, true);
        // A list with the buttons of its chosen row over it: those after it.
        if (widget->property(controlsAfterProperty).toBool())
            visitChildren(widget, walk);
        return;
    }
    walk.add(widget, false);
    visitChildren(widget, walk);
}

Walk walkOf(QWidget* root)
{
    Walk walk;
    walk.root = root;
    visitChildren(root, walk);
    return walk;
}

// Whether a stop can take the focus now.
bool takesFocus(const QWidget* widget, const QWidget* window)
{
    return widget->isVisibleTo(window) && widget->isEnabled();
}

// Widgets that take Tab as their own input.
bool keepsTab(const QWidget* focus)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->tabChangesFocus() && !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus))
        return !rich->tabChangesFocus() && !rich->isReadOnly();
    if (const auto* items = qobject_cast<const QAbstractItemView*>(focus))
        return items->tabKeyNavigation();
    return false;
}

// Moves the focus of `window` to the next (or previous) stop in reading
// order after the focused widget, round the end; false when it has none.
bool moveFocus(QWidget* window, bool next)
{
    const Walk walk = walkOf(window);
    const qsizetype count = walk.widgets.size();
    // Where the focus stands: the widget, or the nearest of its ancestors
    // the walk has (the window itself stands before the first).
    qsizetype at = -1;
    for (QWidget* w = QApplication::focusWidget(); w && w != window && at < 0; w = w->parentWidget())
        at = walk.widgets.indexOf(w);
    for (qsizetype step = 1; step <= count; ++step) {
        const qsizetype i = next ? (at + step) % count : ((at < 0 ? count : at) - step + count) % count;
        QWidget* candidate = walk.widgets[i];
        if (!walk.stops[i] || !takesFocus(candidate, window) || candidate == QApplication::focusWidget()
            || FocusWatch::covered(candidate))
            continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Scroll areas bring it into sight, the innermost first.
        for (QWidget* p = candidate->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p))
                scroll->ensureWidgetVisible(candidate);
        return true;
    }
    return false;
}

// The watch ----------------------------------------------------------------------------

bool plainKey(const QKeyEvent* key)
{
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isTabKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && plainKey(key);
}

bool isReturnKey(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & ~Qt::KeypadModifier);
}

bool isSpaceKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier);
}

// Shift+F10, the keyboard's other way to the context menu (as the menu key).
bool isMenuKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

// The focused control's context menu, as the menu key opens it (the
// control places it at its keyboard item); whether one took the event.
bool openContextMenu(QWidget* focus)
{
    const QPoint at = focus->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    QApplication::sendEvent(focus, &menu);
    return menu.isAccepted();
}

// A control that a key presses (a button, a check box, a closed list, one
// of the design's own drawn controls), as opposed to a text field, which
// shows where it types.
bool pressedByKeys(const QWidget* widget)
{
    if (qobject_cast<const QAbstractButton*>(widget) || dynamic_cast<const AccessibleControl*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && !combo->isEditable();
}

// Turns the rings of the widget's window on.
void showRings(QWidget* widget)
{
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, true);
    // Stock controls read the state when they paint.
    window->update();
    widget->update();
}

// The button that has the keyboard focus and shows it.
QAbstractButton* ringedButton(QObject* watched)
{
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || button != QApplication::focusWidget() || !button->isEnabled() || !FocusRing::shown(button))
        return nullptr;
    return button;
}

// One for the application: sees every event before its receiver does.
class Watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            followFocus(watched, static_cast<QFocusEvent*>(event)->reason());
            tellBackFromPopup(watched, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            // A popup that takes no focus of its own (a menu) opens over the
            // focused control, which keeps it.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason
                && watched == QApplication::focusWidget())
                m_underPopup = static_cast<QWidget*>(watched);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_mouseLast = true;
            followClick(watched);
            break;
        case QEvent::WindowActivate:
            keepFocus(watched);
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                forgetFocus(watched);
            break;
        case QEvent::ShortcutOverride:
            // A key (a shortcut acts before any key press is delivered).
            m_mouseLast = false;
            // Escape belongs to an open list or menu, which it closes,
            // before the window's Escape (closing it, leaving an editor).
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && QApplication::activePopupWidget()) {
                event->accept();
                return true;
            }
            // Return is the focused button's before it is a window's
            // shortcut (a default action).
            if (isReturnKey(static_cast<QKeyEvent*>(event)) && ringedButton(watched)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            m_mouseLast = false;
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isTabKey(key) && watched == QApplication::focusWidget()) {
                auto* focus = static_cast<QWidget*>(watched);
                QWidget* window = focus->window();
                if (ScreenFit::isOwnWindow(window) && !keepsTab(focus)
                    && moveFocus(window, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)))
                    return true;
            } else if (isReturnKey(key)) {
                if (QAbstractButton* button = ringedButton(watched)) {
                    press(button);
                    return true;
                }
                // A drawn control takes Return itself: not while unseen.
                if (unseenControl(watched) && dynamic_cast<AccessibleControl*>(watched)) {
                    showRings(static_cast<QWidget*>(watched));
                    return true;
                }
            } else if (isMenuKey(key) && watched == QApplication::focusWidget()) {
                if (openContextMenu(static_cast<QWidget*>(watched)))
                    return true;
            } else if (isSpaceKey(key) && unseenControl(watched)) {
                // The key shows where the focus is; the next one presses.
                showRings(static_cast<QWidget*>(watched));
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static void press(QAbstractButton* button)
    {
        // As Space does: a menu button opens its menu.
        if (auto* tool = qobject_cast<QToolButton*>(button);
            tool && tool->menu() && tool->popupMode() != QToolButton::DelayedPopup) {
            tool->showMenu();
            return;
        }
        button->click();
    }

    // Qt marks a window for Tab pressed there, and never unmarks it.
    void followFocus(QObject* watched, Qt::FocusReason reason) const
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return;
        if (m_mouseLast && (keyboardReason(reason) || reason == Qt::OtherFocusReason)) {
            // Moved by the application after a click (a row chosen, the
            // next pane shown, the focused control hidden, which Qt hands
            // on as if Tab had been pressed): the keyboard did not bring it.
            widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        } else if (keyboardReason(reason)) {
            widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
        } else if (reason == Qt::MouseFocusReason) {
            widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        }
        // Other reasons (the window came back, a menu closed, the
        // application moved the focus after a key) leave the window as it
        // was.
    }

    // The focused control of an own window, that a key presses, while it
    // does not show its focus.
    static bool unseenControl(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget != QApplication::focusWidget() || !widget->isEnabled() || !pressedByKeys(widget))
            return false;
        return ScreenFit::isOwnWindow(widget->window()) && !FocusRing::shown(widget);
    }

    // A click on the control that has the focus already moves nothing, and
    // no focus event tells of it; the control takes the click as its own.
    static void followClick(QObject* watched)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (!widget || !focus || (widget != focus && !focus->isAncestorOf(widget)))
            return;
        if (!(focus->focusPolicy() & Qt::ClickFocus))
            return;
        QWidget* window = focus->window();
        if (!window->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        focus->update();
    }

    // Closed, a window forgets its focus and its rings: opened again, it
    // starts as it did the first time, the focus with the window itself.
    static void forgetFocus(QObject* watched)
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !ScreenFit::isOwnWindow(window))
            return;
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        if (QWidget* focus = window->focusWidget(); focus && focus != window)
            focus->clearFocus();
    }

    // Activated with no focused widget (or one that is hidden), Qt gives the
    // focus to the first control of the Tab chain: unmarked, it would take
    // Space and Return unseen. The window keeps it instead; Tab then starts
    // at the first control, showing its ring.
    static void keepFocus(QObject* watched)
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !ScreenFit::isOwnWindow(window))
            return;
        const QWidget* focus = window->focusWidget();
        if (focus && focus->isVisible())
            return;
        window->setFocus(Qt::OtherFocusReason);
    }

    // The menu closed, Qt gives the control under it its focus back without
    // telling a screen reader, which was last told of the menu's entry: it
    // is told here that the focus is back.
    void tellBackFromPopup(QObject* watched, Qt::FocusReason reason)
    {
        if (!watched->isWidgetType() || !m_underPopup)
            return;
        if (reason != Qt::PopupFocusReason || watched != m_underPopup) {
            if (reason != Qt::PopupFocusReason)
                m_underPopup = nullptr; // the focus went on elsewhere
            return;
        }
        QWidget* back = std::exchange(m_underPopup, nullptr);
        if (!accessibilityActive() || QApplication::activePopupWidget())
            return;
        QAccessibleEvent told(back, QAccessible::Focus);
        tellAccessibility(&told);
    }

    // Whether the user's last input was the mouse rather than a key.
    bool m_mouseLast = false;
    // The focused control a menu opened over.
    QPointer<QWidget> m_underPopup;
};

} // namespace

void FocusWatch::install()
{
    static QPointer<Watch> watch;
    if (watch || !qApp)
        return;
    watch = new Watch(qApp);
    qApp->installEventFilter(watch);
    FocusPlaces::install();
}

void FocusWatch::setControlsFirst(QWidget* stop)
{
    stop->setProperty(controlsFirstProperty, true);
}

void FocusWatch::setControlsAfter(QWidget* stop)
{
    stop->setProperty(controlsAfterProperty, true);
}

void FocusWatch::focusByKey(QWidget* widget)
{
    if (!widget)
        return;
    // The focus first: moved right after a click, the watch takes it for
    // the application's and turns the rings off, which the key then shows.
    widget->setFocus(Qt::OtherFocusReason);
    showRings(widget);
}

void FocusWatch::focusInto(QWidget* root)
{
    if (!root)
        return;
    for (QWidget* stop : readingOrder(root)) {
        if (takesFocus(stop, root->window()) && !covered(stop)) {
            stop->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    root->setFocus(Qt::OtherFocusReason);
}

void FocusWatch::setPopup(QWidget* popup, QWidget* anchor)
{
    if (!popups().contains(popup))
        QObject::connect(popup, &QObject::destroyed, [](QObject* gone) { popups().remove(static_cast<QWidget*>(gone)); });
    popups().insert(popup, anchor);
}

bool FocusWatch::covered(const QWidget* widget)
{
    if (popups().isEmpty())
        return false;
    const QWidget* window = widget->window();
    const QRect own(widget->mapTo(window, QPoint()), widget->size());
    for (auto it = popups().cbegin(); it != popups().cend(); ++it) {
        const QWidget* popup = it.key();
        if (!it.value() || popup->window() != window || !popup->isVisible() || popup == widget
            || popup->isAncestorOf(widget))
            continue;
        // What it draws: its children's place (a shadow around them covers
        // nothing).
        const QRect body = popup->childrenRect();
        if (QRect(popup->mapTo(window, body.topLeft()), body.size()).intersects(own))
            return true;
    }
    return false;
}

QList<QWidget*> FocusWatch::readingOrder(QWidget* root)
{
    const Walk walk = walkOf(root);
    QList<QWidget*> stops;
    for (qsizetype i = 0; i < walk.widgets.size(); ++i)
        if (walk.stops[i])
            stops.append(walk.widgets[i]);
    return stops;
}

} // namespace tessaly
