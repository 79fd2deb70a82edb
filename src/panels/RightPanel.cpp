#include "panels/RightPanel.h"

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
    // The editor of an ended or replaced editing pass goes. Later, not now:
    // this may run inside one of its own buttons' handlers.
    bool handBack = false;
    QPointer<QWidget> back;
    if (m_editor && (!draft || m_editor->draft().id != draft->id)) {
        QWidget* focus = QApplication::focusWidget();
        handBack = !draft && focus && m_editor->isAncestorOf(focus);
        // Where the work was before the editor came, if it is still there.
        if (!draft)
            back = std::exchange(m_beforeEditor, nullptr);
        if (back && (back == this || back->window() != window() || !back->isEnabled()))
            back = nullptr;
        // It takes the focus before the editor hides (else Qt would move
        // it on to whatever control comes next); a place on a page not
        // shown yet, once shown, the panel holding it meanwhile.
        if (handBack)
            (back && back->isVisible() ? back.data() : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
        QObject::disconnect(&m_model, nullptr, m_editor, nullptr);
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (draft && !m_editor) {
        if (!m_beforeEditor || !m_editorPage->isVisible())
            m_beforeEditor = QApplication::focusWidget();
        m_editor = new EventEditor(m_model, m_editorPage);
        m_editorPage->layout()->addWidget(m_editor);
    }

    const State state = draft ? State::Editing : m_model.selected() ? State::Detail : State::Overview;
    QWidget* const incoming = state == State::Editing ? m_editorPage : state == State::Detail ? m_detailPage : m_overview;
    // The keyboard on a page that goes (a due row pressed, the detail
    // closed) goes straight to the page that comes: Qt would hand it on
    // from the hidden control as if Tab had been pressed, through the
    // toolbar first. The editor takes it itself (its title).
    QWidget* const outgoing = m_pages->currentWidget();
    const QWidget* focus = QApplication::focusWidget();
    if (!handBack && incoming != outgoing && incoming != m_editorPage && focus && outgoing->isAncestorOf(focus))
        handOn(incoming);
    m_pages->setCurrentWidget(incoming);
    if (handBack && !(back && back->hasFocus())) {
        if (back && back->isVisible())
            back->setFocus(Qt::OtherFocusReason);
        else
            window()->setFocus(Qt::OtherFocusReason);
    } else if (!draft) {
        m_beforeEditor = nullptr;
    }
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void RightPanel::handOn(QWidget* page)
{
    // Shown before the page that goes hides, it can take the focus first.
    page->show();
    // The overview's control that had the keyboard when it went (the due
    // row that opened the detail), else the page's first control (the
    // detail's close button).
    QWidget* before = page->focusWidget();
    if (page == m_overview && before && before != page && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else
        FocusWatch::focusInto(page);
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
