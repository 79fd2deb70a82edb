#include "google/EventTexts.h"

#include "google/RawEvent.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

const QLocale& japanese()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

// Blanks and tabs, not line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString shortTime(const QDateTime& at)
{
    return japanese().toString(at.toLocalTime().time(), u"H:mm"_s);
}

QString timeText(const CalendarEvent& event)
{
    if (event.isAllDay)
        return u"終日"_s;
    return shortTime(event.start) + u'\u2013' + shortTime(event.end);
}

QString remainingText(int minutes)
{
    if (minutes <= 59)
        return u"あと%1分"_s.arg(std::max(minutes, 1));
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return u"あと%1時間"_s.arg(hours);
    return u"あと%1時間%2分"_s.arg(hours).arg(rest);
}

std::optional<QColor> colorFromHex(const std::optional<QString>& hex)
{
    if (!hex)
        return std::nullopt;
    qsizetype from = 0;
    qsizetype to = hex->size();
    while (from < to && isBlank(hex->at(from)))
        ++from;
    while (to > from && isBlank(hex->at(to - 1)))
        --to;
    QStringView digits = QStringView(*hex).mid(from, to - from);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    for (const QChar c : digits)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    const uint value = digits.toUInt(nullptr, 16);
    return QColor::fromRgb(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

std::optional<QString> place(const CalendarEvent& event)
{
    if (event.location) {
        const QString trimmed = event.location->trimmed();
        if (!trimmed.isEmpty() && !trimmed.toLower().startsWith("http"_L1))
            return trimmed;
    }
    if (!event.rooms.isEmpty())
        return event.rooms.join(u'・');
    return std::nullopt;
}

QString joinTitle(const CalendarEvent& event)
{
    if (!event.meetingURL)
        return u"会議に参加"_s;
    const QString host = event.meetingURL->host().toLower();
    if (host.isEmpty())
        return u"会議に参加"_s;
    // Zoom's domain or one of its sub-domains, as everywhere else.
    if (RawEvent::isZoomHost(host))
        return zoomJoinTitle;
    if (host.contains("meet.google.com"_L1))
        return u"Meet に参加"_s;
    return u"会議に参加"_s;
}

} // namespace tessaly
