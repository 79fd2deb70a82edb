/*
 * Stores, checks and removes the consent record, one object in the settings. The forms without
 * arguments supply the standard settings and system clock to the overloads that do the work;
 * nothing is cached between calls.
 */
#include "family/MorvikConsent.h"

#include "core/Clock.h"
#include "core/Json.h"
#include "platform/UserDefaults.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tessaly {

QString MorvikConsent::key()
{
    return u"MorvikConsent"_s;
}

bool MorvikConsent::accepted()
{
    return accepted(UserDefaults::standard());
}

bool MorvikConsent::accepted(const UserDefaults& defaults)
{
    const std::optional<QJsonObject> record = defaults.object(key());
    if (!record || !record->contains("version"_L1))
        return false;
    // A value that is no integer throws, and the catch turns that into missing consent.
    try {
        // A string "1", a boolean or a fraction is no version.
        return json::toInteger(record->value("version"_L1), u"version"_s) > 0;
    } catch (const JsonError&) {
        return false;
    }
}

void MorvikConsent::save()
{
    save(UserDefaults::standard(), Clock::system());
}

void MorvikConsent::save(UserDefaults& defaults, const Clock& clock)
{
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5.
    const double at = double(clock.now().toMSecsSinceEpoch()) / 1000.0;
    defaults.setValue(key(), QJsonObject{{u"version"_s, 1}, {u"at"_s, at}});
}

void MorvikConsent::withdraw()
{
    withdraw(UserDefaults::standard());
}

void MorvikConsent::withdraw(UserDefaults& defaults)
{
    defaults.remove(key());
}

} // namespace tessaly
