#pragma once

#include "core/Cancel.h"
#include "core/Problem.h"
#include "core/SharedTask.h"
#include "meetings/MeetingService.h"
#include "meetings/ZoomAuth.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace tessaly {

class Clock;

// The Zoom connection of the whole application: whether Zoom is
// configured, signed out, signing in or ready, and the last failure of a
// sign-in. The one way the application makes Zoom meetings: there is no
// separate connect control; the browser sign-in starts by itself the first
// time a meeting is wanted while not ready.
//
// A sign-in belongs to a session: disconnect() ends the running one, and
// whatever it brings later signs nobody in and publishes nothing. GUI
// thread only.
class ZoomModel : public MeetingService {
    Q_OBJECT
public:
    enum class Phase { NotConfigured, SignedOut, SigningIn, Ready };
    Q_ENUM(Phase)

    // Not configured without a client id in Info.json; ready when a refresh
    // token is stored (not checked with Zoom), else signed out.
    explicit ZoomModel(QObject* parent = nullptr);
    // With the clock of the token expiry and the loopback port (tests).
    ZoomModel(Clock& clock, quint16 port, QObject* parent = nullptr);
    ~ZoomModel() override;

    Phase phase() const { return m_phase; }
    // The last failure of a sign-in, for the Zoom banner; the banner's close
    // sets it to none.
    std::optional<Problem> problem() const { return m_problem; }
    void setProblem(std::optional<Problem> problem);
    bool isConfigured() const override { return m_auth != nullptr; }

    // Signs in through the browser; true when it succeeded. A failure ends
    // in problem() (a cancelled sign-in in nothing) and the phase signed out.
    // While a sign-in runs, a further call waits for that one and gives its
    // outcome. Never throws.
    QCoro::Task<bool> connect();
    // Forgets the sign-in: deletes the stored refresh token and the access
    // token and ends a running sign-in, request or refresh. Signed out (not
    // configured without a client id). Nothing is sent to Zoom. (Hides
    // QObject::disconnect; to disconnect signals use QObject::disconnect.)
    void disconnect();
    // Gives up a sign-in that waits for the browser (or exchanges its code):
    // signed out, no problem. Nothing happens otherwise.
    void cancelSignIn();

    // A scheduled meeting from `start` for the whole minutes to `end` (at
    // least 15). Without a client id throws ZoomError::notConfigured. Signs
    // in first when not ready; a sign-in that does not succeed throws
    // ZoomError::notSignedIn (its problem is published). When
    // Zoom no longer accepts the sign-in, signs out and throws
    // ZoomError::notSignedIn. Other ZoomError, NetworkError, JsonError go to
    // the caller unchanged; Cancelled when the model is disconnected or
    // destroyed meanwhile.
    QCoro::Task<ZoomMeeting> createMeeting(QString topic, QDateTime start, QDateTime end) override;

    // The sign-in object; null when not configured.
    ZoomAuth* auth() const { return m_auth; }

Q_SIGNALS:
    void phaseChanged();
    void problemChanged();

private:
    void setPhase(Phase phase);
    // Ends the session as disconnect() does; after Zoom refused the sign-in
    // (`refused`), a refresh token stored meanwhile by someone else stays.
    void endSession(bool refused);
    QCoro::Task<bool> signIn(quint64 session);

    ZoomAuth* m_auth = nullptr;
    Phase m_phase = Phase::NotConfigured;
    std::optional<Problem> m_problem;
    // Counts disconnects; work of an older session changes nothing.
    quint64 m_session = 0;
    // Cancelled by disconnect(): the meeting requests of the session.
    CancelFlag m_requests;
    SharedTask<bool> m_signIn;
};

} // namespace tessaly
