#pragma once

#include <QObject>
#include <QProcessEnvironment>

namespace tessaly {

class UserDefaults;

// Whether the user may use the application now: the main window shows the
// first-run pages while this is false and the calendar once it is true.
//
// The value is decided once, when the gate is made: true with a valid
// consent record, or when TESSALY_SKIP_ONBOARDING is present in the
// environment (any value, the empty one included; nothing is written then,
// so the next run without it asks again). Afterwards only setAccepted()
// changes it; later edits of the settings by other processes are not seen.
// Main thread only.
class ConsentGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool accepted READ accepted WRITE setAccepted NOTIFY acceptedChanged)
public:
    // The one gate of the process, made on first use from the standard
    // settings and the process environment; lives as long as the process.
    static ConsentGate& shared();

    // A gate deciding its start value from the given settings and
    // environment (the shared gate uses the real ones).
    ConsentGate(const UserDefaults& defaults, const QProcessEnvironment& environment, QObject* parent = nullptr);

    bool accepted() const { return m_accepted; }
    // Signals every assignment, also of the value it already has.
    void setAccepted(bool accepted);

    // The start value for a settings store and an environment.
    static bool initialValue(const UserDefaults& defaults, const QProcessEnvironment& environment);

    static QString skipVariable();

Q_SIGNALS:
    void acceptedChanged(bool accepted);

private:
    bool m_accepted;
};

} // namespace tessaly
