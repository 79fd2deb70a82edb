#pragma once

#include "core/Cancel.h"
#include "core/Clock.h"
#include "core/DateInterval.h"
#include "core/Problem.h"
#include "core/SharedTask.h"
#include "google/CalendarEvent.h"
#include "google/CalendarInfo.h"
#include "google/EventDraft.h"
#include "google/GoogleCalendarAPI.h"
#include "meetings/MeetingService.h"
#include "model/PendingEdit.h"
#include "model/PendingMove.h"
#include "model/Selected.h"
#include "model/UndoStep.h"
#include "model/WindowFrame.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace tessaly {

class GoogleAuth;

// The observable state of the calendar side: the shown week and its events,
// today's and the coming days' events, the user's calendars and which of them
// are shown, selection, problems, change notices, the undo stack, search, and
// the Google connection. One instance lives for the whole run; views read its
// getters, listen to the change signals and call its operations.
//
// Every published field has a getter and a change signal without arguments,
// emitted on every assignment (also of an equal value). Everything runs on the
// GUI thread; network work runs in coroutines that resume there. Failures of
// loads never escape: they end in problem().
//
// The work of one Google session (from one connect to the next disconnect)
// shares a cancel flag: a disconnect or a newer connect aborts what is in
// flight, and a load that ends after that publishes and caches nothing.
// What waits on the session goes with it: a move in its pause, the open
// questions about guests, the undo steps and a running search.
//
// Loads and writes may overlap. Writes are counted as they end; a fetch
// during which a write ended is made again, since Google may have answered
// it from before the write. Moves not yet done at Google (in their pause,
// asked about, or on their way) lay their times over whatever a load
// publishes; the rest of the event is what the load read.
//
// Each event has one line of writes: every write of it (an inline edit, a
// time change, a move after its pause, a meeting added, replaced or issued
// anew, an own URL, an undo, a saved draft, a deletion, the answer to a
// question about the guests) waits its turn, and builds its request when
// its turn comes from the newest version of the event: Google's answer to
// the write before it, or the last load. Writes of one event never
// overlap; each answer is shown at once (the lists and the selection take
// it), so that what the user sees is what Google has.
//
// The operations are split by responsibility over several files:
// CalendarModel.cpp (state, settings, notices, undo, activation and day
// change), CalendarModelLoading.cpp (weeks, the week cache, today's and the
// upcoming lists, the benchmark), CalendarModelNavigation.cpp (navigation,
// day queries, search) and CalendarModelConnection.cpp (visibility, mini
// mode, connect, disconnect).
class CalendarModel : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        NotConfigured, // no Google client configuration: nothing can load
        SignedOut,     // configured, no refresh token stored
        SigningIn,     // a browser sign-in is under way
        Ready,         // a refresh token is stored; loads run
    };
    Q_ENUM(Phase)

    static constexpr int MaxUndoSteps = 30;
    static constexpr std::chrono::seconds NoticeDuration{8};
    // A cached week younger than this is shown without asking Google; an
    // activation reloads only when the last load is older.
    static constexpr std::chrono::seconds WeekFreshness{60};
    // Today's list (when today is outside the shown week) and the upcoming
    // list are fetched again only after this long, unless forced.
    static constexpr std::chrono::seconds ListFreshness{300};
    static constexpr int UpcomingDays = 8;
    static constexpr std::chrono::milliseconds SearchPause{350};
    // The calendars whose events are asked for at a time by one load or
    // search: twice the requests the network sends to one server at once,
    // so that the next ones are ready when a place frees.
    static constexpr int CalendarsAtOnce = 12;
    static constexpr int MiniWidth = 320;
    static constexpr int MiniHeight = 600;
    static constexpr int FullWidth = 1180;
    static constexpr int FullHeight = 760;

    // User-defaults keys.
    static constexpr auto WeekStartKey = "weekStart";
    static constexpr auto VisibilityKey = "calendarVisibility";

    // Reads the settings and the sign-in state, and (when ready) starts the
    // first load on the next turn of the event loop. `clock` must outlive
    // the model; tests pass a manual one.
    explicit CalendarModel(Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~CalendarModel() override;

    // Published state ------------------------------------------------------

    Phase phase() const { return m_phase; }
    // A moment inside the shown week (local time).
    QDateTime anchor() const { return m_anchor; }
    // The shown week's events in the model's event order (eventLess()).
    const QList<CalendarEvent>& weekEvents() const { return m_weekEvents; }
    // The events overlapping today.
    const QList<CalendarEvent>& todayEvents() const { return m_todayEvents; }
    // The events from now to eight days ahead.
    const QList<CalendarEvent>& upcomingEvents() const { return m_upcomingEvents; }
    // The user's calendar list as last fetched.
    const QList<CalendarInfo>& calendars() const { return m_calendars; }
    // A full week load is running.
    bool loading() const { return m_loading; }
    // The signed-in account as shown: the id of the primary calendar.
    const std::optional<QString>& account() const { return m_account; }
    const std::optional<Problem>& problem() const { return m_problem; }
    const std::optional<Selected>& selected() const { return m_selected; }
    // Newest last, at most MaxUndoSteps.
    const QList<UndoStep>& undoStack() const { return m_undoStack; }
    const std::optional<QString>& changeNotice() const { return m_changeNotice; }
    const std::optional<PendingMove>& askNotify() const { return m_askNotify; }
    const std::optional<EventDraft>& draft() const { return m_draft; }
    const std::optional<CalendarEvent>& confirmDelete() const { return m_confirmDelete; }
    const std::optional<PendingEdit>& pendingEdit() const { return m_pendingEdit; }
    bool showSidebar() const { return m_showSidebar; }
    bool mini() const { return m_mini; }
    // First day of the week: 1 = Sunday, 2 = Monday ... 7 = Saturday.
    int weekStart() const { return m_weekStart; }
    // The user's own show/hide choices by calendar id.
    const QMap<QString, bool>& visibility() const { return m_visibility; }
    // None: no search is active; an empty list: the search found nothing.
    const std::optional<QList<CalendarEvent>>& searchResults() const { return m_searchResults; }
    // A search is waiting for its pause or its requests.
    bool searching() const { return m_searching; }
    // Whether the event (by id) is known to be gone from Google: a load of
    // the week it lies in no longer held it, or Google answered a write of
    // it so (deleted, or moved away, elsewhere). Changes of a gone event
    // send nothing, and deleting it only lets it go. It is no longer gone
    // once a load holds it again.
    bool isGone(const QString& id) const { return m_gone.contains(id); }
    // The event as the lists hold it now (the last load, or the answer to
    // the last write of it), else as the last write's answer or the
    // selection has it; else as given. Moves not yet at Google show in its
    // times.
    CalendarEvent current(const CalendarEvent& event) const;

    // Set by views.
    void setSelected(std::optional<Selected> selected);
    void setShowSidebar(bool show);
    // Stores the setting and reloads, also when the value is unchanged. A
    // value outside 1...7 is taken as 1.
    void setWeekStart(int weekStart);
    // The banner's close button clears the problem.
    void setProblem(std::optional<Problem> problem);
    // The notice's close button clears the notice (announce() sets it).
    void setChangeNotice(std::optional<QString> notice);

    // Collaborators --------------------------------------------------------

    // The model's source of time; views that show "now" or wait (debounces) read it too.
    Clock& clock() const { return m_clock; }

    // The meetings model, handed over by the root view; not owned.
    MeetingService* zoom() const { return m_zoom; }
    void setZoom(MeetingService* zoom) { m_zoom = zoom; }
    // The main window for the mini mode, handed over by the windowing side;
    // not owned.
    WindowFrame* window() const { return m_window; }
    void setWindow(WindowFrame* window) { m_window = window; }
    // The Google sign-in; null when the application is not configured.
    GoogleAuth* auth() const { return m_auth; }

    // State operations -----------------------------------------------------

    // The user's choice for the calendar, else shown when Google marks it
    // selected or it is the primary calendar.
    bool isVisible(const CalendarInfo& calendar) const;
    // Pushes a step, dropping the oldest beyond MaxUndoSteps.
    void appendUndo(UndoStep step);
    // Shows `text` as the change notice for NoticeDuration; a newer notice
    // always gets its full time.
    void announce(const QString& text);

    // The model's event order: all-day events first, then by start, then by
    // title in ordinal order (compareOrdinal(): Unicode scalar values,
    // canonically equivalent titles equal). Sorting with it is stable.
    static bool eventLess(const CalendarEvent& a, const CalendarEvent& b);
    static void sortEvents(QList<CalendarEvent>& events);

    // Weeks and loading ----------------------------------------------------

    // The shown week: local midnight of its first day (by weekStart) to local
    // midnight seven days later. Across a daylight-saving change the week is
    // an hour shorter or longer.
    DateInterval weekRange() const;
    // The first moments of the seven days of the shown week.
    QList<QDateTime> weekDays() const;
    bool inWeek(const QDateTime& date) const;
    // Loads the shown week: from the week cache when it is younger than
    // WeekFreshness, else from Google (the calendar list first when there is
    // none or `refreshCalendars`), then today's and the upcoming lists and the
    // weeks around. `refreshCalendars` and `force` empty the week cache;
    // `force` also refetches today's and the upcoming lists. Never throws;
    // does nothing unless ready.
    QCoro::Task<> reload(bool refreshCalendars, bool force);

    // Navigation, day queries and search ------------------------------------

    // Moves the anchor by whole weeks (same clock time) and reloads.
    void move(int weeks);
    // Shows the week of today (anchor at today's midnight) and reloads.
    void goToday();
    // Shows the week of `date` (anchor at that day's midnight) and reloads.
    void go(const QDateTime& date);
    // The shown week's events overlapping the local day that begins at `day`.
    QList<CalendarEvent> events(const QDateTime& day) const;
    // The calendars the user may write to ("owner" or "writer"), the primary
    // one first, then by shown name in plain string order.
    QList<CalendarInfo> writableCalendars() const;
    // Searches the visible calendars a year back and ahead, after a pause of
    // SearchPause in which a newer call replaces this one. A blank text ends
    // the search (searchResults() none).
    void search(const QString& text);

    // Visibility, mini mode, connection --------------------------------------

    // Stores the user's choice for the calendar and reloads the week.
    void setVisible(const CalendarInfo& calendar, bool visible);
    // Switches the main window between its full frame and the mini frame
    // (MiniWidth x MiniHeight), keeping its top-right corner.
    void toggleMini();
    // Signs in to Google through the browser, then loads with the calendar
    // list; a selected event of an earlier session is let go. Nothing
    // without a Google configuration. (Hides QObject::connect
    // inside this class: signal connections here use QObject::connect.)
    void connect();
    // Signs out, forgets the account's calendars, events and what waits on
    // the session, and leaves mini mode. Work of the ended session publishes
    // nothing. (Hides QObject::disconnect; for signals use QObject's own.)
    void disconnect();

    // Writes ------------------------------------------------------------------
    //
    // Every write goes: the request (in the event's line of writes, built
    // from the newest version); on success Google's answer shown, an undo
    // step whose label is also the change notice, the notice, a forced
    // reload, and the edited event selected again when it is still the one
    // selected. Meeting changes skip the undo step and the
    // notice; a deletion and a move correct the lists locally and empty the
    // week cache instead of reloading. Events with guests (an attendee that
    // is not the user) are written with `notify` (Google mails the guests);
    // inline edits, moves and deletions of such events ask first through
    // pendingEdit(), askNotify() and confirmDelete().
    //
    // save(), addZoom(), reissueZoom() and replaceMeetingURL() throw to the
    // calling view (GoogleError, ZoomError, NetworkError; Cancelled when the
    // session ended or the model went: show nothing then). The other writes
    // never throw: their failures end in problem().
    //
    // The operations take their events, moves and edits by value: a view
    // may hand back the model's own state (askNotify(), pendingEdit(), an
    // element of weekEvents()), which the operation itself replaces before
    // it is done with the value.
    //
    // Files: CalendarModelWrites.cpp (drafts, saving, inline edits,
    // deletion), CalendarModelMeetings.cpp, CalendarModelMoves.cpp,
    // CalendarModelUndo.cpp and CalendarModelGone.cpp (events gone from
    // Google).

    // How long a move waits for further moves of the same event.
    static constexpr std::chrono::milliseconds MoveDebounce{700};

    // Opens (or, with none, closes) the editor on a draft.
    void setDraft(std::optional<EventDraft> draft);
    // The open editor's working copy as edited so far, written back as the
    // user types so that the week's preview follows it: replaces the draft
    // of the same editing pass (nothing else) and announces draftEdited(),
    // not draftChanged(), since the same editor stays. Nothing is sent.
    void editDraft(const EventDraft& draft);
    void setConfirmDelete(std::optional<CalendarEvent> event);

    // Whether the event has guests: an attendee that is not the user.
    static bool hasGuests(const CalendarEvent& event);
    // Whether the user may write to the event's calendar ("owner" or
    // "writer"); false when the calendar is not in the list.
    bool canWrite(const CalendarEvent& event) const;

    // Opens the editor on a new event in the first writable calendar: from
    // `start` (else the next full hour) to `end` (else an hour later). Does
    // nothing when no calendar is writable.
    void newEvent(std::optional<QDateTime> start = std::nullopt, std::optional<QDateTime> end = std::nullopt);
    // Inserts a new draft (with a Zoom meeting made first when it asks for
    // one) or patches the edited event (its meeting added afterwards through
    // addZoom()). Closes the editor only when the draft shown is still the
    // one saved. Throws (ZoomError::notConfigured, before anything is
    // written, for a meeting wished without a meetings service); a failed
    // save leaves the draft open.
    QCoro::Task<> save(EventDraft draft);
    // The patch body that puts the event's values back for exactly `keys`
    // ("summary", "location", "description", "start", "end", "reminders";
    // other keys are left out): the undo body of every edit and move.
    static QJsonObject snapshot(const CalendarEvent& event, const QStringList& keys);

    // An inline change of title, place or times (`important`), or of
    // reminders or notes. An empty body does nothing; an important change of
    // an event with guests waits in pendingEdit() for the answer; anything
    // else is sent at once without notifying.
    //
    // One question per event: a further important change of an event whose
    // question is open joins it (its fields added to the waiting body, the
    // newer value of a field winning), and so does a move of the event
    // after its pause (and the question about a move is joined by an
    // important change), so that one answer sends them all in one request,
    // or declines them all. Questions about other events wait their turn,
    // oldest first; pendingEdit() is the first.
    //
    // `base`: for the texts of `body` ("summary", "location",
    // "description"), the text the field showed before the user changed it.
    // The change then goes on top of what Google has when its turn comes
    // (TextMerge; where both changed the same part, the user's text holds),
    // and a text already as wanted is not sent again. A place taken from the
    // notes ("location" beside "description", with no base of its own) goes
    // only onto an event that has no meeting link nor place by then. Without
    // a base a text is sent as it stands.
    QCoro::Task<> applyEdit(CalendarEvent event, QJsonObject body, bool important, QJsonObject base = {});
    // Sends the change, when its turn comes, with an undo step and a notice.
    // When it is the edit of an open question (the answer), the question
    // goes and the next one is asked; other questions stay open. Nothing is
    // sent when nothing is left to change. Failures end in problem(), and
    // editFailed() hands the change back, so that what was typed is not lost.
    QCoro::Task<> sendEdit(CalendarEvent event, QJsonObject body, bool notify, QJsonObject base = {});
    // The user declined an edit waiting in pendingEdit(): nothing is sent,
    // the question about the event goes (the next one is asked), and
    // editCancelled() tells the views holding the edit to show the event as
    // it is. Takes its own copy: the caller may hand in pendingEdit()
    // itself, which this replaces.
    void cancelEdit(PendingEdit edit);
    // Deletes the event (clearing confirmDelete()) with an undo step and a
    // notice, and takes it out of the lists and the selection. Failures end
    // in problem().
    QCoro::Task<> deleteEvent(CalendarEvent event, bool notify);

    // Held as long as a change of the event is on its way: an inline edit
    // from its request to the re-selection after the reload, or a change an
    // editor holds back for a pause before it sends it (the time). The
    // meeting operations of the event wait for it (afterEdits()).
    class EditScope {
    public:
        EditScope(CalendarModel* model, QString id)
            : m_model(model)
            , m_id(std::move(id))
        {
            ++model->m_editsOnTheWay[m_id];
        }
        ~EditScope()
        {
            if (!m_model)
                return;
            if (--m_model->m_editsOnTheWay[m_id] <= 0)
                m_model->m_editsOnTheWay.remove(m_id);
            m_model->wakeEditWaits();
        }
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;

    private:
        QPointer<CalendarModel> m_model;
        QString m_id;
    };

    // Held while a meeting operation of the event is on its way
    // (meetingOnTheWay()).
    class MeetingScope {
    public:
        MeetingScope(CalendarModel* model, QString id)
            : m_model(model)
            , m_id(std::move(id))
        {
            ++model->m_meetingsOnTheWay[m_id];
            Q_EMIT model->writesChanged();
        }
        ~MeetingScope()
        {
            if (!m_model)
                return;
            if (--m_model->m_meetingsOnTheWay[m_id] <= 0)
                m_model->m_meetingsOnTheWay.remove(m_id);
            Q_EMIT m_model->writesChanged();
        }
        MeetingScope(const MeetingScope&) = delete;
        MeetingScope& operator=(const MeetingScope&) = delete;

    private:
        QPointer<CalendarModel> m_model;
        QString m_id;
    };

    // The meeting operations below go on from what the user changed: each
    // first waits for the event's inline edits on their way (sent by
    // sendEdit(), waiting in pendingEdit() for the answer about the guests,
    // or held back by an editor in an EditScope), and then makes its
    // meeting and builds its change from the event as those edits left it,
    // so that a note typed or a time changed just before is not written
    // over or left behind. When such an edit fails, the operation throws its
    // failure and makes and sends nothing more (a meeting made already
    // stays made); what was typed stays in the editor (editFailed()).
    //
    // Makes a Zoom meeting for the event and writes its link (into an empty
    // place) and its text (after the notes; escaped in an HTML description)
    // into the event. Without a meetings model it throws
    // ZoomError::notConfigured, without a Google sign-in
    // GoogleError::notSignedIn, before anything is asked or sent. Throws.
    QCoro::Task<> addZoom(CalendarEvent event);
    // Makes a new Zoom meeting and puts it in place of the event's meeting.
    // Throws, as addZoom() does.
    QCoro::Task<> reissueZoom(CalendarEvent event);
    // Puts `url` in place of the event's meeting link in its place and notes;
    // with a meeting, also its ID and pass-code lines. Without one, the old
    // meeting's text written here (heading, ID and pass-code lines around
    // the link's line) leaves the notes; the user's own lines stay. Throws
    // (GoogleError::notSignedIn without a sign-in).
    QCoro::Task<> replaceMeetingURL(CalendarEvent event, QString url, std::optional<ZoomMeeting> meeting);

    // Moves the event to start at `start` (an all-day event by whole days),
    // keeping its length. Shown at once; sent MoveDebounce later, when no
    // further move of the same event came meanwhile. A waiting move of
    // another event is sent (or asked about) at once instead of being
    // dropped. With guests, askNotify() asks first; questions about several
    // events are asked one after the other, oldest first.
    void move(CalendarEvent event, QDateTime start);
    // Sends a move asked about (the answer to askNotify()). On failure the
    // event goes back and problem() tells why. A move that is not an open
    // question (answered already, or dropped with its session) sends nothing.
    QCoro::Task<> send(PendingMove move, bool notify);
    // The user declined to answer: the event goes back, nothing is sent.
    // Nothing happens for a move that is not an open question. Takes its own
    // copy: the caller may hand in askNotify() itself, which this replaces.
    void cancelMove(PendingMove move);
    // Alt+arrow keys: moves the selected event by minutes (timed events
    // only) or days; the shown week follows the event.
    void moveSelected(int minutes, int days);

    // Takes back the newest change, tells the user and reloads. An edit or a
    // move is put back on top of the event as it is when its turn comes: a
    // field changed again since (a meeting written into the notes) keeps that
    // change where it can; where it cannot, nothing is sent and problem()
    // says why. The step is used up even when it fails (problem() then).
    QCoro::Task<> undo();

    // The Delete key: deletes the selected event at once, or asks through
    // confirmDelete() when it has guests. Ignores read-only calendars.
    void deleteSelected();

    // Gone events ---------------------------------------------------------------
    //
    // When the selected event (or the one the editor changes) is gone, the
    // selection is let go, so that the panel shows the day's overview,
    // unless the editor holds a draft of it or a view holds an edit of the
    // user's own of it: such a view calls holdGone() with the id while it
    // handles eventGone(), keeps what was typed and sends nothing.
    void holdGone(const QString& id);

    // Whether a meeting operation of the event (addZoom(), reissueZoom(),
    // replaceMeetingURL()) is on its way: its meeting being made, or waiting
    // to be written. A meeting block opened meanwhile offers no second one.
    bool meetingOnTheWay(const QString& id) const { return m_meetingsOnTheWay.contains(id); }

    // Quitting --------------------------------------------------------------------
    //
    // Whether anything of the user's has not reached Google yet: a write of
    // some event running or waiting for its turn, a meeting operation, a
    // move in its pause, or a question about the guests.
    bool writesPending() const;
    // The editors send what they hold (commitsRequested()) and the moves in
    // their pause go now (asked about first when the event has guests).
    void sendEverythingNow();
    // Writes that failed since the model was made: a rise tells that one
    // did not reach Google.
    quint64 failedWrites() const { return m_failedWrites; }

Q_SIGNALS:
    void phaseChanged();
    void anchorChanged();
    void weekEventsChanged();
    void todayEventsChanged();
    void upcomingEventsChanged();
    void calendarsChanged();
    void loadingChanged();
    void accountChanged();
    void problemChanged();
    void selectedChanged();
    // An inline edit of this event was declined (cancelEdit()): `body`
    // holds the fields the question covered.
    void editCancelled(const CalendarEvent& event, const QJsonObject& body);
    void undoStackChanged();
    void changeNoticeChanged();
    void askNotifyChanged();
    void draftChanged();
    void draftEdited();
    // The editor's draft was saved and the week loaded again: the event as
    // it now stands in the week (its id), when Google gave one.
    void saved(const QString& id);
    void confirmDeleteChanged();
    void pendingEditChanged();
    void showSidebarChanged();
    void miniChanged();
    void weekStartChanged();
    void visibilityChanged();
    void searchResultsChanged();
    void searchingChanged();
    // The local day changed (midnight passed, or the clock or zone was
    // changed): whatever is grouped by today is grouped again.
    void todayChanged();
    // An edit sent by sendEdit() that did not reach Google (problem() says
    // why): the event as it was sent against and the body that failed.
    void editFailed(const CalendarEvent& event, const QJsonObject& body);
    // The event the user had open is gone (isGone() is true now); see
    // holdGone().
    void eventGone(const QString& id);
    // isGone() changed for some event.
    void goneChanged();
    // writesPending() may have changed.
    void writesChanged();
    // Editors are to send what the user typed now (sendEverythingNow()).
    void commitsRequested();

private:
    struct CachedWeek {
        QList<CalendarEvent> events;
        QDateTime loadedAt;
    };
    // Puts a loaded week in the cache, which keeps only the weeks near the
    // shown one (its neighbours are fetched ahead): a cache of every week
    // stepped through grew all day.
    void cacheWeek(const QDateTime& start, QList<CalendarEvent> events);

    // Setters of the published fields: store and signal. The three event
    // lists also bring a selected event up to date (followSelection()).
    void setPhase(Phase phase);
    void setAnchor(const QDateTime& anchor);
    void setWeekEvents(QList<CalendarEvent> events);
    void setTodayEvents(QList<CalendarEvent> events);
    void setUpcomingEvents(QList<CalendarEvent> events);
    void setCalendars(QList<CalendarInfo> calendars);
    void setLoading(bool loading);
    void setAccount(std::optional<QString> account);
    void setUndoStack(QList<UndoStep> steps);
    void setMini(bool mini);
    void setVisibility(QMap<QString, bool> visibility);
    void setSearchResults(std::optional<QList<CalendarEvent>> results);
    void setSearching(bool searching);
    // Selects the version of the selected event that `events` holds, when
    // it holds one that differs: the selection follows the newest version
    // of its event by id.
    void followSelection(QList<CalendarEvent> events);

    // State.
    static int readWeekStart();
    static QMap<QString, bool> readVisibility();
    QCoro::Task<> clearNoticeLater(CancelFlag task);
    void applicationBecameActive();
    void dayChanged();
    QCoro::Task<> watchDay(CancelFlag alive);
    // The session's client over auth().
    GoogleCalendarAPI api() const;
    // Whether work started in `session` may still publish.
    bool isCurrent(const CancelFlag& session) const;
    // The calendar list and the indexes of its shown entries: worked out
    // once after the list or the visibility changes, the list shared, not
    // copied (every load asks, and copying the shown ones of thousands of
    // calendars held a pass for tens of milliseconds).
    struct ShownCalendars {
        QList<CalendarInfo> all;
        QList<qsizetype> shown;
    };
    ShownCalendars shownCalendars() const;
    QDateTime startOfToday() const;

    // Loading.
    static QCoro::Task<QList<CalendarEvent>> fetch(GoogleCalendarAPI api, ShownCalendars calendars, QDateTime from,
                                                   QDateTime to);
    // fetch() over the visible calendars, made again while writes end
    // during it: the answer holds every write that ended before it.
    QCoro::Task<QList<CalendarEvent>> fetchCurrent(GoogleCalendarAPI api, QDateTime from, QDateTime to);
    // The events Google listed for `range`, with the moves not yet done at
    // Google laid over them (in the order they were made): a moved event
    // takes its new times, leaves the list when it left the range, and
    // joins it when it came into the range from elsewhere (from another
    // week, say); whether any changed the list.
    bool layMovesOver(QList<CalendarEvent>& events, const DateInterval& range) const;
    // Puts the event's new value into a list of what lies in `range`: in
    // its place, out of it, or (from a shown calendar) into it; whether the
    // list changed. The list is not sorted again.
    bool layOver(QList<CalendarEvent>& events, const CalendarEvent& event, const DateInterval& range) const;
    // Whether a list of `range` from Google holds the event: it overlaps
    // the range, or (without length) starts in it.
    static bool liesIn(const CalendarEvent& event, const DateInterval& range);
    // Publishes the loaded week of `range` with those moves laid over it,
    // in order.
    void publishWeek(QList<CalendarEvent> events, const DateInterval& range);
    // reload()'s fetch of the week of `range` from Google (with the calendar
    // list first when asked or missing), then today's and the upcoming
    // lists and the weeks around.
    QCoro::Task<> loadWeek(DateInterval range, bool refreshCalendars, bool force);
    QCoro::Task<> loadToday(GoogleCalendarAPI api, DateInterval range, bool force);
    void loadUpcoming(GoogleCalendarAPI api, bool force);
    QCoro::Task<> upcomingLoad(GoogleCalendarAPI api, CancelFlag task);
    void prefetch(DateInterval range, GoogleCalendarAPI api);
    QCoro::Task<> prefetchWeek(GoogleCalendarAPI api, QDateTime start, QDateTime end);
    QCoro::Task<> runBench();

    // Search.
    QCoro::Task<> runSearch(QString query, CancelFlag task);

    // Connection.
    QCoro::Task<> signIn(CancelFlag session);
    // Cancels the session's work, drops what waits on it, and starts a new
    // session.
    void renewSession();
    // The week (by weekStart) that holds `day`: its first day.
    QDate weekStartDate(const QDate& day) const;
    static qint64 cacheKey(const QDateTime& weekStart) { return weekStart.toMSecsSinceEpoch(); }

    // Writes.
    // The times an event had before a chain of quick moves began.
    struct MoveOrigin {
        QString id;
        DateInterval times;
    };
    void setAskNotify(std::optional<PendingMove> move);
    void setPendingEdit(std::optional<PendingEdit> edit);
    // Asks about an important edit of an event with guests: joins the open
    // question about the event, or waits its turn after the others.
    void askEdit(PendingEdit edit);
    // The question about the event leaves the line; the next one is asked.
    void dropEditQuestion(const QString& id);
    // Selects the reloaded version of the event, when the week holds it
    // and the event is still the one selected: a selection the user made
    // meanwhile (another event, none) stands.
    void reselect(QString id);

    // The line of writes of one event. A turn, copied freely, lets the next
    // write of the event go on when its last copy goes (or at release()).
    class WriteTurn {
    public:
        WriteTurn() = default;
        WriteTurn(CalendarModel* model, QString id, CancelFlag session);
        void release() { m_state.reset(); }

    private:
        struct State {
            QPointer<CalendarModel> model;
            QString id;
            CancelFlag session;
            ~State();
        };
        std::shared_ptr<State> m_state;
    };
    // Waits until the writes of the event before this one are over. Throws
    // Cancelled when the session or the model ends meanwhile.
    QCoro::Task<WriteTurn> takeTurn(QString id);
    // The next write of the event goes on, if any waits.
    void passTurn(const QString& id, const CancelFlag& session);
    // The newest version of the event as Google has it: current(), with a
    // move that has not reached Google yet put back to where it stood.
    CalendarEvent newest(const CalendarEvent& event) const;
    // Where the event stood before a move of it that waits in its pause or
    // for an answer about the guests.
    std::optional<DateInterval> unsentMoveOrigin(const QString& id) const;
    // The new times of a move of the event not yet answered by Google.
    std::optional<DateInterval> unansweredMove(const QString& id) const;
    // Google's answer to a write of `written`: the event as it is now,
    // shown at once in the lists and the selection (with a move not yet at
    // Google laid over it); none when the answer could not be read.
    std::optional<CalendarEvent> adoptAnswer(const CalendarEvent& written, const QByteArray& reply);
    // The change to send to `now`: each text of `body` with a `base` put on
    // top of `now`'s text (a text already as wanted left out); the other
    // members as they are.
    static QJsonObject onTopOf(const CalendarEvent& now, QJsonObject body, const QJsonObject& base);
    // The editor's draft of an event on top of `now`: the fields the user
    // changed in the editor (texts put on top of `now`'s), the others as
    // `now` has them; its original is `now`.
    static EventDraft onTopOf(const CalendarEvent& now, const EventDraft& draft);
    // The text of the field `key` as an editor shows it.
    static QString textOf(const CalendarEvent& event, const QString& key);
    // The undo step of a change of `keys` from `before` to `after`.
    static UndoStep revertStep(const QString& label, const CalendarEvent& before,
                               const std::optional<CalendarEvent>& after, const QStringList& keys, bool notify);
    // What undoing `revert` sends to `now`; throws WriteRefused when a key
    // changed since cannot be put back on top of it.
    static QJsonObject revertBody(const UndoStep::Revert& revert, const CalendarEvent& now);
    // The newest version of the event `id`, when the model knows it.
    std::optional<CalendarEvent> known(const QString& id) const;
    // Swaps the event's new value into the three lists and the selection.
    // The shown week's list holds it exactly when it lies in the shown
    // week: a move to another week takes it out, a move from another week
    // puts it in.
    void replace(CalendarEvent event);
    // The meeting's text after the notes d (HTML or plain).
    static QString withMeetingText(const QString& d, const ZoomMeeting& meeting);
    // Sends a meeting change of `now` in its turn, shows Google's answer,
    // reloads and selects the event again. Throws.
    QCoro::Task<> writeMeeting(CalendarEvent now, QJsonObject body, WriteTurn turn);
    // Whether a change of the event is on its way to Google: an inline edit
    // (sent, or waiting for the answer about the guests), or a move (in its
    // pause, asked about, or sent).
    bool editsOnTheWay(const QString& id) const;
    // Waits until no inline edit of the event is on its way, then gives the
    // event as the model holds it after them (as given when there was none
    // to wait for). Throws the failure of an edit that failed meanwhile,
    // GoogleError::eventGone for an event gone, Cancelled when the session
    // or the model ends.
    QCoro::Task<CalendarEvent> afterEdits(CalendarEvent event);
    // Lets the operations waiting in afterEdits() look again (on the next
    // turn of the event loop).
    void wakeEditWaits();
    // Hands an edit's failure to the operations waiting for the event's edits.
    void noteEditFailed(const QString& id, const std::exception_ptr& failure);
    QCoro::Task<> debounceMove(PendingMove move, CancelFlag task);
    // Sends a move without asking (the debounce's own, or an answer).
    QCoro::Task<> sendMove(PendingMove move, bool notify);
    // Whether `move` is one of the open questions.
    bool isAsked(const PendingMove& move) const;
    // What a move's debounce ends in: a question or the send.
    void deliverMove(PendingMove move);
    // The move waiting out its debounce goes on at once.
    void flushWaitingMove();
    void clearMoveOrigin(QString id);
    // The event with the times `times`, all else as it is.
    static CalendarEvent at(CalendarEvent event, const DateInterval& times);
    // A move of the event that did not go through: it is shown back at
    // `origin`, where it stood before.
    void moveBack(const CalendarEvent& event, const DateInterval& origin);
    // Takes the event's move out of the line of questions.
    void dropQuestion(QString id);

    // Gone events (CalendarModelGone.cpp).
    // After a week load from Google: the open events (selected, edited)
    // that lie in `range`, in a calendar it read, and are not in `loaded`.
    void noticeGone(const QList<CalendarEvent>& loaded, const DateInterval& range);
    // The event is not at Google: out of every list and cached week, marked
    // gone, what waits on it dropped, and the selection let go unless held.
    void forgetGone(QString id);
    // Ids that `events` hold are not gone, nor just written.
    void reviveGone(const QList<CalendarEvent>& events);
    // A write of ours to the event went through.
    void noteWritten(const QString& id);
    // Whether the failure says that the event is gone at Google.
    static bool isEventGone(const std::exception_ptr& failure);
    // The model's refusal of a change of a gone event: a problem, nothing sent.
    void refuseGone();

    Clock& m_clock;

    // Published.
    Phase m_phase = Phase::NotConfigured;
    QDateTime m_anchor;
    QList<CalendarEvent> m_weekEvents;
    QList<CalendarEvent> m_todayEvents;
    QList<CalendarEvent> m_upcomingEvents;
    QList<CalendarInfo> m_calendars;
    // shownCalendars(), made when first asked for after the list or the
    // visibility changed.
    mutable std::optional<ShownCalendars> m_shownCalendars;
    // The calendar list on its way, for the loads of this session.
    SharedTask<QList<CalendarInfo>> m_calendarList;
    bool m_loading = false;
    std::optional<QString> m_account;
    std::optional<Problem> m_problem;
    std::optional<Selected> m_selected;
    QList<UndoStep> m_undoStack;
    std::optional<QString> m_changeNotice;
    std::optional<PendingMove> m_askNotify;
    std::optional<EventDraft> m_draft;
    std::optional<CalendarEvent> m_confirmDelete;
    std::optional<PendingEdit> m_pendingEdit;
    bool m_showSidebar = true;
    bool m_mini = false;
    int m_weekStart = 1;
    QMap<QString, bool> m_visibility;
    std::optional<QList<CalendarEvent>> m_searchResults;
    bool m_searching = false;

    // Internal.
    std::optional<CancelFlag> m_noticeTask;
    GoogleAuth* m_auth = nullptr;
    QPointer<MeetingService> m_zoom;
    QPointer<WindowFrame> m_window;
    std::optional<QRect> m_fullFrame;
    QDateTime m_lastLoaded;
    QHash<qint64, CachedWeek> m_weekCache;
    // The week loads on their way, by week (cacheKey()), and the weeks
    // around being fetched ahead.
    QHash<qint64, SharedTask<void>> m_weekLoads;
    QSet<qint64> m_prefetching;
    std::optional<QDateTime> m_todayLoadedAt;
    std::optional<QDateTime> m_upcomingLoadedAt;
    std::optional<CancelFlag> m_upcomingTask;
    std::optional<CancelFlag> m_searchTask;
    // The current Google session; replaced (after cancelling) by connect and disconnect.
    CancelFlag m_session;
    // Fires when the model goes: ends the day watcher and the benchmark's sleeps.
    CancelFlag m_alive;

    // Writes.
    // Where the event of the current chain of moves stood before it began.
    std::optional<MoveOrigin> m_moveOrigin;
    // The pause of the last move; a further move of the same event cancels it.
    std::optional<CancelFlag> m_sending;
    // The move waiting out that pause.
    std::optional<PendingMove> m_waitingMove;
    // Moves waiting for the guests answer, oldest first; askNotify() shows
    // the first.
    QList<PendingMove> m_questions;
    // Moves whose request is at Google, oldest first.
    QList<PendingMove> m_movesSent;
    // Edits waiting for the guests answer, one per event, oldest first;
    // pendingEdit() shows the first.
    QList<PendingEdit> m_editQuestions;

    // The lines of writes: one entry per event with a write holding its
    // turn, and the writes waiting behind it, oldest first.
    struct LineWait {
        QPointer<QObject> waiter;
        bool granted = false;
    };
    QHash<QString, QList<std::shared_ptr<LineWait>>> m_lines;
    // Google's answer to the last write of each event written.
    QHash<QString, CalendarEvent> m_answers;
    quint64 m_failedWrites = 0;
    // Meeting operations on their way, by event id.
    QHash<QString, int> m_meetingsOnTheWay;

    // Lives as long as one write request at Google; its end (also by an
    // error or a cancel) counts the write as ended.
    class WriteScope {
    public:
        explicit WriteScope(CalendarModel* model)
            : m_model(model)
        {
            ++model->m_writesRunning;
        }
        ~WriteScope()
        {
            if (m_model) {
                ++m_model->m_writesEnded;
                --m_model->m_writesRunning;
            }
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        QPointer<CalendarModel> m_model;
    };
    // How many write requests have ended, and how many are at Google now.
    quint64 m_writesEnded = 0;
    int m_writesRunning = 0;

    // Inline edits on their way, by event id.
    QHash<QString, int> m_editsOnTheWay;
    // An operation waiting for the edits of an event: what wakes it, and
    // the first failure of those edits.
    struct EditWait {
        QString id;
        QPointer<QObject> waiter;
        std::exception_ptr failure;
    };
    QList<std::shared_ptr<EditWait>> m_editWaits;

    // Gone events by id; the one eventGone() asks about, and whether a view
    // held it.
    QSet<QString> m_gone;
    // Events our own writes changed that no load has held since: a load
    // that lacks one of them (moved to another week here) does not judge it.
    QSet<QString> m_written;
    std::optional<QString> m_goneAsked;
    bool m_goneHeld = false;
};

} // namespace tessaly
