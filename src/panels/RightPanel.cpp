#include "panels/RightPanel.h"

#include "design/FocusPlaces.h"
#include "design/FocusWatch.h"

#include "core/Clock.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "panels/DeadlinesPlaceholder.h"
#include "panels/NextEventCard.h"
#include "panels/TodayRest.h"
#include "week/EventEditor.h"

#include <QApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int cardPadding = 12;
constexpr int deadlinesTop = 4;

// What a dormant panel has not followed yet.
constexpr unsigned MissedTodayEvents = 1;
constexpr unsigned MissedGitHubPhase = 2;

QVBoxLayout* bareColumn(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

RightPanel::RightPanel(CalendarModel& model, GitHubModel& github, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_github(github)
    , m_clock(model.clock())
    , m_pages(new QStackedWidget)
    , m_editorPage(new QWidget)
    , m_detailPage(new QWidget)
{
    setFixedWidth(panelWidth);
    m_overview = buildOverview();
    bareColumn(m_editorPage);
    bareColumn(m_detailPage);
    m_pages->addWidget(m_overview);
    m_pages->addWidget(m_detailPage);
    m_pages->addWidget(m_editorPage);
    bareColumn(this)->addWidget(m_pages);

    connect(&m_model, &CalendarModel::draftChanged, this, &RightPanel::choose);
    connect(&m_model, &CalendarModel::selectedChanged, this, &RightPanel::choose);
    connect(&m_model, &CalendarModel::todayEventsChanged, this, &RightPanel::showTodayEvents);
    connect(&m_github, &GitHubModel::phaseChanged, this, &RightPanel::showGitHubPhase);
    showGitHubPhase();
    FocusPlaces::setNext(this, [this](const QWidget*) { return nextPlace(); });
    choose();
}

QWidget* RightPanel::buildOverview()
{
    m_card = new NextEventCard(m_model.todayEvents(), m_clock);
    m_today = new TodayRest(m_model.todayEvents(), m_clock);
    m_deadlines = new DeadlinesPlaceholder;

    auto* content = new QWidget;
    auto* column = bareColumn(content);
    auto* cardBox = new QVBoxLayout;
    cardBox->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardBox->addWidget(m_card);
    column->addLayout(cardBox);
    column->addWidget(m_today);
    column->addSpacing(deadlinesTop);
    m_deadlinesBox = bareColumn(nullptr);
    m_deadlinesBox->addWidget(m_deadlines);
    column->addLayout(m_deadlinesBox);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

void RightPanel::setEventActions(EventActions actions)
{
    m_card->setActions(actions);
    m_today->setActions(std::move(actions));
}

DeadlinesPlaceholder* RightPanel::placeholder() const
{
    return qobject_cast<DeadlinesPlaceholder*>(m_deadlines.data());
}

void RightPanel::setDeadlines(QWidget* block)
{
    if (m_deadlines) {
        m_deadlines->hide();
        m_deadlines->deleteLater();
    }
    m_deadlines = block;
    if (block)
        m_deadlinesBox->addWidget(block);
}

EventEditor* RightPanel::editor() const
{
    return m_editor;
}

void RightPanel::setDetailPanel(QWidget* panel)
{
    if (m_detail)
        m_detail->deleteLater();
    m_detail = panel;
    if (panel)
        m_detailPage->layout()->addWidget(panel);
}

void RightPanel::choose()
{
    const auto& draft = m_model.draft();
    const State state = draft ? State::Editing : m_model.selected() ? State::Detail : State::Overview;
    QWidget* const incoming = state == State::Editing ? m_editorPage : state == State::Detail ? m_detailPage : m_overview;
    QWidget* const outgoing = m_pages->currentWidget();
    QWidget* const focus = QApplication::focusWidget();
    // A detail or an editor shown for what the user chose outside the panel
    // (or in its overview): the focus goes back to where the work was (the
    // week's event, a due row, a search result, the button that asked for
    // it) when it goes.
    if (incoming != m_overview && focus && !focus->isWindow() && focus->window() == window()
        && (!isAncestorOf(focus) || (incoming != outgoing && m_overview->isAncestorOf(focus))))
        m_origin = focus;

    // The editor of an ended or replaced editing pass goes. Later, not now:
    // this may run inside one of its own buttons' handlers.
    if (m_editor && (!draft || m_editor->draft().id != draft->id)) {
        // Saved: the work goes on with the saved event.
        m_saved = !draft && m_editor->isSaving();
        if (incoming != m_editorPage)
            incoming->show();
        FocusPlaces::leave(m_editor);
        m_saved = false;
        QObject::disconnect(&m_model, nullptr, m_editor, nullptr);
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (draft && !m_editor) {
        m_editor = new EventEditor(m_model, m_editorPage);
        m_editorPage->layout()->addWidget(m_editor);
    }

    if (incoming != outgoing) {
        // Shown before the page that goes hides, so that the focus there can
        // go to it (Qt's stack would hand it on by itself otherwise).
        incoming->show();
        FocusPlaces::leave(outgoing);
        m_pages->setCurrentWidget(incoming);
    }
    if (state == State::Overview)
        m_origin = nullptr;
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

QWidget* RightPanel::nextPlace() const
{
    if (m_saved && m_savedPlace)
        if (QWidget* place = m_savedPlace(); FocusPlaces::canHold(place))
            return place;
    if (m_origin && m_origin != this && FocusPlaces::canHold(m_origin))
        return m_origin;
    // The page shown now: the control of the overview that had the
    // keyboard when it went, else its first control.
    QWidget* page = m_pages->currentWidget();
    for (QWidget* p : {m_overview, m_detailPage, m_editorPage})
        if (p->isVisible() && p != page)
            page = p;
    if (page == m_overview) {
        if (QWidget* before = page->focusWidget(); before && before != page && FocusPlaces::canHold(before))
            return before;
    }
    for (QWidget* stop : FocusWatch::readingOrder(page))
        if (FocusPlaces::canHold(stop))
            return stop;
    return nullptr;
}

void RightPanel::setSavedPlace(std::function<QWidget*()> place)
{
    m_savedPlace = std::move(place);
}

void RightPanel::setDormant(bool dormant)
{
    if (dormant) {
        m_dormancy.sleep();
        return;
    }
    const unsigned missed = m_dormancy.wake();
    if (missed & MissedTodayEvents)
        showTodayEvents();
    if (missed & MissedGitHubPhase)
        showGitHubPhase();
}

void RightPanel::showTodayEvents()
{
    if (m_dormancy.miss(MissedTodayEvents))
        return;
    m_card->setEvents(m_model.todayEvents());
    m_today->setEvents(m_model.todayEvents());
}

void RightPanel::showGitHubPhase()
{
    if (m_dormancy.miss(MissedGitHubPhase))
        return;
    // The hint asks the user to connect; once connected it has nothing to say.
    if (DeadlinesPlaceholder* hint = placeholder())
        hint->setVisible(m_github.phase() != GitHubModel::Phase::Ready);
}

} // namespace tessaly
