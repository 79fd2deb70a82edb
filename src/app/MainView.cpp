#include "app/MainView.h"

#include "app/ChangeNoticeRow.h"
#include "app/ConfirmationDialogs.h"
#include "app/GitHubPrompt.h"
#include "app/MainTab.h"
#include "app/MoveKeys.h"
#include "app/OrbanaStatusBar.h"
#include "app/SlidingPanel.h"
#include "app/TabButton.h"
#include "app/Toolbar.h"
#include "app/ZoomSignInRow.h"
#include "design/FocusPlaces.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/LayoutBeforePaint.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PressGuard.h"
#include "design/ProblemBanner.h"
#include "design/WrapLabel.h"
#include "core/Detach.h"
#include "github/GitHubModel.h"
#include "github_ui/DeadlinesSection.h"
#include "github_ui/GitHubNavigator.h"
#include "github_ui/GitHubSidebar.h"
#include "github_ui/IssueListView.h"
#include "github_ui/IssueRows.h"
#include "github_ui/WaitingForCode.h"
#include "meetings/ZoomModel.h"
#include "model/CalendarModel.h"
#include "panels/DetailPanel.h"
#include "panels/RightPanel.h"
#include "panels/Sidebar.h"
#include "platform/DesktopMotion.h"
#include "platform/UserDefaults.h"
#include "week/WeekGrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcessEnvironment>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Keeps a hairline over a row's bottom edge, inside its height.
class BottomHairline : public QObject {
public:
    BottomHairline(QWidget* row, QWidget* line)
        : QObject(row)
        , m_line(line)
    {
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* row = static_cast<QWidget*>(watched);
            m_line->setGeometry(0, row->height() - 1, row->width(), 1);
            m_line->raise();
        }
        return false;
    }

private:
    QWidget* m_line;
};

// The status bar's tool button, in the focus ring while it has the
// keyboard focus.
class RingedToolButton : public QToolButton {
public:
    explicit RingedToolButton(QWidget* parent)
        : QToolButton(parent)
    {
        FocusWatch::install();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (FocusRing::shown(this)) {
            QPainter painter(this);
            FocusRing::paint(painter, QRectF(rect()), 4);
        }
    }
};

// A borderless button that shows its text and opens its menu (a child
// QMenu) above itself, as the status bar's connection menus do.
QToolButton* menuButton(QWidget* parent)
{
    auto* button = new RingedToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFont(OrbanaToolsDesign::font(11.5));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(button);
    QObject::connect(button, &QToolButton::clicked, menu, [button, menu] {
        const QPoint above = button->mapToGlobal(QPoint(0, -menu->sizeHint().height()));
        menu->popup(above);
    });
    return button;
}

} // namespace

MainView::MainView(CalendarModel& calendar, GitHubModel& github, QWidget* parent)
    : MainView(calendar, github, nullptr, parent)
{
}

MainView::MainView(CalendarModel& calendar, GitHubModel& github, ZoomModel* zoom, QWidget* parent)
    : QWidget(parent)
    , m_calendar(calendar)
    , m_github(github)
    , m_zoom(zoom)
{
    m_navigator = makeNavigator();

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_column->addWidget(makeToolbar());
    // Alt+arrow nudges of the selected event: window shortcuts of this view.
    new MoveKeys(m_calendar, this);

    m_bannerColumn = new QVBoxLayout;
    m_bannerColumn->setSpacing(0);
    m_column->addLayout(m_bannerColumn);
    if (m_zoom) {
        m_signIn = new ZoomSignInRow(*m_zoom);
        m_column->addWidget(m_signIn);
    }
    m_mainRow = new QHBoxLayout;
    m_mainRow->setSpacing(0);
    m_column->addLayout(m_mainRow, 1);
    // The sidebar and the centre each hold both tabs' (once made); only
    // the shown tab's take room.
    m_sidebarBox = new QWidget;
    m_sidebarRow = new QHBoxLayout(m_sidebarBox);
    m_sidebarRow->setContentsMargins(0, 0, 0, 0);
    m_sidebarRow->setSpacing(0);
    m_sidebarRow->addWidget(new OrbanaPanelDivider(true));
    m_sidebarBox->setVisible(m_calendar.showSidebar());
    m_mainRow->addWidget(m_sidebarBox);
    auto* centreBox = new QWidget;
    centreBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The change notice stands over the top of the centre, in the same
    // place: coming and going, it moves nothing under the pointer. It
    // comes first for the keyboard, as it stands above.
    auto* centreStack = new QGridLayout(centreBox);
    centreStack->setContentsMargins(0, 0, 0, 0);
    centreStack->setSpacing(0);
    m_notice = new ChangeNoticeRow(m_calendar);
    centreStack->addWidget(m_notice, 0, 0, Qt::AlignTop);
    m_centreRow = new QHBoxLayout;
    m_centreRow->setContentsMargins(0, 0, 0, 0);
    m_centreRow->setSpacing(0);
    centreStack->addLayout(m_centreRow, 0, 0);
    m_mainRow->addWidget(centreBox, 1);
    // A banner that comes or goes above moves the page: a press on it in
    // that moment was aimed at what stood there before.
    PressGuard::holdStill(m_sidebarBox);
    PressGuard::holdStill(centreBox);

    auto* leading = new QWidget;
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(8);
    m_googleMenu = menuButton(leading);
    m_githubMenu = menuButton(leading);
    m_zoomMenu = menuButton(leading);
    m_summary = new QLabel(leading);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(OrbanaToolsDesign::font(11.5));
    leadingRow->addWidget(m_googleMenu);
    leadingRow->addWidget(m_githubMenu);
    leadingRow->addWidget(m_zoomMenu);
    leadingRow->addWidget(m_summary);
    m_column->addWidget(new OrbanaStatusBar(leading, nullptr));

    // Connected before any right panel is made, so that a leaving panel is
    // told before its content follows the same change.
    QObject::connect(&m_calendar, &CalendarModel::selectedChanged, this, [this] { followRightPanel(true); });
    QObject::connect(&m_calendar, &CalendarModel::draftChanged, this, [this] { followRightPanel(true); });

    m_shownTab = MainTab::value();
    rebuildBanners();
    showTab();
    followRightPanel(false);
    rebuildStatusBar();
    updateSummary();

    m_dialogs = new ConfirmationDialogs(m_calendar, this);
    // What no part of the window names a place for goes to the work in the
    // centre, never to the toolbar's first button.
    FocusPlaces::setNext(this, [this](const QWidget*) { return workPlace(); });
    m_milestoneCount = m_github.milestones().size();

    QObject::connect(&m_calendar, &CalendarModel::problemChanged, this, &MainView::rebuildBanners);
    QObject::connect(&m_github, &GitHubModel::problemChanged, this, &MainView::rebuildBanners);
    QObject::connect(&m_github, &GitHubModel::needsReconnectChanged, this, &MainView::rebuildBanners);
    if (m_zoom) {
        QObject::connect(m_zoom, &ZoomModel::problemChanged, this, &MainView::rebuildBanners);
        QObject::connect(m_zoom, &ZoomModel::phaseChanged, this, &MainView::rebuildStatusBar);
    }
    QObject::connect(&m_calendar, &CalendarModel::showSidebarChanged, this, [this] {
        if (m_sidebarBox)
            m_sidebarBox->setVisible(m_calendar.showSidebar());
    });
    QObject::connect(&m_github, &GitHubModel::phaseChanged, this, [this] {
        if (m_githubCentre && m_centreReady != (m_github.phase() == GitHubModel::Phase::Ready))
            showTab(); // on the calendar tab, only drops the GitHub tab's centre
    });
    QObject::connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key != MainTab::key())
            return;
        const QString now = MainTab::value();
        if ((now == MainTab::calendar()) == (m_shownTab == MainTab::calendar())) {
            m_shownTab = now;
            return;
        }
        m_shownTab = now;
        // The keyboard in the tab that goes goes on in the one that comes
        // (its work: the week, the issue list), held meanwhile by the tab's
        // button in the toolbar.
        QWidget* const focus = window()->focusWidget();
        auto* toolbar = findChild<Toolbar*>();
        const bool handOn = focus && focus != window() && isAncestorOf(focus) && toolbar && !toolbar->isAncestorOf(focus);
        if (handOn)
            (now == MainTab::calendar() ? static_cast<QWidget*>(toolbar->calendarTab()) : toolbar->githubTab())
                ->setFocus(Qt::OtherFocusReason);
        // The right panel first, so that the tab's centre shows at its final
        // width: a list of thousands of rows lays them all out again at a
        // new width.
        followRightPanel(false);
        showTab();
        if (handOn)
            FocusPlaces::handTo(workPlace());
    });
    QObject::connect(&m_calendar, &CalendarModel::accountChanged, this, &MainView::rebuildStatusBar);
    QObject::connect(&m_github, &GitHubModel::loginChanged, this, &MainView::rebuildStatusBar);
    QObject::connect(&m_calendar, &CalendarModel::weekEventsChanged, this, &MainView::updateSummary);
    QObject::connect(&m_github, &GitHubModel::issuesChanged, this, &MainView::updateSummary);
    QObject::connect(&m_github, &GitHubModel::milestonesChanged, this, &MainView::updateSummary);
    QObject::connect(&m_github, &GitHubModel::milestonesChanged, this, &MainView::milestonesChanged);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

MainView::~MainView() = default;

// The hosted widgets ---------------------------------------------------------

QWidget* MainView::makeToolbar()
{
    return bordered(new Toolbar(m_calendar, m_github));
}

QWidget* MainView::makeCalendarSidebar()
{
    return new Sidebar(m_calendar);
}

QWidget* MainView::makeGitHubSidebar()
{
    return new GitHubSidebar(m_github, *static_cast<GitHubNavigator*>(m_navigator));
}

EventActions::Failed MainView::joinFailure(CalendarModel& calendar)
{
    return [model = QPointer<CalendarModel>(&calendar)](const QString& message) {
        if (model)
            model->setProblem(Problem{message, std::nullopt, std::nullopt});
    };
}

EventActions MainView::eventActions() const
{
    return EventActions::withNurrel(joinFailure(m_calendar));
}

QWidget* MainView::makeWeekGrid()
{
    auto* grid = new WeekGrid(m_calendar, m_github);
    grid->setReduceMotion(DesktopMotion::reduced());
    grid->setEventActions(eventActions());
    return grid;
}

QWidget* MainView::makeIssueList()
{
    return new IssueListView(m_calendar, m_github, *static_cast<GitHubNavigator*>(m_navigator));
}

QWidget* MainView::makeGitHubPrompt()
{
    return new GitHubPrompt(m_github, [](GitHubModel& github) { return new WaitingForCode(github); });
}

QWidget* MainView::makeRightPanel()
{
    auto* rightPanel = new RightPanel(m_calendar, m_github);
    rightPanel->setEventActions(eventActions());
    // An event saved in the editor: the work goes on with it in the week.
    rightPanel->setSavedPlace([this]() -> QWidget* {
        auto* grid = qobject_cast<WeekGrid*>(m_weekGrid.data());
        return grid && grid->isVisible() ? grid->keyboardPlace() : nullptr;
    });
    rightPanel->setDetailPanel(new DetailPanel(m_calendar, m_github, eventActions()));
    // The id of the selected due item, if a due item is selected.
    CalendarModel& calendar = m_calendar;
    const auto selectedDue = [&calendar]() -> std::optional<QString> {
        const auto& selected = calendar.selected();
        if (const Deadline* due = selected ? selected->deadline() : nullptr)
            return due->id();
        return std::nullopt;
    };
    auto* deadlines = new DeadlinesSection(
        m_github, selectedDue(), [&calendar](const Deadline& item) { calendar.setSelected(Selected(item)); },
        calendar.clock());
    QObject::connect(&calendar, &CalendarModel::selectedChanged, deadlines,
                     [deadlines, selectedDue] { deadlines->setSelectedID(selectedDue()); });
    QObject::connect(&calendar, &CalendarModel::todayChanged, deadlines, &DeadlinesSection::regroup);
    rightPanel->setDeadlines(deadlines);
    return rightPanel;
}

QObject* MainView::makeNavigator()
{
    return new GitHubNavigator(this);
}

bool MainView::navigate(KeyMonitor::NavKey key)
{
    auto* nav = static_cast<GitHubNavigator*>(m_navigator);
    if (!nav)
        return false;
    using Key = GitHubNavigator::Key;
    Key mapped = Key::Up;
    switch (key) {
    case KeyMonitor::NavKey::Up: mapped = Key::Up; break;
    case KeyMonitor::NavKey::Down: mapped = Key::Down; break;
    case KeyMonitor::NavKey::Left: mapped = Key::Left; break;
    case KeyMonitor::NavKey::Right: mapped = Key::Right; break;
    case KeyMonitor::NavKey::Enter: mapped = Key::Enter; break;
    }
    if (!nav->handle(mapped, m_github, m_calendar))
        return false;
    // The keys moved a selection: the focus, and its ring, are in that list.
    QWidget* list = nullptr;
    if (nav->column() == GitHubNavigator::Column::Sidebar) {
        if (auto* sidebar = qobject_cast<GitHubSidebar*>(m_githubSidebar.data()))
            list = sidebar->content();
    } else if (auto* issues = qobject_cast<IssueListView*>(m_githubCentre.data())) {
        list = issues->rows();
    }
    if (list && list->isVisible())
        FocusWatch::focusByKey(list);
    return true;
}

QWidget* MainView::workPlace()
{
    if (auto* grid = qobject_cast<WeekGrid*>(m_centre.data()); grid && grid->isVisible())
        return grid->keyboardPlace();
    if (auto* issues = qobject_cast<IssueListView*>(m_centre.data()); issues && FocusPlaces::canHold(issues->rows()))
        return issues->rows();
    if (m_centre)
        for (QWidget* stop : FocusWatch::readingOrder(m_centre))
            if (FocusPlaces::canHold(stop))
                return stop;
    return nullptr;
}

// State ----------------------------------------------------------------------

bool MainView::rightPanelShown() const
{
    return m_shownTab == MainTab::calendar() || m_calendar.selected().has_value()
        || m_calendar.draft().has_value();
}

ZoomSignInRow* MainView::zoomSignInRow() const
{
    return m_signIn && m_signIn->isVisibleTo(this) ? m_signIn : nullptr;
}

QWidget* MainView::changeNotice() const
{
    return m_notice->isVisibleTo(this) ? m_notice : nullptr;
}

QWidget* MainView::rightPanel() const
{
    return m_rightPanel && m_rightPanel->isOpen() ? m_rightPanel->content() : nullptr;
}

QString MainView::summary(qsizetype events, qsizetype dues)
{
    return u"今週の予定 "_s + QString::number(events) + u"件・締め切り "_s + QString::number(dues) + u"件"_s;
}

QString MainView::googleLabel(const std::optional<QString>& account)
{
    return u"Google："_s + account.value_or(u"接続中"_s);
}

std::optional<GitHubMilestone> MainView::milestoneFor(const QList<GitHubMilestone>& milestones,
                                                     const QString& wanted)
{
    for (const GitHubMilestone& m : milestones)
        if (m.title.contains(wanted, Qt::CaseSensitive))
            return m;
    return std::nullopt;
}

// Building -------------------------------------------------------------------

QWidget* MainView::bordered(QWidget* row)
{
    auto* line = new OrbanaPanelDivider(false, row);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    new BottomHairline(row, line);
    return row;
}

void MainView::rebuildBanners()
{
    for (ProblemBanner* old : {m_calendarBanner.data(), m_githubBanner.data(), m_zoomBanner.data()}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_calendarBanner = nullptr;
    m_githubBanner = nullptr;
    m_zoomBanner = nullptr;

    if (const std::optional<Problem>& problem = m_calendar.problem()) {
        m_calendarBanner = new ProblemBanner(*problem, [this] { m_calendar.setProblem(std::nullopt); });
        m_bannerColumn->addWidget(bordered(m_calendarBanner));
    }
    if (const std::optional<Problem> problem = m_github.problem()) {
        if (m_github.needsReconnect()) {
            // A refused token cannot be waved away: only a new sign-in helps.
            m_githubBanner = new ProblemBanner(*problem, {},
                                               ProblemBanner::Fix{u"もう一度接続"_s, [this] { m_github.connect(); }});
        } else {
            m_githubBanner = new ProblemBanner(*problem, [this] { m_github.setProblem(std::nullopt); });
        }
        m_bannerColumn->addWidget(bordered(m_githubBanner));
    }
    if (m_zoom) {
        if (const std::optional<Problem> problem = m_zoom->problem()) {
            m_zoomBanner = new ProblemBanner(*problem, [zoom = m_zoom] {
                if (zoom)
                    zoom->setProblem(std::nullopt);
            });
            m_bannerColumn->addWidget(bordered(m_zoomBanner));
        }
    }
}

namespace {

// Views kept hidden follow their models only once shown again.
void setDormant(QWidget* view, bool dormant)
{
    if (auto* grid = qobject_cast<WeekGrid*>(view))
        grid->setDormant(dormant);
    else if (auto* list = qobject_cast<IssueListView*>(view))
        list->setDormant(dormant);
    else if (auto* sidebar = qobject_cast<GitHubSidebar*>(view))
        sidebar->setDormant(dormant);
    else if (auto* panel = qobject_cast<RightPanel*>(view)) {
        panel->setDormant(dormant);
        if (auto* deadlines = qobject_cast<DeadlinesSection*>(panel->deadlines()))
            deadlines->setDormant(dormant);
    }
}

// A view given up: it goes with the next turn of the loop it was given up
// in (a nested one's turn, a dialog's say, comes only after that loop has
// ended), and does no more work for its models meanwhile.
void drop(QPointer<QWidget>& widget)
{
    if (!widget)
        return;
    setDormant(widget, true);
    widget->hide();
    widget->deleteLater();
    widget = nullptr;
}

} // namespace

void MainView::showTab()
{
    const bool calendar = m_shownTab == MainTab::calendar();
    const bool ready = m_github.phase() == GitHubModel::Phase::Ready;
    // The GitHub tab's centre is the list once GitHub is ready, the prompt
    // before: made again when that changes, and only when shown. The one
    // that goes goes once the new one is there, which takes its keyboard.
    QPointer<QWidget> stale;
    if (m_githubCentre && m_centreReady != ready)
        stale = std::exchange(m_githubCentre, nullptr);

    QPointer<QWidget>& sidebar = calendar ? m_calendarSidebar : m_githubSidebar;
    if (!sidebar) {
        sidebar = calendar ? makeCalendarSidebar() : makeGitHubSidebar();
        m_sidebarRow->insertWidget(0, sidebar);
    }
    QPointer<QWidget>& centre = calendar ? m_weekGrid : m_githubCentre;
    if (!centre) {
        if (calendar) {
            centre = makeWeekGrid();
        } else {
            m_centreReady = ready;
            centre = ready ? makeIssueList() : makeGitHubPrompt();
        }
        centre->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_centreRow->addWidget(centre);
    }

    // The other tab's hidden first (were both shown at once, each would be
    // laid out at half the width), then this tab's brought up to date and
    // shown. The focus inside the hidden ones moves on as it would from any
    // hidden widget.
    for (QWidget* hidden : {calendar ? m_githubSidebar.data() : m_calendarSidebar.data(),
                            calendar ? m_githubCentre.data() : m_weekGrid.data()}) {
        if (!hidden)
            continue;
        hidden->hide();
        setDormant(hidden, true);
    }
    for (QWidget* shown : {sidebar.data(), centre.data()}) {
        setDormant(shown, false);
        shown->show();
    }
    m_sidebar = sidebar;
    m_centre = centre;
    // The calendar's notices show with the calendar, over its top.
    m_notice->setCalendarShown(calendar);
    m_notice->raise();
    if (stale) {
        if (!calendar)
            FocusPlaces::leave(stale);
        drop(stale);
    }
}

void MainView::followRightPanel(bool animate)
{
    const bool shown = rightPanelShown();
    if (shown == (m_rightPanel && m_rightPanel->isOpen()))
        return;
    // The desktop's setting is read (from its files) only when the panel
    // moves, not on every selection.
    animate = animate && isVisible() && !DesktopMotion::reduced();
    if (shown) {
        if (!m_rightPanel) {
            m_rightPanel = new SlidingPanel(makeRightPanel());
            m_mainRow->addWidget(m_rightPanel);
        } else {
            setDormant(m_rightPanel->content(), false);
        }
        m_rightPanel->open(animate);
    } else {
        m_rightPanel->close(animate);
        setDormant(m_rightPanel->content(), true);
    }
}

void MainView::rebuildStatusBar()
{
    m_googleMenu->setText(googleLabel(m_calendar.account()));
    QMenu* google = m_googleMenu->findChild<QMenu*>();
    google->clear();
    google->addAction(u"Google カレンダーの接続を切る"_s, this, [this] { m_calendar.disconnect(); });

    const std::optional<QString> login = m_github.login();
    m_githubMenu->setVisible(login.has_value());
    m_githubMenu->setText(u"GitHub："_s + login.value_or(QString()));
    QMenu* github = m_githubMenu->findChild<QMenu*>();
    github->clear();
    github->addAction(u"GitHub を読み直す"_s, this, [this] { detach(m_github.reload()); });
    github->addAction(u"GitHub の接続を切る"_s, this, [this] { m_github.disconnect(); });

    const bool zoomReady = m_zoom && m_zoom->phase() == ZoomModel::Phase::Ready;
    m_zoomMenu->setVisible(zoomReady);
    m_zoomMenu->setText(u"Zoom：接続中"_s);
    QMenu* zoom = m_zoomMenu->findChild<QMenu*>();
    zoom->clear();
    zoom->addAction(u"Zoom の接続を切る"_s, this, [this] {
        if (m_zoom)
            m_zoom->disconnect();
    });
}

void MainView::updateSummary()
{
    m_summary->setText(summary(m_calendar.weekEvents().size(), m_github.dues().size()));
}

void MainView::milestonesChanged()
{
    const qsizetype count = m_github.milestones().size();
    if (count == m_milestoneCount)
        return;
    m_milestoneCount = count;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString name = u"TESSALY_SELECT_MILESTONE"_s;
    if (!environment.contains(name) || m_calendar.selected())
        return;
    if (const auto milestone = milestoneFor(m_github.milestones(), environment.value(name)))
        m_calendar.setSelected(Selected(Deadline(*milestone)));
}

// Events -----------------------------------------------------------------------

void MainView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The calendar list, the account's name and the week's counts arrive
    // while the window is up: no frame shows them half laid out.
    LayoutBeforePaint::install(window());
    KeyMonitor::shared().install(m_calendar, m_github, m_navigator,
                                 m_navigator ? KeyMonitor::Navigate([this](KeyMonitor::NavKey key) {
                                     return navigate(key);
                                 })
                                             : KeyMonitor::Navigate());
}

void MainView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
