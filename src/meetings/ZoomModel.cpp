#include "meetings/ZoomModel.h"

#include "core/Clock.h"
#include "meetings/ZoomAPI.h"
#include "meetings/ZoomError.h"
#include "platform/Keychain.h"

#include <QPointer>

#include <algorithm>

namespace tessaly {

ZoomModel::ZoomModel(QObject* parent)
    : ZoomModel(Clock::system(), ZoomAuth::RedirectPort, parent)
{
}

ZoomModel::ZoomModel(Clock& clock, quint16 port, QObject* parent)
    : MeetingService(parent)
{
    if (const auto clientID = ZoomAuth::configuredClientID()) {
        m_auth = new ZoomAuth(*clientID, clock, port, this);
        m_phase = Keychain::read(QString::fromLatin1(ZoomAuth::RefreshTokenKey)) ? Phase::Ready : Phase::SignedOut;
    }
}

ZoomModel::~ZoomModel()
{
    // Requests in flight are aborted; their tasks end with Cancelled.
    m_requests.cancel();
}

void ZoomModel::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ZoomModel::setProblem(std::optional<Problem> problem)
{
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

QCoro::Task<bool> ZoomModel::connect()
{
    if (!m_auth) {
        setProblem(problemFrom(std::make_exception_ptr(ZoomError::notConfigured())));
        co_return false;
    }
    // Only one sign-in holds the redirect port: a second request waits for
    // the one under way.
    if (!m_signIn.isRunning()) {
        setProblem(std::nullopt);
        setPhase(Phase::SigningIn);
        m_signIn = SharedTask<bool>(signIn(m_session));
    }
    const SharedTask<bool> shared = m_signIn;
    co_return co_await shared.result();
}

QCoro::Task<bool> ZoomModel::signIn(quint64 session)
{
    QPointer<ZoomModel> self(this);
    std::optional<Problem> failure;
    bool cancelled = false;
    try {
        co_await m_auth->signIn();
    } catch (const Cancelled&) {
        cancelled = true;
    } catch (...) {
        failure = problemFrom(std::current_exception());
    }
    // Disconnected (or gone) meanwhile: the outcome belongs to nobody.
    if (!self || self->m_session != session)
        co_return false;
    if (cancelled || failure) {
        setPhase(Phase::SignedOut);
        if (failure)
            setProblem(failure);
        co_return false;
    }
    setPhase(Phase::Ready);
    co_return true;
}

void ZoomModel::disconnect()
{
    endSession(false);
}

void ZoomModel::endSession(bool refused)
{
    ++m_session;
    m_signIn = {};
    m_requests.cancel();
    m_requests = CancelFlag();
    if (m_auth) {
        if (refused)
            m_auth->forgetRefused();
        else
            m_auth->forget();
    }
    setPhase(m_auth ? Phase::SignedOut : Phase::NotConfigured);
}

void ZoomModel::cancelSignIn()
{
    if (m_auth && m_signIn.isRunning())
        m_auth->cancelSignIn();
}

QCoro::Task<ZoomMeeting> ZoomModel::createMeeting(QString topic, QDateTime start, QDateTime end)
{
    // Without a client id no sign-in can help: say so, rather than that
    // the connection was lost.
    if (!m_auth)
        throw ZoomError::notConfigured();
    QPointer<ZoomModel> self(this);
    const quint64 session = m_session;
    if (m_phase != Phase::Ready) {
        const bool signedIn = co_await connect();
        // Disconnected meanwhile: the request went with the session.
        if (!self || m_session != session)
            throw Cancelled();
        if (!signedIn)
            throw ZoomError::notSignedIn();
    }

    const int minutes = static_cast<int>(std::clamp<qint64>(start.secsTo(end) / 60, -1, 24 * 60 * 365));
    bool lost = false;
    ZoomMeeting meeting;
    try {
        meeting = co_await ZoomAPI::createMeeting(QPointer<ZoomAuth>(m_auth), topic, start, minutes, m_requests);
    } catch (const ZoomError& e) {
        if (e.kind() != ZoomError::Kind::NotSignedIn)
            throw;
        lost = true;
    }
    if (!self)
        throw Cancelled();
    if (lost) {
        // Zoom no longer takes this sign-in; one made since (here, or by
        // another copy of the application sharing the keyring) is left alone.
        if (m_session == session)
            endSession(true);
        throw ZoomError::notSignedIn();
    }
    co_return meeting;
}

} // namespace tessaly
