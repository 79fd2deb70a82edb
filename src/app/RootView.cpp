#include "app/RootView.h"

#include "app/ConnectView.h"
#include "app/MainView.h"
#include "app/MiniView.h"
#include "app/WidgetWindowFrame.h"
#include "design/FocusPlaces.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/ScreenFit.h"
#include "design/OrbanaToolsDesign.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/MorvikFeedback.h"
#include "family/views/CalendarOnboarding.h"
#include "github/GitHubModel.h"
#include "issues/views/DueEditor.h"
#include "issues/views/DuesList.h"
#include "meetings/ZoomModel.h"
#include "model/CalendarModel.h"
#include "notify/Notifier.h"
#include "panels/WindowAccessor.h"
#include "week/DueDayPicker.h"
#include "update/MorvikUpdater.h"

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

RootView::RootView(CalendarModel& calendar, GitHubModel& github, ConsentGate& consent, QWidget* parent)
    : RootView(calendar, github, nullptr, consent, parent)
{
}

RootView::RootView(CalendarModel& calendar, GitHubModel& github, ZoomModel* zoom, ConsentGate& consent,
                   QWidget* parent)
    : QWidget(parent)
    , m_calendar(calendar)
    , m_github(github)
    , m_zoom(zoom)
    , m_consent(consent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The window reaches the calendar model one turn after the root sits in it.
    new WindowAccessor(
        [this](QWidget* window) {
            if (m_frame && m_frame->widget() == window)
                return;
            m_frame = new WidgetWindowFrame(window);
            m_calendar.setWindow(m_frame);
        },
        this);

    update_();
    connect(&m_consent, &ConsentGate::acceptedChanged, this, &RootView::update_);
    QObject::connect(&m_calendar, &CalendarModel::phaseChanged, this, &RootView::update_);
    QObject::connect(&m_calendar, &CalendarModel::miniChanged, this, &RootView::update_);
    QObject::connect(&m_github, &GitHubModel::editingChanged, this, &RootView::followEditing);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

RootView::Page RootView::pageFor(bool consent, bool ready, bool mini)
{
    if (!consent)
        return Page::Onboarding;
    if (!ready)
        return Page::Connect;
    return mini ? Page::Mini : Page::Main;
}

void RootView::update_()
{
    const bool ready = m_calendar.phase() == CalendarModel::Phase::Ready;
    const Page page = pageFor(m_consent.accepted(), ready, m_calendar.mini());
    const bool onboarding = page == Page::Onboarding;
    applyMinimum();

    if (m_built && page == m_page)
        return;
    const bool wasOnboarding = !m_built || m_page == Page::Onboarding;
    const Page before = m_page;
    const bool replacing = m_built && m_content;
    m_built = true;
    m_page = page;
    // The keyboard of the leaving content (or of nothing in the window)
    // goes on in the content that comes.
    QWidget* const window = this->window();
    QWidget* const focus = window->focusWidget();
    const bool handOn = replacing && (!focus || focus == window || m_content->isAncestorOf(focus));
    if (m_content) {
        // A focused control of the leaving content would keep the keys
        // (Return, Escape) from reaching the new one until it is deleted:
        // the window holds the focus until the new content takes it.
        if (handOn && focus && focus != window)
            window->setFocus(Qt::OtherFocusReason);
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    switch (page) {
    case Page::Onboarding:
        m_content = new CalendarOnboarding([this] { consent(); });
        break;
    case Page::Connect:
        m_content = new ConnectView(m_calendar);
        break;
    case Page::Main:
        m_content = new MainView(m_calendar, m_github, m_zoom);
        break;
    case Page::Mini:
        m_content = makeMiniView();
        break;
    }
    layout()->addWidget(m_content);
    if (handOn)
        handFocusTo(m_content, before);
    // The content is first shown now when the onboarding gives way; the
    // first show of the window covers the start without onboarding.
    if (!onboarding && wasOnboarding && isVisible())
        startServices();
}

QWidget* RootView::placeIn(QWidget* content, Page before) const
{
    // Signed in (the connect screen, the first-run pages): the work starts
    // in the week. Otherwise, the first control of the content shown.
    if (auto* main = qobject_cast<MainView*>(content); main && before != Page::Mini)
        if (QWidget* work = main->workPlace(); FocusPlaces::canHold(work))
            return work;
    for (QWidget* stop : FocusWatch::readingOrder(content))
        if (FocusPlaces::canHold(stop))
            return stop;
    return nullptr;
}

void RootView::handFocusTo(QWidget* content, Page before)
{
    // Once it is shown and laid out (its layout comes with the next turn).
    QPointer<QWidget> shown(content);
    QMetaObject::invokeMethod(
        this,
        [this, shown, before] {
            if (!shown || shown != m_content)
                return;
            QWidget* const window = this->window();
            QWidget* const focus = window->focusWidget();
            // Something of the new content took it already, or the user went on.
            if (focus && focus != window && !m_content->isAncestorOf(focus) && focus->isVisible())
                return;
            if (focus && m_content->isAncestorOf(focus) && focus != m_content)
                return;
            // Its controls where they will be seen.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (QWidget* place = placeIn(m_content, before))
                place->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

QSize RootView::onScreen(QSize minimum) const
{
    const QWidget* window = this->window();
    if (window == this || !ScreenFit::watching())
        return minimum;
    QSize room = ScreenFit::room(window);
    if (const auto* main = qobject_cast<const QMainWindow*>(window); main && main->menuWidget())
        room.rheight() -= main->menuWidget()->sizeHint().height();
    return minimum.boundedTo(room);
}

void RootView::applyMinimum()
{
    const bool onboarding = pageFor(m_consent.accepted(), m_calendar.phase() == CalendarModel::Phase::Ready,
                                    m_calendar.mini())
                         == Page::Onboarding;
    // The minimum follows the mini flag alone once past the onboarding.
    setMinimumSize(onScreen(!onboarding && m_calendar.mini() ? miniMinimum : fullMinimum));
}

void RootView::consent()
{
    // The record is stored before the gate opens.
    MorvikConsent::save();
    m_consent.setAccepted(true);
}

void RootView::showEvent(QShowEvent* event)
{
    // The window is shown on a screen now: its room is known.
    applyMinimum();
    QWidget::showEvent(event);
    if (m_page != Page::Onboarding && !m_servicesStarted)
        startServices();
}

void RootView::startServices()
{
    m_servicesStarted = true;
    // 1. The meetings model goes to the calendar model.
    if (m_zoom)
        m_calendar.setZoom(m_zoom);
    // 2. The notifier follows both models.
    Notifier::shared().start(m_calendar, m_github);
    // 3. The updater arms its checks (20 s from now, then every six hours).
    if (m_updater)
        m_updater->start(u"tessaly"_s);
    // 4. The feedback client learns the application's identifier.
    if (m_feedback)
        m_feedback->configure(u"tessaly"_s);
}

QWidget* RootView::makeMiniView()
{
    auto* mini = new MiniView(m_calendar, m_github);
    mini->setEventActions(EventActions::withNurrel(MainView::joinFailure(m_calendar)));
    CalendarModel& calendar = m_calendar;
    mini->setDuesFactory([&calendar](GitHubModel& github) {
        auto* list = new DuesList(github, true, std::nullopt, {}, calendar.clock());
        QObject::connect(&calendar, &CalendarModel::todayChanged, list, &DuesList::regroup);
        return list;
    });
    return mini;
}

QWidget* RootView::makeDueEditor(const DueEditing& editing)
{
    return new DueEditor(m_github, editing, &dueDayPicker);
}

void RootView::followEditing()
{
    const std::optional<DueEditing> editing = m_github.editing();
    // The sheet shown answers one request; a new request takes its place.
    if (m_dueEditor && (!editing || editing->id != m_dueEditorID)) {
        QWidget* old = m_dueEditor;
        m_dueEditor = nullptr;
        old->close();
    }
    if (!editing || m_dueEditor)
        return;
    m_dueEditor = makeDueEditor(*editing);
    if (!m_dueEditor)
        return;
    m_dueEditorID = editing->id;
    // A sheet over whatever the window shows; closing it withdraws its own
    // request, never a newer one.
    m_dueEditor->setParent(window(), Qt::Dialog);
    m_dueEditor->setWindowModality(Qt::WindowModal);
    m_dueEditor->setAttribute(Qt::WA_DeleteOnClose);
    const QUuid id = editing->id;
    connect(m_dueEditor, &QObject::destroyed, this, [this, id] {
        if (const std::optional<DueEditing> now = m_github.editing(); now && now->id == id)
            m_github.setEditing(std::nullopt);
    });
    m_dueEditor->show();
}

void RootView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
