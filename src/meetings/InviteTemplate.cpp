#include "meetings/InviteTemplate.h"

#include "google/CalendarEvent.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QRegularExpression>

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

// Group 1 of the first match of `pattern`, trimmed; empty without one.
QString firstCapture(const QRegularExpression& pattern, const QString& text)
{
    if (!pattern.isValid())
        return {};
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? trimBlanks(match.captured(1)) : QString();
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
    static const QRegularExpression pattern(u"ミーティング\\s?ID[：:]\\s*([0-9 ]+)"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return firstCapture(pattern, searchText(event));
}

QString InviteTemplate::passcode(const CalendarEvent& event)
{
    static const QRegularExpression pattern(u"パスコード[：:]\\s*(\\S+)"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return firstCapture(pattern, searchText(event));
}

QString InviteTemplate::render(const CalendarEvent& event, const QString& templateText)
{
    const QStringList names = placeholders();
    const QStringList values{event.title, when(event), url(event), meetingID(event), passcode(event)};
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
