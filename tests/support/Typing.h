#pragma once

// Text typed the way an input method (Japanese included) hands it over: as
// one committed string, sent to the widget as it stands.

#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tessaly::test {

inline void commitText(QWidget* w, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

// A click into `field`, End, then `text` committed at the end of its line;
// fails the test when the click gave the field no focus.
inline void commitAtEnd(QWidget* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_End);
    commitText(field, text);
}

} // namespace tessaly::test
