#pragma once

// Keys as a keyboard-only user presses them, where the keyboard focus is,
// and a step of a walk after which the focus truth must hold (FocusTruth).

#include "support/FocusTruth.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

namespace tessaly::test {

// One step of a walk: the invariants hold after it (in a test function).
#define FOCUS_STEP(truth, name)                                                                             \
    do {                                                                                                    \
        QTest::qWait(30);                                                                                   \
        const QString broken_ = (truth).check(name);                                                        \
        QVERIFY2(broken_.isEmpty(), qPrintable(broken_));                                                   \
    } while (false)

// Presses `key` where the keyboard focus is (else on the active window).
inline void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus ? focus : QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Tab until `found` accepts the focus widget; false after `limit` Tabs.
inline bool tabUntil(const std::function<bool(QWidget*)>& found, int limit = 120)
{
    for (int i = 0; i < limit; ++i) {
        if (QWidget* focus = QApplication::focusWidget(); focus && found(focus))
            return true;
        pressKey(Qt::Key_Tab);
    }
    return false;
}

inline bool tabTo(QWidget* target)
{
    return tabUntil([target](QWidget* w) { return w == target; });
}

// Tab through the window that has the focus until the focus comes round to
// where it started, then back a few stops, the invariants checked after
// every key: what broke first, or "".
inline QString walkTabs(FocusTruth& truth, const QString& where, int limit = 90)
{
    truth.forget();
    QWidget* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        if (!QApplication::focusWidget() && !QApplication::activeWindow())
            return where + QStringLiteral(": no window is active");
        pressKey(Qt::Key_Tab);
        QTest::qWait(20);
        const QString broken = truth.check(where + QStringLiteral(", Tab ") + QString::number(i + 1));
        if (!broken.isEmpty())
            return broken;
        if (!first)
            first = QApplication::focusWidget();
        else if (QApplication::focusWidget() == first)
            break;
    }
    for (int i = 0; i < 3; ++i) {
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        QTest::qWait(20);
        const QString broken = truth.check(where + QStringLiteral(", Backtab ") + QString::number(i + 1));
        if (!broken.isEmpty())
            return broken;
    }
    return {};
}

} // namespace tessaly::test
