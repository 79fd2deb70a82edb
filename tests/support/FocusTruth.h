#pragma once

// What a keyboard and screen-reader user can rely on after every step, read
// through Qt's accessibility interfaces (what Qt's AT-SPI bridge serves):
// the focus is on one control that is shown, has a size, is enabled, is not
// covered by a popup and has a name; exactly one accessible object reports
// the focused state; and every focus event the screen reader is told names
// the object that has the focus at that moment, the last one of a step the
// object that has it when the step ends.
//
// The offscreen platform has no accessibility of its own and Qt drops every
// notice there: the views are told to act as if an assistive technology
// listened (their own notices come here), and Qt's own focus notice, which
// it sends for a widget right after the widget took the focus (once the
// focus-in event has been handled and the application told), is recorded
// at that same moment.

#include "design/FocusWatch.h"
#include "design/ScreenFit.h"
#include "design/WidgetAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QItemSelectionModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tessaly::test {

class FocusTruth : public QObject {
public:
    struct Told {
        QAccessible::Event type;
        QString name;
        QAccessible::Role role;
        bool byQt = false;
        // Whether the object named had the focus when it was told.
        bool hadFocus = true;
    };

    FocusTruth()
    {
        listenToAccessibility([this](QAccessibleEvent* event) { record(event, false); });
        m_follow = QObject::connect(qApp, &QApplication::focusChanged, qApp, [this](QWidget*, QWidget* now) {
            if (!now || !now->isActiveWindow())
                return;
            QAccessibleEvent event(now, QAccessible::Focus);
            record(&event, true);
            followItems(qobject_cast<QAbstractItemView*>(now));
        });
        remember(focusedLeaf());
        // Qt tells of a widget shown right after its show event.
        qApp->installEventFilter(this);
    }
    ~FocusTruth() override
    {
        qApp->removeEventFilter(this);
        QObject::disconnect(m_follow);
        for (const QMetaObject::Connection& c : std::as_const(m_itemFollows))
            QObject::disconnect(c);
        listenToAccessibility({});
    }

    const QList<Told>& told() const { return m_told; }
    // The names of the focus events told since the last step, in order.
    QStringList focusNames() const
    {
        QStringList out;
        for (const Told& t : m_told)
            if (t.type == QAccessible::Focus)
                out << t.name;
        return out;
    }
    // Whether something of `type` named `name` was told since the last step.
    bool wasTold(QAccessible::Event type, const QString& name) const
    {
        for (const Told& t : m_told)
            if (t.type == type && t.name == name)
                return true;
        return false;
    }

    // The invariants now, for a step named `step`: what is broken, or "".
    // Ends the step (the events told are forgotten).
    QString check(const QString& step)
    {
        QStringList broken;
        QWidget* focus = QApplication::focusWidget();
        QWidget* active = QApplication::activeWindow();
        if (active && !focus) {
            broken << QStringLiteral("nothing has the focus in %1").arg(describe(active));
        } else if (focus) {
            if (!focus->isVisible())
                broken << QStringLiteral("the focus is on a hidden %1").arg(describe(focus));
            else if (focus->width() <= 0 || focus->height() <= 0)
                broken << QStringLiteral("the focus is on a %1 of no size").arg(describe(focus));
            if (!focus->isEnabled())
                broken << QStringLiteral("the focus is on a disabled %1").arg(describe(focus));
            if (!focus->isWindow() && FocusWatch::covered(focus))
                broken << QStringLiteral("the focus is on a covered %1").arg(describe(focus));
            if (nameOf(QAccessible::queryAccessibleInterface(focus)).isEmpty())
                broken << QStringLiteral("the focus is on an unnamed %1").arg(describe(focus));
        }
        const QStringList focused = focusedObjects();
        if (focused.size() != (focus ? 1 : 0))
            broken << QStringLiteral("%1 objects report the focus: %2").arg(focused.size()).arg(focused.join(u" | "));
        QAccessibleInterface* leaf = focusedLeaf();
        QString lastFocus;
        bool anyFocus = false;
        for (const Told& t : std::as_const(m_told)) {
            if (t.type != QAccessible::Focus)
                continue;
            anyFocus = true;
            lastFocus = t.name;
            if (!t.hadFocus)
                broken << QStringLiteral("a focus event for \"%1\", which did not have the focus").arg(t.name);
        }
        const QString leafName = nameOf(leaf);
        // Qt tells of an item view that takes the focus, not of its current
        // item (the screen reader asks the view for it).
        const bool itemView = qobject_cast<QAbstractItemView*>(focus)
            && lastFocus == nameOf(QAccessible::queryAccessibleInterface(focus));
        if (anyFocus && leaf && lastFocus != leafName && !itemView)
            broken << QStringLiteral("the last focus event named \"%1\", the focus is on \"%2\"").arg(lastFocus, leafName);
        if (!anyFocus && leaf && leaf != m_leafBefore && !isItem(leaf) && !m_itemBefore)
            broken << QStringLiteral("the focus moved to \"%1\" untold").arg(leafName);
        if (!broken.isEmpty())
            broken << QStringLiteral("(focus events: %1)").arg(focusNames().join(u" → "));
        m_told.clear();
        remember(leaf);
        return broken.isEmpty() ? QString() : step + QStringLiteral(": ") + broken.join(u"; ");
    }

    // Forgets what was told (a step whose events do not count).
    void forget()
    {
        m_told.clear();
        remember(focusedLeaf());
    }

    // The object a screen reader's focus is on: the focused widget, or the
    // item of it that has the keyboard.
    static QAccessibleInterface* focusedLeaf()
    {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* iface = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        if (!iface)
            return nullptr;
        if (QAccessibleInterface* child = iface->focusChild(); child && child != iface && isItem(child))
            return child;
        return iface;
    }

    // Every object of every window (shown or not, as a screen reader lists
    // them; popups while they are open) that reports the focused state.
    static QStringList focusedObjects()
    {
        QStringList out;
        QList<QAccessibleInterface*> seen;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // A popup is read while it is open (a screen reader meets it
            // through its focus); a tooltip never.
            if ((window->windowType() == Qt::Popup && !window->isVisible()) || window->windowType() == Qt::ToolTip)
                continue;
            collectFocused(QAccessible::queryAccessibleInterface(window), out, seen, 0);
        }
        return out;
    }

    static QString nameOf(QAccessibleInterface* iface)
    {
        return iface && iface->isValid() ? iface->text(QAccessible::Name) : QString();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            QAccessibleEvent shown(watched, QAccessible::ObjectShow);
            record(&shown, true);
        }
        return false;
    }

private:
    static bool isItem(QAccessibleInterface* iface) { return iface && !iface->object(); }

    // Compared by address only: the interface may be gone by the next step.
    void remember(QAccessibleInterface* leaf)
    {
        m_leafBefore = leaf;
        m_itemBefore = isItem(leaf);
    }

    static QString describe(QWidget* widget)
    {
        const QString name = nameOf(QAccessible::queryAccessibleInterface(widget));
        return QString::fromLatin1(widget->metaObject()->className())
             + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
    }

    static void collectFocused(QAccessibleInterface* iface, QStringList& out, QList<QAccessibleInterface*>& seen,
                               int depth)
    {
        // (A popup's objects are met through their window and the control
        // that opened it: once.)
        if (!iface || !iface->isValid() || depth > 60 || seen.contains(iface))
            return;
        seen.append(iface);
        // Qt reports an item view focused beside its current item: one
        // place for the screen reader, counted once (the item).
        const bool viewOfFocusedItem = qobject_cast<QAbstractItemView*>(iface->object()) && iface->focusChild()
            && iface->focusChild() != iface && iface->focusChild()->state().focused;
        if (iface->state().focused && !viewOfFocusedItem) {
            QString what = QString::fromLatin1(iface->object() ? iface->object()->metaObject()->className() : "item");
            // An unnamed widget says whose it is.
            if (iface->text(QAccessible::Name).isEmpty() && iface->object() && iface->object()->parent())
                what += QStringLiteral(" in ") + QString::fromLatin1(iface->object()->parent()->metaObject()->className());
            out << what + QStringLiteral(" \"%1\"").arg(iface->text(QAccessible::Name));
        }
        const int count = iface->childCount();
        for (int i = 0; i < count; ++i)
            collectFocused(iface->child(i), out, seen, depth + 1);
    }

    // Whether `iface` is the object that has the focus now: the focused
    // widget (whose item, if it has one, is told after it), or that item.
    static bool hasFocusNow(QAccessibleInterface* iface)
    {
        QWidget* focus = QApplication::focusWidget();
        if (!iface || !focus)
            return false;
        QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(focus);
        if (iface == widget)
            return true;
        return isItem(iface) && iface->parent() == widget && widget->focusChild() == iface;
    }

    // An item view tells of its current item as the keys move it while it
    // has the focus (Qt's own notice, on the view with the item's index).
    void followItems(QAbstractItemView* view)
    {
        if (!view || !view->selectionModel() || m_views.contains(view))
            return;
        m_views.append(view);
        QPointer<QAbstractItemView> guarded(view);
        m_itemFollows << QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, qApp,
                                          [this, guarded](const QModelIndex& current) {
                                              if (!guarded || !current.isValid() || !guarded->hasFocus())
                                                  return;
                                              QAccessibleEvent event(guarded, QAccessible::Focus);
                                              event.setChild(current.row());
                                              record(&event, true);
                                          });
    }

    void record(QAccessibleEvent* event, bool byQt)
    {
        QAccessibleInterface* iface = event->accessibleInterface();
        Told t{event->type(), nameOf(iface), iface ? iface->role() : QAccessible::NoRole, byQt};
        if (event->type() == QAccessible::Focus)
            t.hadFocus = hasFocusNow(iface);
        m_told.append(t);
    }

    QList<Told> m_told;
    QMetaObject::Connection m_follow;
    QList<QMetaObject::Connection> m_itemFollows;
    QList<QPointer<QAbstractItemView>> m_views;
    QAccessibleInterface* m_leafBefore = nullptr;
    bool m_itemBefore = false;
};

} // namespace tessaly::test
