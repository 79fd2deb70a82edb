#include "google/EventReminders.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

const QString popup = u"popup"_s;

QJsonObject overrideBody(const QString& method, int minutes)
{
    return QJsonObject{{u"method"_s, method}, {u"minutes"_s, minutes}};
}

QJsonObject defaultBody()
{
    return QJsonObject{{u"useDefault"_s, true}, {u"overrides"_s, QJsonValue(QJsonValue::Null)}};
}

} // namespace

QJsonObject EventReminders::body() const
{
    if (useDefault)
        return defaultBody();
    QJsonArray list;
    for (const Override& o : overrides)
        list.append(overrideBody(o.method, o.minutes));
    return QJsonObject{{u"useDefault"_s, false}, {u"overrides"_s, list}};
}

std::optional<QList<int>> EventReminders::minutes() const
{
    if (useDefault)
        return std::nullopt;
    QList<int> out;
    for (const Override& o : overrides) {
        if (o.method == popup)
            out.append(o.minutes);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QJsonObject EventReminders::body(const std::optional<QList<int>>& minutes) const
{
    if (!minutes)
        return defaultBody();
    QJsonArray list;
    for (const Override& o : overrides) {
        if (o.method != popup)
            list.append(overrideBody(o.method, o.minutes));
    }
    QList<int> chosen = *minutes;
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int m : chosen)
        list.append(overrideBody(popup, m));
    return QJsonObject{{u"useDefault"_s, false}, {u"overrides"_s, list}};
}

QString EventReminders::label(int minutes)
{
    const int m = minutes;
    if (m == 0)
        return u"予定の時刻"_s;
    if (m % 10080 == 0)
        return QString::number(m / 10080) + u"週間前"_s;
    if (m % 1440 == 0)
        return QString::number(m / 1440) + u"日前"_s;
    if (m >= 60) {
        QString text = QString::number(m / 60) + u"時間"_s;
        if (m % 60 != 0)
            text += QString::number(m % 60) + u"分"_s;
        return text + u"前"_s;
    }
    return QString::number(m) + u"分前"_s;
}

} // namespace tessaly
