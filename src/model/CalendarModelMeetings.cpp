// Zoom meetings and meeting links put into events that already exist.

#include "model/CalendarModel.h"

#include "core/SleepWaiter.h"
#include "google/GoogleError.h"
#include "meetings/ZoomError.h"
#include "model/WriteRefused.h"

#include <QCoro/QCoroSignal>
#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Every match of `pattern` in `text` replaced by `replacement` exactly as
// it is. (QString::replace with a pattern reads "\1" and the like in the
// replacement, and a join URL or a pass code may hold such characters.)
QString replaceLiterally(const QString& text, const QRegularExpression& pattern, const QString& replacement)
{
    QString out;
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += replacement;
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// Whether a description is HTML (Google Calendar's editor writes it so).
bool isHtml(const QString& description)
{
    return description.contains(u'<');
}

// Text from outside as it goes into a description: escaped for HTML.
QString forDescription(const QString& text, bool html)
{
    return html ? text.toHtmlEscaped() : text;
}

// The form of `url` that `text` holds: as encoded, or as a reader would
// write it (in an HTML text, also with its "&" and the like escaped); none
// when the text holds neither.
std::optional<QString> linkIn(const std::optional<QUrl>& url, const QString& text, bool html = false)
{
    if (!url)
        return std::nullopt;
    for (const QString& plain : {url->toString(QUrl::FullyEncoded), url->toString()}) {
        for (const QString& form : {plain, html ? plain.toHtmlEscaped() : QString()}) {
            if (!form.isEmpty() && text.contains(form))
                return form;
        }
    }
    return std::nullopt;
}

const QString idLabel = u"ミーティング ID"_s;
const QString passcodeLabel = u"パスコード："_s;

// `d` without the meeting text written here for the meeting at `link`: where
// a line is exactly the link and the meeting ID line follows it, the
// heading line before it and the ID and pass code lines after it go; the
// link's own line stays (it takes the new URL). Every other line, the
// user's own, stays as it is. Lines end at "<br>" in an HTML description.
QString withoutMeetingLines(const QString& d, const QString& link, bool html)
{
    static const QRegularExpression idLine(u"^ミーティング ID：[0-9 ]+$"_s);
    static const QRegularExpression passcodeLine(u"^パスコード：[^\\s<]+$"_s,
                                                 QRegularExpression::UseUnicodePropertiesOption);
    const QString lineBreak = html ? u"<br>"_s : u"\n"_s;
    QStringList lines = d.split(lineBreak);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) != link || !idLine.match(lines.at(i + 1)).hasMatch())
            continue;
        const bool passcode = i + 2 < lines.size() && passcodeLine.match(lines.at(i + 2)).hasMatch();
        lines.remove(i + 1, passcode ? 2 : 1);
        if (i > 0 && lines.at(i - 1) == ZoomMeeting::heading())
            lines.removeAt(--i);
    }
    return lines.join(lineBreak);
}

// The link a place is made of, when it is one and nothing else (an own
// meeting URL put in earlier).
std::optional<QUrl> wholeLink(const QString& place)
{
    const QString text = place.trimmed();
    if (text.isEmpty() || text.contains(QRegularExpression(u"\\s"_s)))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QString CalendarModel::withMeetingText(const QString& d, const ZoomMeeting& meeting)
{
    const QString text = meeting.text();
    if (d.isEmpty())
        return text;
    if (isHtml(d)) {
        // An HTML description: the meeting's text (a link and a pass code
        // from Zoom) escaped, line breaks as the HTML has them.
        QString html = forDescription(text, true);
        html.replace(u"\n"_s, u"<br>"_s);
        return d + u"<br><br>"_s + html;
    }
    return d + u"\n\n"_s + text;
}

// Edits on their way ---------------------------------------------------------------

bool CalendarModel::editsOnTheWay(const QString& id) const
{
    const auto same = [&](const auto& change) { return change.id() == id; };
    return m_editsOnTheWay.contains(id) || std::any_of(m_editQuestions.cbegin(), m_editQuestions.cend(), same)
        || std::any_of(m_questions.cbegin(), m_questions.cend(), same)
        || std::any_of(m_movesSent.cbegin(), m_movesSent.cend(), same) || (m_waitingMove && same(*m_waitingMove));
}

void CalendarModel::wakeEditWaits()
{
    // Queued: an edit ends inside its own coroutine, which a waiting
    // operation must not run on top of.
    for (const std::shared_ptr<EditWait>& wait : std::as_const(m_editWaits)) {
        if (QObject* waiter = wait->waiter)
            QMetaObject::invokeMethod(
                waiter, [waiter] { static_cast<SleepWaiter*>(waiter)->finish(); }, Qt::QueuedConnection);
    }
}

void CalendarModel::noteEditFailed(const QString& id, const std::exception_ptr& failure)
{
    for (const std::shared_ptr<EditWait>& wait : std::as_const(m_editWaits)) {
        if (wait->id == id && !wait->failure)
            wait->failure = failure;
    }
}

QCoro::Task<CalendarEvent> CalendarModel::afterEdits(CalendarEvent event)
{
    if (!editsOnTheWay(event.id))
        co_return current(event);
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    const auto wait = std::make_shared<EditWait>();
    wait->id = event.id;
    m_editWaits.append(wait);
    while (self && !session.isCancelled() && editsOnTheWay(event.id)) {
        // Woken when an edit of any event ends, the question about the
        // guests changes, or the session ends.
        const std::unique_ptr<SleepWaiter, void (*)(SleepWaiter*)> waiter(new SleepWaiter,
                                                                         [](SleepWaiter* w) { w->deleteLater(); });
        SleepWaiter* w = waiter.get();
        wait->waiter = w;
        const QPointer<SleepWaiter> guarded(w);
        const int onCancel = session.onCancel([guarded] {
            if (guarded)
                QMetaObject::invokeMethod(
                    guarded, [guarded] { guarded->finish(); }, Qt::QueuedConnection);
        });
        co_await qCoro(w, &SleepWaiter::finished);
        session.forget(onCancel);
    }
    if (self)
        m_editWaits.removeAll(wait);
    if (!self || !isCurrent(session))
        throw Cancelled();
    if (wait->failure)
        std::rethrow_exception(wait->failure);
    if (isGone(event.id))
        throw GoogleError::eventGone();
    co_return current(event);
}

// Meetings -----------------------------------------------------------------------------

QCoro::Task<> CalendarModel::addZoom(CalendarEvent event)
{
    if (!m_zoom)
        throw ZoomError::notConfigured();
    if (!m_auth)
        throw GoogleError::notSignedIn();
    // No meeting is made for an event that is gone.
    if (isGone(event.id))
        throw GoogleError::eventGone();
    QPointer<CalendarModel> self(this);
    const MeetingScope onItsWay(this, event.id);
    // A move in its pause goes first: the meeting is for its new time.
    if (m_waitingMove && m_waitingMove->id() == event.id)
        flushWaitingMove();
    // The meeting is made for the event as the edits just sent leave it
    // (its title, its times)...
    event = co_await afterEdits(std::move(event));
    const QPointer<MeetingService> zoom = m_zoom;
    if (!zoom)
        throw ZoomError::notConfigured();
    const ZoomMeeting meeting = co_await zoom->createMeeting(event.title, event.start, event.end);
    if (!self)
        throw Cancelled();
    event = co_await afterEdits(std::move(event));

    // ...and written into it, when its turn comes, as Google has it then.
    WriteTurn turn = co_await takeTurn(event.id);
    if (isGone(event.id))
        throw GoogleError::eventGone();
    const CalendarEvent now = newest(event);
    QJsonObject body;
    if (now.location.value_or(QString()).isEmpty())
        body.insert(u"location"_s, meeting.join_url);
    body.insert(u"description"_s, withMeetingText(now.rawNotes.value_or(QString()), meeting));
    co_await writeMeeting(now, body, std::move(turn));
}

QCoro::Task<> CalendarModel::writeMeeting(CalendarEvent now, QJsonObject body, WriteTurn turn)
{
    QPointer<CalendarModel> self(this);
    const GoogleCalendarAPI api = this->api();
    std::exception_ptr failure;
    QByteArray reply;
    try {
        const WriteScope write(this);
        reply = co_await api.patchReply(now.calendarID, now.googleEventID(), body, hasGuests(now));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw Cancelled();
    if (failure) {
        ++m_failedWrites;
        if (isEventGone(failure))
            forgetGone(now.id);
        std::rethrow_exception(failure);
    }
    noteWritten(now.id);
    adoptAnswer(now, reply);
    turn.release();
    co_await reload(false, true);
    if (!self)
        throw Cancelled();
    reselect(now.id);
}

QCoro::Task<> CalendarModel::reissueZoom(CalendarEvent event)
{
    if (!m_zoom)
        throw ZoomError::notConfigured();
    if (!m_auth)
        throw GoogleError::notSignedIn();
    if (isGone(event.id))
        throw GoogleError::eventGone();
    QPointer<CalendarModel> self(this);
    const CancelFlag session = m_session;
    const MeetingScope onItsWay(this, event.id);
    if (m_waitingMove && m_waitingMove->id() == event.id)
        flushWaitingMove();
    event = co_await afterEdits(std::move(event));
    const QPointer<MeetingService> zoom = m_zoom;
    if (!zoom)
        throw ZoomError::notConfigured();
    ZoomMeeting meeting = co_await zoom->createMeeting(event.title, event.start, event.end);
    // The event belongs to the session that asked: after a disconnect it is
    // not written with the next session's token.
    if (!self || !isCurrent(session))
        throw Cancelled();
    const QString url = meeting.join_url;
    co_await replaceMeetingURL(std::move(event), url, std::move(meeting));
}

QCoro::Task<> CalendarModel::replaceMeetingURL(CalendarEvent event, QString url, std::optional<ZoomMeeting> meeting)
{
    if (!m_auth)
        throw GoogleError::notSignedIn();
    if (isGone(event.id))
        throw GoogleError::eventGone();
    const MeetingScope onItsWay(this, event.id);
    // The new link goes into the place and notes as the edits just sent
    // leave them, when its turn comes.
    event = co_await afterEdits(std::move(event));
    WriteTurn turn = co_await takeTurn(event.id);
    if (isGone(event.id))
        throw GoogleError::eventGone();
    const CalendarEvent now = newest(event);
    QJsonObject body;

    // The meeting link in place; without one, a place that is a link
    // itself (an own URL put in before) is the one replaced.
    std::optional<QUrl> oldLink = now.meetingURL;
    const QString l = now.location.value_or(QString());
    if (!oldLink)
        oldLink = wholeLink(l);
    if (const auto old = linkIn(oldLink, l))
        body.insert(u"location"_s, QString(l).replace(*old, url));
    else if (l.isEmpty())
        body.insert(u"location"_s, url);

    const QString d = now.rawNotes.value_or(QString());
    const bool html = isHtml(d);
    if (const auto old = linkIn(oldLink, d, html)) {
        // Without a new meeting, the old one's text written here goes with it.
        QString d2 = meeting ? d : withoutMeetingLines(d, *old, html);
        d2.replace(*old, forDescription(url, html));
        if (meeting) {
            static const QRegularExpression idLine(u"ミーティング ID：[0-9 ]+"_s);
            // A pass code ends at white space or, in an HTML description,
            // at the next tag: what follows it on the line is the user's.
            static const QRegularExpression passcodeLine(u"パスコード：[^\\s<]+"_s,
                                                         QRegularExpression::UseUnicodePropertiesOption);
            QString newIdLine;
            for (const QString& line : meeting->text().split(u'\n')) {
                if (line.startsWith(idLabel)) {
                    newIdLine = line;
                    break;
                }
            }
            d2 = replaceLiterally(d2, idLine, newIdLine);
            d2 = replaceLiterally(d2, passcodeLine,
                                  meeting->password ? forDescription(passcodeLabel + *meeting->password, html)
                                                    : QString());
        }
        body.insert(u"description"_s, d2);
    } else if (meeting) {
        body.insert(u"description"_s, withMeetingText(d, *meeting));
    }
    // No link to replace anywhere, and the place holds something of the
    // user's own: it is not written over, and the URL would go nowhere.
    if (body.isEmpty() && !l.isEmpty() && !l.contains(url))
        throw WriteRefused(u"場所にほかの内容が入っているため、URL を入れませんでした。"
                           "場所を空にするか、そこに URL だけを入れてから、もう一度入れてください。"_s);

    // Nothing to change (the URL is in place already): nothing is sent.
    if (body.value(u"location"_s) == QJsonValue(l))
        body.remove(u"location"_s);
    if (body.value(u"description"_s) == QJsonValue(d))
        body.remove(u"description"_s);
    if (body.isEmpty())
        co_return;
    co_await writeMeeting(now, body, std::move(turn));
}

} // namespace tessaly
