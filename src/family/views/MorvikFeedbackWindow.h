#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace tessaly {

// One small top-level window of the tool family (the feedback form, the
// sent list, the update window), outside the main window:
//
//   no window ──show()──▶ shown ──close──▶ hidden ──show()──▶ shown …
//
// The content is built once, at the first show(), and becomes the window
// itself: titled and closable only (no minimize, no maximize, no resizing),
// as large as the content asks (its sizeHint(), followed whenever its layout
// changes; but never smaller while the pointer is over it, so that nothing
// moves away under a click: it shrinks once the pointer has left), centred
// on the screen once, when it is made. Closing only hides it, so the
// content and whatever state it keeps survive until the next show(), at
// the place where the user left it. Every show() raises and activates the
// window, in front of the owner's window, which the desktop keeps it above
// (also after a click on that window). Ctrl+W and Escape close it as its
// content's closing button does (CloseKeys; a content that names none
// closes as the window's close button does). The host owns the window; it
// goes with the host.
//
// Main thread only.
class MorvikFeedbackWindow : public QObject {
    Q_OBJECT
public:
    MorvikFeedbackWindow(QString title, std::function<QWidget*()> content, QObject* parent = nullptr);
    ~MorvikFeedbackWindow() override;

    QString title() const { return m_title; }
    // The window; null until the first show().
    QWidget* window() const { return m_window; }

    void show();

    // The application's main window, which this window stands above (the
    // desktop keeps it in front of that window, never lost behind it).
    void setOwner(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make();
    void fitContent();

    QString m_title;
    std::function<QWidget*()> m_content;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_owner;
};

} // namespace tessaly
