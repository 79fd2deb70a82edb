#include "family/ConsentGate.h"

#include "family/MorvikConsent.h"
#include "platform/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace tessaly {

ConsentGate& ConsentGate::shared()
{
    static ConsentGate* const gate
        = new ConsentGate(UserDefaults::standard(), QProcessEnvironment::systemEnvironment());
    return *gate;
}

ConsentGate::ConsentGate(const UserDefaults& defaults, const QProcessEnvironment& environment, QObject* parent)
    : QObject(parent)
    , m_accepted(initialValue(defaults, environment))
{
}

void ConsentGate::setAccepted(bool accepted)
{
    m_accepted = accepted;
    Q_EMIT acceptedChanged(m_accepted);
}

bool ConsentGate::initialValue(const UserDefaults& defaults, const QProcessEnvironment& environment)
{
    // A valid record wins without looking at the environment; the variable
    // only skips the pages for this run.
    return MorvikConsent::accepted(defaults) || environment.contains(skipVariable());
}

QString ConsentGate::skipVariable()
{
    return u"TESSALY_SKIP_ONBOARDING"_s;
}

} // namespace tessaly
