/*
 * Puts the service and server of an answer into words for a Japanese message, leaving out
 * whichever of the two is unknown.
 */
#include "core/AnswerOrigin.h"

using namespace Qt::StringLiterals;

namespace tessaly {

QString AnswerOrigin::host() const
{
    if (url.host().isEmpty())
        return {};
    // port() is -1 when the address names none, so a default port is added only if it was written
    // out.
    return url.host() + (url.port() >= 0 ? u":"_s + QString::number(url.port()) : QString());
}

QString AnswerOrigin::before(const QString& particle, const QString& fallback) const
{
    const QString where = host();
    if (service.isEmpty() && where.isEmpty())
        return fallback + particle;
    if (service.isEmpty())
        return where + u' ' + particle;
    if (!where.isEmpty())
        return service + u"（"_s + where + u"）"_s + particle;
    // A Latin name ("GitHub") is set apart from the Japanese after it.
    const QChar last = service.back();
    // "Google カレンダー" ends in a Japanese character and takes the particle without a space.
    return service + (last.unicode() < 0x80 && last.isLetterOrNumber() ? u" "_s : QString()) + particle;
}

} // namespace tessaly
