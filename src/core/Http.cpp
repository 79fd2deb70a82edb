#include "core/Http.h"

#include "core/IdleWatch.h"
#include "core/OffThread.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace tessaly {

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

NetworkError::NetworkError(Kind kind, QNetworkReply::NetworkError code, const QString& text, QUrl url,
                           QString service, QString unknownOutcome)
    : std::runtime_error(text.toStdString())
    , m_kind(kind)
    , m_code(code)
    , m_text(text)
    , m_url(std::move(url))
    , m_service(std::move(service))
    , m_unknownOutcome(std::move(unknownOutcome))
{
}

namespace {
// The pieces of an answer taken so far.
struct Intake {
    QByteArrayList pieces;
    qsizetype received = 0;
    bool scheduled = false;
};

// Takes at most readStepBytes of what the reply holds.
void takeStep(QNetworkReply* reply, Intake& intake);

// Takes a step in a later pass of the event loop, and so on until the reply
// holds nothing more.
void scheduleIntake(const QPointer<QNetworkReply>& reply, const std::shared_ptr<Intake>& intake)
{
    if (!reply || intake->scheduled)
        return;
    intake->scheduled = true;
    QTimer::singleShot(0, reply.data(), [reply, intake] {
        intake->scheduled = false;
        if (!reply)
            return;
        takeStep(reply.data(), *intake);
        if (reply->bytesAvailable() > 0)
            scheduleIntake(reply, intake);
    });
}

// What one pass of the event loop takes of an answer; see httpSend().
constexpr qint64 readStepBytes = 256 * 1024;
// Answers up to this size are joined on the calling thread.
constexpr qsizetype joinInlineBytes = 256 * 1024;

void takeStep(QNetworkReply* reply, Intake& intake)
{
    const qint64 size = std::min(reply->bytesAvailable(), readStepBytes);
    if (size <= 0)
        return;
    intake.pieces.append(reply->read(size));
    intake.received += intake.pieces.last().size();
}

// Requests are handed to Qt a few per pass of the event loop, and a few at
// a time to each server (scheme, host and port). Qt's making of a request
// costs the GUI thread some 0.3 ms (most of it in the pass after, where it
// wires the request to its network thread), and its answer as much again
// when it comes: a week of many calendars, asked for three ranges at once,
// held one pass for its dozens of requests, and their answers, all in
// flight together, came back in one. A few per pass keep every pass short.
// And every request in flight holds Qt's reply, its buffers and its timers
// (whose bookkeeping Qt keeps in one sorted list): thousands of selected
// calendars put thousands in flight at once, most of them only waiting in
// Qt's queue for a connection (it opens six to a server over HTTP/1.1, one
// over HTTP/2), and froze the window. So at most PerOrigin are in flight to
// one server; the others wait their turn here, in the order asked, holding
// nothing but their place. A request cancelled while it waits ends at once.
class RequestTurns {
public:
    static constexpr int PerPass = 6;
    static constexpr int PerOrigin = 6;

    static RequestTurns& shared()
    {
        static RequestTurns turns;
        return turns;
    }

    struct Waiting {
        std::coroutine_handle<> handle;
        QString origin;
        quint64 order = 0;
        int cancelId = -1;
        bool granted = false;
        bool ended = false; // granted or cancelled
    };

    // A request's place among those in flight to its server, held while it
    // runs: given back when the answer is in (or the request failed).
    class Place {
    public:
        Place() = default;
        Place(RequestTurns* turns, QString origin)
            : m_turns(turns)
            , m_origin(std::move(origin))
        {
        }
        Place(Place&& other) noexcept
            : m_turns(std::exchange(other.m_turns, nullptr))
            , m_origin(std::move(other.m_origin))
        {
        }
        Place& operator=(Place&&) = delete;
        ~Place() { release(); }
        void release()
        {
            if (RequestTurns* turns = std::exchange(m_turns, nullptr))
                turns->giveBack(m_origin);
        }

    private:
        RequestTurns* m_turns = nullptr;
        QString m_origin;
    };

    struct Turn {
        RequestTurns& turns;
        CancelFlag cancel;
        QString origin;
        std::shared_ptr<Waiting> waiting;
        enum class Now { Wait, Taken, Unpaced } now = Now::Wait;

        bool await_ready()
        {
            if (cancel.isCancelled())
                return true;
            now = turns.takeNow(origin);
            return now != Now::Wait;
        }
        void await_suspend(std::coroutine_handle<> handle) { waiting = turns.queue(handle, cancel, origin); }
        Place await_resume() const
        {
            if (waiting) {
                cancel.forget(waiting->cancelId);
                return waiting->granted ? Place(&turns, origin) : Place();
            }
            return now == Now::Taken ? Place(&turns, origin) : Place();
        }
    };
    // Awaited before a request to `url` is made; what it gives is held while
    // the request is in flight.
    Turn next(CancelFlag cancel, const QUrl& url) { return {*this, std::move(cancel), originOf(url), nullptr}; }

private:
    struct Origin {
        int inFlight = 0;
        qsizetype live = 0; // waiting, not cancelled
        std::deque<std::shared_ptr<Waiting>> waiting;
    };

    RequestTurns()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            m_context.moveToThread(app->thread());
    }

    static QString originOf(const QUrl& url)
    {
        return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':')
            + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    }

    Turn::Now takeNow(const QString& key)
    {
        // Off the application's thread (no event loop of ours to pace): at
        // once.
        if (QThread::currentThread() != m_context.thread())
            return Turn::Now::Unpaced;
        Origin& origin = m_origins[key];
        if (origin.live > 0 || origin.inFlight >= PerOrigin || m_taken >= PerPass)
            return Turn::Now::Wait;
        ++m_taken;
        ++origin.inFlight;
        armNextPass();
        return Turn::Now::Taken;
    }

    std::shared_ptr<Waiting> queue(std::coroutine_handle<> handle, const CancelFlag& cancel, const QString& key)
    {
        auto waiting = std::make_shared<Waiting>();
        waiting->handle = handle;
        waiting->origin = key;
        waiting->order = ++m_order;
        Origin& origin = m_origins[key];
        origin.waiting.push_back(waiting);
        ++origin.live;
        if (origin.inFlight < PerOrigin)
            armNextPass();
        // Cancelled, it ends at once; its entry is dropped when it comes to
        // the front.
        waiting->cancelId = cancel.onCancel([this, weak = std::weak_ptr<Waiting>(waiting)] {
            const std::shared_ptr<Waiting> cancelled = weak.lock();
            if (!cancelled || cancelled->ended)
                return;
            cancelled->ended = true;
            Origin& origin = m_origins[cancelled->origin];
            if (--origin.live == 0 && origin.inFlight == 0)
                m_origins.remove(cancelled->origin);
            cancelled->handle.resume();
        });
        return waiting;
    }

    void giveBack(const QString& key)
    {
        Origin& origin = m_origins[key];
        --origin.inFlight;
        if (origin.live > 0)
            armNextPass();
        else if (origin.inFlight == 0)
            m_origins.remove(key);
    }

    // Posted now, so run in the next pass: the count starts afresh there,
    // and the first waiting requests take their turns.
    void armNextPass()
    {
        if (m_armed)
            return;
        m_armed = true;
        QMetaObject::invokeMethod(&m_context, [this] { nextPass(); }, Qt::QueuedConnection);
    }

    // The one asked first among the servers with a free place, if any.
    std::shared_ptr<Waiting> first()
    {
        std::shared_ptr<Waiting> found;
        for (Origin& origin : m_origins) {
            while (!origin.waiting.empty() && origin.waiting.front()->ended)
                origin.waiting.pop_front();
            if (origin.inFlight < PerOrigin && !origin.waiting.empty()
                && (!found || origin.waiting.front()->order < found->order))
                found = origin.waiting.front();
        }
        return found;
    }

    void nextPass()
    {
        m_armed = false;
        m_taken = 0;
        while (m_taken < PerPass) {
            const std::shared_ptr<Waiting> waiting = first();
            if (!waiting)
                return;
            Origin& origin = m_origins[waiting->origin];
            origin.waiting.pop_front();
            --origin.live;
            ++origin.inFlight;
            ++m_taken;
            waiting->granted = true;
            waiting->ended = true;
            armNextPass();
            waiting->handle.resume(); // makes its request and waits for the answer
        }
    }

    QObject m_context; // lives on the application's thread
    QHash<QString, Origin> m_origins;
    quint64 m_order = 0;
    int m_taken = 0;
    bool m_armed = false;
};

// The body of a request that makes something: read once, never again. Qt
// sends a request a second time by itself (on a new connection) when its
// connection closed before any answer came; it reads the body anew for
// that, and when it cannot, it ends the request with ContentReSendError.
// Handed over as a stream of known length that Qt may not buffer, the body
// is read from here, and this cannot go back to its start.
class OneTimeBody : public QIODevice {
public:
    explicit OneTimeBody(QByteArray bytes, QObject* parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - m_read);
        std::copy_n(m_bytes.constData() + m_read, n, data);
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// Errors Qt sets when the exchange itself failed, as opposed to the ones it
// derives from an answer's 4xx or 5xx status: the connection broke (also in
// the middle of an answer whose length was announced), a proxy failed, a
// redirect was refused, or the answer was not HTTP.
bool isTransportError(QNetworkReply::NetworkError code)
{
    return (code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied)
        || code == QNetworkReply::ProtocolFailure;
}
} // namespace

void allowForeignRedirects(QNetworkRequest& request, int limit)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limit);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
}

QNetworkAccessManager& network()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        m->setAutoDeleteReplies(false);
        // A redirect to another origin would carry the request's headers
        // (the bearer token) and body there.
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return *manager;
}

QCoro::Task<HttpResponse> httpSend(QNetworkRequest request, QByteArray verb, QByteArray body,
                                   CancelFlag cancel, HttpOptions options)
{
    // At once when cancelled. (The turn is named apart from the co_await:
    // GCC 12 mishandles temporaries with destructors across a suspension.)
    RequestTurns::Turn turn = RequestTurns::shared().next(cancel, request.url());
    RequestTurns::Place place = co_await turn;
    cancel.check();
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (options.foreignRedirects > 0)
        allowForeignRedirects(request, options.foreignRedirects);
    // A reply aborted before its request went out can emit finished() a
    // second time later on; the awaiter's connection must not outlive this
    // coroutine, or that second signal would resume a finished frame.
    const bool creates = !options.unknownOutcome.isEmpty();
    QNetworkReply* made = nullptr;
    if (creates) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* once = new OneTimeBody(body, nullptr);
        made = network().sendCustomRequest(request, verb, once);
        once->setParent(made); // read until the reply ends
    } else {
        made = network().sendCustomRequest(request, verb, body);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(made, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    QPointer<QNetworkReply> guard(reply.get());
    // Whether any of the request has gone out: from then on, a request that
    // makes something may have been made, however it ends.
    bool wentOut = false;
    QObject::connect(reply.get(), &QNetworkReply::requestSent, reply.get(), [&wentOut] { wentOut = true; });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), [&wentOut](qint64 sent, qint64) {
        wentOut = wentOut || sent > 0;
    });

    // The answer is taken from the reply a step at a time, each in a pass of
    // the event loop of its own, and joined at the end: read whole, a large
    // answer is copied on the GUI thread in one pass (some 7 ms a megabyte
    // here, most of it in page faults), and Qt hands over several
    // megabytes with one signal.
    const auto intake = std::make_shared<Intake>();
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [guard, intake] { scheduleIntake(guard, intake); });
    // Whatever came with a redirect is not the answer.
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [intake] {
        intake->pieces.clear();
        intake->received = 0;
    });

    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [guard, &tooLarge, max = options.maxBody](qint64 received, qint64) {
                         if (received > max && guard) {
                             tooLarge = true;
                             guard->abort();
                         }
                     });
    // The idle time-out restarts with every sign of life, through
    // redirects too; the deadline does not. Both live in this frame, so
    // they cannot fire once the request has ended.
    const IdleWatch idle(reply.get(), options.timeout);
    bool overDeadline = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::CoarseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [guard, &overDeadline] {
        if (guard && !guard->isFinished()) {
            overDeadline = true;
            guard->abort();
        }
    });
    deadline.start(options.deadline);
    const int cancelId = cancel.onCancel([guard] {
        if (guard)
            guard->abort();
    });

    if (!reply->isFinished())
        co_await reply.get();
    place.release();
    deadline.stop();
    cancel.forget(cancelId);
    cancel.check();

    // Failures name the server that failed: after a redirect, the one it
    // led to.
    const QUrl where = reply->url().isEmpty() ? request.url() : reply->url();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QNetworkReply::NetworkError code = reply->error();
    // Qt would have sent it again: its connection closed before the answer.
    const bool resendRefused = code == QNetworkReply::ContentReSendError;
    if (resendRefused)
        code = QNetworkReply::RemoteHostClosedError;
    // A request that makes something and had gone out (or was being
    // answered) may have been made.
    const QString unknown
        = creates && (wentOut || resendRefused || status.isValid()) ? options.unknownOutcome : QString();
    if (overDeadline)
        throw NetworkError(NetworkError::Kind::TimedOut, QNetworkReply::TimeoutError,
                           QStringLiteral("%1 ミリ秒以内に答えが揃いませんでした").arg(options.deadline.count()),
                           where, options.service, unknown);
    if (idle.fired())
        throw NetworkError(NetworkError::Kind::TimedOut, QNetworkReply::TimeoutError,
                           QStringLiteral("%1 ミリ秒のあいだ何も届きませんでした")
                               .arg(IdleWatch::effective(options.timeout).count()),
                           where, options.service, unknown);
    if (tooLarge)
        throw NetworkError(NetworkError::Kind::TooLarge, QNetworkReply::UnknownContentError,
                           QStringLiteral("答えが %1 バイトを超えました").arg(options.maxBody), where,
                           options.service, unknown);

    // An answer cut off before its announced end has a status all the same;
    // what came of it is no answer.
    if (!status.isValid() || isTransportError(code) || resendRefused) {
        const auto kind = code == QNetworkReply::TimeoutError || code == QNetworkReply::OperationCanceledError
            ? NetworkError::Kind::TimedOut
            : NetworkError::Kind::Transport;
        throw NetworkError(kind, code, reply->errorString(), where, options.service, unknown);
    }

    HttpResponse response;
    response.status = status.toInt();
    while (reply->bytesAvailable() > 0) {
        takeStep(reply.get(), *intake);
        if (reply->bytesAvailable() > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            cancel.check();
        }
    }
    QByteArrayList& pieces = intake->pieces;
    if (pieces.size() == 1) {
        response.body = pieces.takeFirst();
    } else if (intake->received <= joinInlineBytes) {
        response.body = pieces.join();
    } else {
        // The copy of a large answer into one piece: on a worker thread.
        auto join = [pieces = std::move(pieces)] { return pieces.join(); };
        QByteArray joined = co_await offThread(std::move(join));
        response.body = std::move(joined);
        cancel.check();
    }
    response.headers = reply->rawHeaderPairs();
    response.url = reply->url();
    response.service = options.service;
    co_return response;
}

} // namespace tessaly
