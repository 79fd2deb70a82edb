#pragma once

#include "google/CalendarEvent.h"

#include <QUrl>
#include <QWidget>

#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace tessaly {

class WrapLabel;

// The meeting invitation for an event's guests, inside the event detail:
// the heading "参加者に送るメッセージ", an editable text filled from the
// invitation template, and a row of "コピー" (the text to the clipboard;
// "コピーしました" for two seconds after), "メールを作る" (a new e-mail to the
// guests who are not the user, only when there are such guests) and
// "テンプレートに戻す" (the rendered template again, over whatever was typed).
//
// The text is rendered when the box is made and again whenever the event's
// meeting link changes (a new Zoom meeting), replacing the user's edits. A
// text the user has not touched also follows a newer version of the event
// (new times after a reload, a new title), so it never carries stale ones.
class InviteMessageBox : public QWidget {
    Q_OBJECT
public:
    explicit InviteMessageBox(const CalendarEvent& event, QWidget* parent = nullptr);

    // A newer version of the event; re-renders when its meeting link changed.
    void setEvent(const CalendarEvent& event);

    QString text() const;
    bool copied() const { return m_copied; }

    // Renders the template for the event into the editor.
    void reset();
    // Puts the text on the clipboard and shows "コピーしました" for two seconds.
    void copy();
    // Opens a new e-mail to the other guests with the text as its body in
    // the user's mail program.
    void compose();

    // Parts, for tests.
    WrapLabel* heading() const { return m_heading; }
    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* mailButton() const { return m_mail; }
    QPushButton* resetButton() const { return m_reset; }

    // How long "コピーしました" stays, in milliseconds.
    static constexpr int copiedMs = 2000;

private:
    void refresh();

    QString rendered() const;

    CalendarEvent m_event;
    std::optional<QUrl> m_renderedFor;
    // The text as last rendered into the editor.
    QString m_rendered;
    // Set by each copy; the first copy's notice to end clears it.
    bool m_copied = false;

    WrapLabel* m_heading;
    QPlainTextEdit* m_editor;
    QPushButton* m_copy;
    QPushButton* m_mail;
    QPushButton* m_reset;
};

} // namespace tessaly
