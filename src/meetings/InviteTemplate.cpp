#include "meetings/InviteTemplate.h"

#include "google/CalendarEvent.h"
#include "google/RawEvent.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Spaces and tabs of any kind at both ends; line breaks stay.
QString trimBlanks(const QString& text)
{
    const auto blank = [](QChar c) {
        return c == u'\t' || c.category() == QChar::Separator_Space;
    };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString searchText(const CalendarEvent& event)
{
    return event.location.value_or(QString()) + u'\n' + event.notes.value_or(QString());
}

const QRegularExpression& idPattern()
{
    static const QRegularExpression pattern(u"ミーティング\\s?ID[：:]\\s*([0-9 ]+)"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& passcodePattern()
{
    static const QRegularExpression pattern(u"パスコード[：:]\\s*(\\S+)"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Group 1 of the first match of `pattern` in text[from, to), trimmed; empty
// without one.
QString firstCapture(const QRegularExpression& pattern, const QString& text, qsizetype from = 0,
                     qsizetype to = -1)
{
    if (!pattern.isValid())
        return {};
    const QString part = to < 0 ? text.mid(from) : text.mid(from, to - from);
    const QRegularExpressionMatch match = pattern.match(part);
    return match.hasMatch() ? trimBlanks(match.captured(1)) : QString();
}

QString digitsOf(const QString& id)
{
    QString out;
    for (const QChar c : id)
        if (c.isDigit())
            out += c;
    return out;
}

// The meeting number a Zoom link carries in its path ("/j/84512345678"),
// if any.
std::optional<QString> zoomNumber(const QUrl& url)
{
    if (!RawEvent::isZoomHost(url.host()))
        return std::nullopt;
    static const QRegularExpression number(u"/([0-9]{9,})(?:/|$)"_s);
    const QRegularExpressionMatch match = number.match(url.path());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

struct MeetingLines {
    QString id;
    QString passcode;
};

// The meeting ID and pass code of the meeting whose link the event shows.
// A meeting's lines follow its link (the meeting text written into the
// notes, Zoom's own invitation pasted there): each link in the place and
// notes begins a section that ends at the next link, and the first section
// of the event's link with an ID or a pass code gives both. For a Zoom link
// that carries its meeting number, a section whose ID is another number is
// another meeting's, and an ID line with that number found elsewhere (before
// the link) gives the ID and the pass code after it. Without a link the
// first ID and pass code anywhere are taken.
MeetingLines meetingLines(const CalendarEvent& event)
{
    const QString text = searchText(event);
    if (!event.meetingURL)
        return {firstCapture(idPattern(), text), firstCapture(passcodePattern(), text)};
    const QUrl& url = *event.meetingURL;
    const std::optional<QString> number = zoomNumber(url);
    static const QRegularExpression linkPattern(u"https?://[^\\s\"<>]+"_s,
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::UseUnicodePropertiesOption);
    QList<QRegularExpressionMatch> links;
    for (QRegularExpressionMatchIterator it = linkPattern.globalMatch(text); it.hasNext();)
        links.append(it.next());
    const auto nextLink = [&](qsizetype from) {
        for (const QRegularExpressionMatch& link : links)
            if (link.capturedStart() >= from)
                return link.capturedStart();
        return text.size();
    };

    for (const QRegularExpressionMatch& link : links) {
        const QUrl found(link.captured(0));
        const bool same = found == url || link.captured(0) == url.toString(QUrl::FullyEncoded)
            || link.captured(0) == url.toString() || (number && zoomNumber(found) == number);
        if (!same)
            continue;
        const qsizetype from = link.capturedEnd();
        const qsizetype to = nextLink(from);
        MeetingLines lines{firstCapture(idPattern(), text, from, to),
                           firstCapture(passcodePattern(), text, from, to)};
        if (number && !lines.id.isEmpty() && digitsOf(lines.id) != *number)
            continue;
        if (!lines.id.isEmpty() || !lines.passcode.isEmpty())
            return lines;
    }

    if (number) {
        for (QRegularExpressionMatchIterator it = idPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch id = it.next();
            if (digitsOf(id.captured(1)) != *number)
                continue;
            // Its pass code comes before the next link or the next ID.
            qsizetype to = nextLink(id.capturedEnd());
            const QRegularExpressionMatch nextId = idPattern().match(text, id.capturedEnd());
            if (nextId.hasMatch())
                to = std::min(to, nextId.capturedStart());
            return {trimBlanks(id.captured(1)), firstCapture(passcodePattern(), text, id.capturedEnd(), to)};
        }
    }
    return {};
}

// `line` with each placeholder replaced by its value, in one pass from the
// left: what a value brings in is not looked at again.
QString fill(const QString& line, const QStringList& names, const QStringList& values)
{
    QString out;
    qsizetype at = 0;
    while (at < line.size()) {
        bool replaced = false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (QStringView(line).mid(at).startsWith(names[i])) {
                out += values[i];
                at += names[i].size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += line.at(at++);
    }
    return out;
}

} // namespace

QString InviteTemplate::key()
{
    return u"inviteTemplate"_s;
}

QString InviteTemplate::defaultText()
{
    return u"お世話になっております。\n"
           u"「{題名}」のオンラインミーティングのご案内です。\n"
           u"\n"
           u"日時：{日時}\n"
           u"参加URL：{URL}\n"
           u"ミーティングID：{ミーティングID}\n"
           u"パスコード：{パスコード}\n"
           u"\n"
           u"当日はこちらからご参加ください。よろしくお願いいたします。"_s;
}

QStringList InviteTemplate::placeholders()
{
    return {u"{題名}"_s, u"{日時}"_s, u"{URL}"_s, u"{ミーティングID}"_s, u"{パスコード}"_s};
}

QString InviteTemplate::current(const UserDefaults& defaults)
{
    const auto stored = defaults.string(key());
    if (!stored || stored->trimmed().isEmpty())
        return defaultText();
    return *stored;
}

QString InviteTemplate::when(const CalendarEvent& event)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QDateTime start = event.start.toLocalTime();
    const QString day = japanese.toString(start.date(), u"yyyy年M月d日(ddd)"_s);
    if (event.isAllDay)
        return day;
    const QString end = japanese.toString(event.end.toLocalTime().time(), u"H:mm"_s);
    return day + u' ' + japanese.toString(start.time(), u"H:mm"_s) + u'〜' + end;
}

QString InviteTemplate::url(const CalendarEvent& event)
{
    return event.meetingURL ? event.meetingURL->toString(QUrl::FullyEncoded) : QString();
}

QString InviteTemplate::meetingID(const CalendarEvent& event)
{
    return meetingLines(event).id;
}

QString InviteTemplate::passcode(const CalendarEvent& event)
{
    return meetingLines(event).passcode;
}

QString InviteTemplate::render(const CalendarEvent& event, const QString& templateText)
{
    const QStringList names = placeholders();
    const MeetingLines lines = meetingLines(event);
    const QStringList values{event.title, when(event), url(event), lines.id, lines.passcode};
    QStringList kept;
    for (const QString& line : templateText.split(u'\n')) {
        bool drop = false;
        for (qsizetype i = 0; i < names.size() && !drop; ++i)
            drop = values[i].isEmpty() && line.contains(names[i]);
        if (!drop)
            kept.append(fill(line, names, values));
    }
    return kept.join(u'\n');
}

} // namespace tessaly
