#include "app/QuitGuard.h"

#include "core/Clock.h"
#include "core/Detach.h"
#include "design/ConfirmDialog.h"
#include "model/CalendarModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The questions asked when the writes did not all go out.
const QString quitFailedTitle = u"送れなかった変更があります"_s;
const QString quitUnansweredTitle = u"まだ送り終わっていません"_s;
const QString quitUnansweredText
    = u"Google カレンダーから返事がありません。このまま終了すると、送っている変更が失われることがあります。"_s;

} // namespace

QuitGuard::QuitGuard(CalendarModel& model, QWidget* window)
    : QObject(window)
    , m_model(model)
    , m_window(window)
{
    window->installEventFilter(this);
    connect(&model, &CalendarModel::writesChanged, this, &QuitGuard::follow);
    connect(&model, &CalendarModel::pendingEditChanged, this, &QuitGuard::follow);
    connect(&model, &CalendarModel::askNotifyChanged, this, &QuitGuard::follow);
}

QuitGuard::~QuitGuard()
{
    stopLimit();
}

void QuitGuard::quit()
{
    if (m_draining) {
        m_ending = Ending::Everything;
        return;
    }
    m_ending = Ending::Everything;
    if (sendNow())
        finish();
    else
        drain(Ending::Everything);
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_closing || m_ended)
        return QObject::eventFilter(watched, event);
    if (m_draining) {
        // Closed again while the writes go out: the window stays till then.
        event->ignore();
        return true;
    }
    if (!endsWithWindow()) {
        // Another window keeps the application running: what waits goes
        // out, and the answers come while it runs.
        m_model.sendEverythingNow();
        return false;
    }
    if (sendNow())
        return false;
    event->ignore();
    drain(Ending::Window);
    return true;
}

bool QuitGuard::sendNow()
{
    m_failedBefore = m_model.failedWrites();
    m_model.sendEverythingNow();
    return !m_model.writesPending() && m_model.failedWrites() == m_failedBefore;
}

void QuitGuard::drain(Ending ending)
{
    m_draining = true;
    m_ending = ending;
    follow();
}

void QuitGuard::follow()
{
    if (!m_draining || m_answer)
        return;
    if (m_model.failedWrites() > m_failedBefore) {
        ask(quitFailedTitle, failureText());
        return;
    }
    if (!m_model.writesPending()) {
        // Out of the model's signal first: the windows close on the next turn.
        QMetaObject::invokeMethod(this, &QuitGuard::finish, Qt::QueuedConnection);
        m_draining = false;
        return;
    }
    if (questionOpen()) {
        // The user answers the question about the guests first; the time
        // starts again after it.
        hideNotice();
        stopLimit();
        return;
    }
    showNotice();
    if (!m_limit)
        startLimit();
}

QString QuitGuard::failureText() const
{
    const std::optional<Problem>& problem = m_model.problem();
    const QString reason = problem ? problem->message : u"Google カレンダーに変更を送れませんでした。"_s;
    return reason + u"このまま終了すると、送れなかった変更は失われます。"_s;
}

bool QuitGuard::questionOpen() const
{
    return m_model.pendingEdit().has_value() || m_model.askNotify().has_value();
}

void QuitGuard::startLimit()
{
    const CancelFlag flag;
    m_limit = flag;
    detach(limitLater(flag));
}

void QuitGuard::stopLimit()
{
    if (m_limit)
        m_limit->cancel();
    m_limit.reset();
}

QCoro::Task<> QuitGuard::limitLater(CancelFlag flag)
{
    const QPointer<QuitGuard> self(this);
    co_await m_model.clock().sleep(std::chrono::duration_cast<std::chrono::milliseconds>(Limit), flag);
    if (!self || flag.isCancelled() || !m_draining || m_answer)
        co_return;
    ask(quitUnansweredTitle, quitUnansweredText);
}

void QuitGuard::showNotice()
{
    if (m_notice || !m_window)
        return;
    m_notice = new ConfirmDialog(u"送っています…"_s,
                                 u"変更を Google カレンダーに送っています。送り終わったら終了します。"_s,
                                 {{u"戻る"_s, ConfirmDialog::Role::Cancel, [this] { stay(); }}},
                                 [this] { stay(); }, m_window);
    m_notice->open();
}

void QuitGuard::hideNotice()
{
    if (m_notice)
        m_notice->closeQuietly();
    m_notice = nullptr;
}

void QuitGuard::ask(const QString& title, const QString& message)
{
    hideNotice();
    stopLimit();
    if (!m_window)
        return;
    m_answer = new ConfirmDialog(
        title, message,
        {
            {u"終了する"_s, ConfirmDialog::Role::Destructive,
             [this] { QMetaObject::invokeMethod(this, &QuitGuard::finish, Qt::QueuedConnection); }},
            {u"戻る"_s, ConfirmDialog::Role::Cancel, [this] { stay(); }},
        },
        [this] { stay(); }, m_window);
    m_answer->open();
}

void QuitGuard::finish()
{
    // The notice and any question go first, as when the user stays.
    stay();
    // What was still on its way stays so: the end of the event loop that
    // follows does not wait for it again.
    m_ended = m_ending == Ending::Everything || endsWithWindow();
    m_closing = true;
    if (m_ending == Ending::Everything)
        QApplication::closeAllWindows();
    else if (m_window)
        m_window->close();
    m_closing = false;
}

void QuitGuard::stay()
{
    m_draining = false;
    stopLimit();
    hideNotice();
    if (m_answer)
        m_answer->closeQuietly();
    m_answer = nullptr;
}

bool QuitGuard::endsWithWindow() const
{
    if (!QApplication::quitOnLastWindowClosed())
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [this](const QWidget* w) {
        return w != m_window && w->isWindow() && w->isVisible() && !w->parentWidget()
            && w->testAttribute(Qt::WA_QuitOnClose)
            && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
    });
}

void QuitGuard::terminate()
{
    sessionEnding(false);
    m_ended = true;
    QCoreApplication::quit();
}

bool QuitGuard::sessionEnding(const std::function<bool()>& mayAsk)
{
    if (m_ended) {
        m_model.sendEverythingNow();
        return true;
    }
    stay();
    if (sendNow())
        return true;
    if (m_model.writesPending()) {
        // Waited for here: the session ends when this returns.
        QEventLoop loop;
        const auto settle = [&] {
            if (!m_model.writesPending() || m_model.failedWrites() > m_failedBefore)
                loop.quit();
        };
        const QMetaObject::Connection changed = connect(&m_model, &CalendarModel::writesChanged, &loop, settle);
        const CancelFlag limit;
        bool timedOut = false;
        detach([](Clock& clock, CancelFlag flag, QPointer<QEventLoop> waiting, bool* out) -> QCoro::Task<> {
            co_await clock.sleep(std::chrono::duration_cast<std::chrono::milliseconds>(Limit), flag);
            if (flag.isCancelled() || !waiting)
                co_return;
            *out = true;
            waiting->quit();
        }(m_model.clock(), limit, &loop, &timedOut));
        settle();
        if (m_model.writesPending() && m_model.failedWrites() == m_failedBefore)
            loop.exec();
        limit.cancel();
        disconnect(changed);
        if (m_model.failedWrites() == m_failedBefore && !timedOut)
            return true;
    }
    // The session lets the application ask (asked only now: asking may
    // hold up the others).
    if (!mayAsk())
        return true;
    // Said, and the user chooses.
    bool leave = true;
    QEventLoop answer;
    ConfirmDialog* dialog = new ConfirmDialog(
        m_model.failedWrites() > m_failedBefore ? quitFailedTitle : quitUnansweredTitle,
        m_model.failedWrites() > m_failedBefore ? failureText() : quitUnansweredText,
        {
            {u"終了する"_s, ConfirmDialog::Role::Destructive, [&] { answer.quit(); }},
            {u"戻る"_s, ConfirmDialog::Role::Cancel,
             [&] {
                 leave = false;
                 answer.quit();
             }},
        },
        [&] {
            leave = false;
            answer.quit();
        },
        m_window);
    m_answer = dialog;
    dialog->open();
    answer.exec();
    m_answer = nullptr;
    return leave;
}

} // namespace tessaly
