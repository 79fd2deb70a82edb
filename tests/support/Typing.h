#pragma once

// Text typed the way an input method (Japanese included) hands it over: as
// one committed string, sent to the widget as it stands.

#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

namespace tessaly::test {

inline void commitText(QWidget* w, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

} // namespace tessaly::test
