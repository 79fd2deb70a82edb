#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace tessaly {

class CalendarModel;
class ConsentGate;
class GitHubModel;
class MorvikFeedback;
class MorvikUpdater;
class WidgetWindowFrame;
class ZoomModel;
struct DueEditing;

// What fills the main window. Until consent is recorded, the first-run pages
// (at least fullMinimum), whatever the Google phase or the mini flag. After
// that, by the calendar model: the main view while Google is ready, the mini
// view instead while in mini mode, and otherwise the connect screen; the
// minimum size is miniMinimum in mini mode and fullMinimum otherwise (also
// on the connect screen), each as far as the work area of the window's
// screen has room for it where the application fits its windows to their
// screens (ScreenFit): a smaller screen lowers the minimum, so that the
// window fits it whole. The content is rebuilt only when what is shown
// changes kind. When the content first comes on screen, the long-lived
// services are started (startServices()). The root also hands its window to
// the calendar model (mini mode) and shows the due-date editor while the
// GitHub model asks for it.
class RootView : public QWidget {
    Q_OBJECT
public:
    enum class Page { Onboarding, Connect, Main, Mini };

    RootView(CalendarModel& calendar, GitHubModel& github, ConsentGate& consent, QWidget* parent = nullptr);
    // With the Zoom model, which the calendar model makes its meetings
    // through and the main view shows (may be null).
    RootView(CalendarModel& calendar, GitHubModel& github, ZoomModel* zoom, ConsentGate& consent,
             QWidget* parent = nullptr);

    // The feedback client the start-up configures; none until set.
    void setFeedback(MorvikFeedback* feedback) { m_feedback = feedback; }
    // The updater the start-up starts; none until set.
    void setUpdater(MorvikUpdater* updater) { m_updater = updater; }

    Page page() const { return m_page; }
    QWidget* content() const { return m_content; }

    // The page the state calls for.
    static Page pageFor(bool consent, bool ready, bool mini);

    // The smallest content of the full window: room for the sidebar, a week
    // of columns about 60 pixels wide (blocks still read) and the right
    // panel, the week's whole title in the toolbar, and the overview's next
    // event, rest of today and due items' heading without scrolling.
    static constexpr QSize fullMinimum{1080, 600};
    static constexpr QSize miniMinimum{280, 320};

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // `minimum`, lowered to what the screen has room for beside the window's
    // menu bar.
    QSize onScreen(QSize minimum) const;
    void applyMinimum();

protected:

    // The mini window's content (built elsewhere).
    QWidget* makeMiniView();
    // The due-date editor sheet for `editing` (built elsewhere); null while
    // there is none.
    QWidget* makeDueEditor(const DueEditing& editing);
    // The start-up hooks, in this order: the meetings model to the calendar
    // model, the notifier, the updater and the feedback client.
    void startServices();

private:
    void update_();
    // The new content takes the keyboard of the one it replaced (from the
    // page `before`): the week once signed in, else its first control.
    void handFocusTo(QWidget* content, Page before);
    QWidget* placeIn(QWidget* content, Page before) const;
    void followEditing();
    void consent();

    CalendarModel& m_calendar;
    GitHubModel& m_github;
    QPointer<ZoomModel> m_zoom;
    ConsentGate& m_consent;
    MorvikFeedback* m_feedback = nullptr;
    MorvikUpdater* m_updater = nullptr;
    Page m_page = Page::Onboarding;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_dueEditor;
    QUuid m_dueEditorID;
    QPointer<WidgetWindowFrame> m_frame;
    bool m_built = false;
    bool m_servicesStarted = false;
};

} // namespace tessaly
