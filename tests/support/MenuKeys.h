#pragma once

// An entry of a button's menu picked as a keyboard user does: a click opens
// the menu, Down walks its shown entries, Return takes the one named.

#include <QAction>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace tessaly::test {

// `menu` is the one `button` opens; fails the test when the button is
// hidden or the menu shows no entry `entry`.
inline void pickFromMenu(QToolButton* button, QMenu* menu, const QString& entry)
{
    QVERIFY(button->isVisible());
    bool picked = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        for (QAction* action : menu->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            QTest::keyClick(menu, Qt::Key_Down);
            if (action->text() == entry) {
                QTest::keyClick(menu, Qt::Key_Return);
                picked = true;
                return;
            }
        }
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(picked);
}

} // namespace tessaly::test
