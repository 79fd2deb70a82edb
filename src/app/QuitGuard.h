#pragma once

#include "core/Cancel.h"
#include "design/ConfirmDialog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace tessaly {

class CalendarModel;

// Quitting is an action of the user's too: what the user did and Google
// does not have yet (text typed into the detail and not left, a time or a
// move in its pause, writes on their way) goes out first.
//
// "TESSALY を終了" (Ctrl+Q) and the main window's close (when no other
// window keeps the application running) send everything at once
// (CalendarModel::sendEverythingNow()) and, while anything is still on its
// way, keep the window and show "送っています…" (with "戻る", which stays);
// a question about the guests that comes up is answered first. When the
// answers are in, the application ends. A write that fails is said
// ("送れなかった変更があります", Google's reason) and so are answers that
// do not come within Limit ("まだ送り終わっていません"): "終了する" ends all
// the same, "戻る" stays, with what was typed still in its field.
//
// The desktop session's end sends everything too and waits for the answers
// (at most Limit); where the session lets the application ask, a failure
// is said and the user may stay.
class QuitGuard : public QObject {
    Q_OBJECT
public:
    // How long the answers are waited for before the user is asked.
    static constexpr std::chrono::seconds Limit{10};

    // Watches the close of `window`, the main window; `model` must outlive it.
    QuitGuard(CalendarModel& model, QWidget* window);
    ~QuitGuard() override;

    // The menu's "TESSALY を終了": every window closes once what waits is sent.
    void quit();
    // The desktop session ends (or the application is told to end):
    // everything is sent and its answers waited for, at most Limit. With
    // `mayAsk`, a write that failed or answers that did not come are said
    // and the user may stay: false then.
    bool sessionEnding(const std::function<bool()>& mayAsk);
    // A termination signal: what waits is sent, its answers awaited as at
    // the session's end, and then the application ends, its windows closing
    // without another wait.
    void terminate();
    bool sessionEnding(bool mayAsk)
    {
        return sessionEnding([mayAsk] { return mayAsk; });
    }

    // "送っています…" while it is shown, else null.
    ConfirmDialog* sendingNotice() const { return m_notice; }
    // The question after a failure or a time-out, while it is shown.
    ConfirmDialog* answerDialog() const { return m_answer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Ending { Window, Everything };

    // Sends what waits; true when the ending may go on at once.
    bool sendNow();
    // Keeps the window while the writes go out, then ends.
    void drain(Ending ending);
    // Looks again: the writes are over, one failed, a question came up.
    void follow();
    QCoro::Task<> limitLater(CancelFlag flag);
    void startLimit();
    void stopLimit();
    void showNotice();
    void hideNotice();
    void ask(const QString& title, const QString& message);
    // The ending goes on: the windows close.
    void finish();
    // The user stays: nothing closes.
    void stay();
    bool questionOpen() const;
    // Whether the application ends with the main window (no other window
    // keeps it running).
    bool endsWithWindow() const;
    QString failureText() const;

    CalendarModel& m_model;
    QPointer<QWidget> m_window;
    bool m_draining = false;
    bool m_closing = false;
    // The application is ending (the user chose to end with what was still
    // on its way, or a termination signal came): no more waiting for it.
    bool m_ended = false;
    Ending m_ending = Ending::Window;
    quint64 m_failedBefore = 0;
    std::optional<CancelFlag> m_limit;
    QPointer<ConfirmDialog> m_notice;
    QPointer<ConfirmDialog> m_answer;
};

} // namespace tessaly
