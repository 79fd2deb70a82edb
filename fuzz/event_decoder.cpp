// Feeds arbitrary bytes to the decoding of an events page and the conversion
// of every event: decoding either succeeds or throws JsonError, and nothing
// after it (times, links, notes, the draft body) may crash on what a server
// could send.
#include "core/Json.h"
#include "google/EventDraft.h"
#include "google/RawEvent.h"
#include "google/RawEventPage.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

void convert(const tessaly::RawEvent& raw)
{
    tessaly::CalendarInfo calendar;
    calendar.id = u"fuzz@example.com"_s;
    calendar.backgroundColor = u"#123456"_s;
    const std::optional<tessaly::CalendarEvent> event = raw.event(calendar);
    if (!event)
        return;
    (void)event->googleEventID();
    (void)event->reminders.minutes();
    for (const auto& o : event->reminders.overrides)
        (void)tessaly::EventReminders::label(o.minutes);
    tessaly::EventDraft draft(*event);
    (void)QJsonDocument(draft.body()).toJson(QJsonDocument::Compact);
    draft.isAllDay = !draft.isAllDay;
    draft.notes += u"x"_s;
    draft.reminderMinutes = QList<int>{10};
    (void)QJsonDocument(draft.body()).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const tessaly::RawEventPage page = tessaly::RawEventPage::parse(bytes);
        for (const tessaly::RawEvent& raw : page.items)
            convert(raw);
    } catch (const tessaly::JsonError&) {
    }
    // A single event object, as one element of "items".
    try {
        convert(tessaly::RawEvent::fromJson(tessaly::JsonObject::parse(bytes)));
    } catch (const tessaly::JsonError&) {
    }
    // The text paths on their own, with the bytes as a description or a time.
    const QString text = QString::fromUtf8(bytes);
    (void)tessaly::RawEvent::plainText(text);
    tessaly::RawEvent raw;
    raw.location = text;
    raw.description = text;
    (void)raw.meetingURL();
    (void)tessaly::RawEvent::date({text, std::nullopt});
    (void)tessaly::RawEvent::date({std::nullopt, text});
    return 0;
}
