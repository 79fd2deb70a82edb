/*
 * Shows the issues of the navigator's current scope on one scrolling page, under a bar with title,
 * count and search. Changes of scope, search or store lead to refresh(), which lets followLoad()
 * start or drop a milestone's load, then builds the entries together with the lists they point
 * into and hands both to the rows. A load runs as a coroutine and reports back with a run number,
 * so that a late answer is ignored. A new selection takes the lighter way through
 * followSelection() and reveal(). While dormant, both ways just leave a bit that setDormant(false)
 * acts on.
 */
#include "github_ui/IssueListView.h"

#include "design/BusyIndicator.h"
#include "design/LineLabel.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "core/Cancel.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "github/DueEditing.h"
#include "github/DueMarker.h"
#include "github/GitHubModel.h"
#include "github_ui/IssueRows.h"
#include "github_ui/MilestoneHeader.h"
#include "issues/views/CloseIssueSheet.h"
#include "model/CalendarModel.h"
#include "platform/DesktopMotion.h"
#include "platform/UrlOpener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int barHeight = 54;

// The count stands in full-width brackets: "マイルストーン" with 2 gives "マイルストーン（2）".
QString counted(const QString& name, qsizetype count)
{
    return name + u"（"_s + QString::number(count) + u"）"_s;
}

// Changes the text colour in a copy of the label's palette and leaves its other colours alone. The
// colour is fixed until this is called again.
void setColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The arguments are taken by value because the coroutine outlives the call that starts it;
// references could dangle across the co_await. `done` gets either a list or a failure text, and is
// not called when the load is cancelled or the store or view is gone.
QCoro::Task<> loadMilestone(QPointer<IssueListView> view, QPointer<GitHubModel> github, GitHubMilestone milestone,
                            std::function<void(std::optional<QList<GitHubIssue>>, std::optional<QString>)> done)
{
    std::optional<QList<GitHubIssue>> list;
    std::optional<QString> failure;
    try {
        if (!github)
            co_return;
        list = co_await github->issues(std::move(milestone));
    } catch (const Cancelled&) {
        // Being cancelled is no failure to show, so the view is left as it is.
        co_return;
    } catch (...) {
        failure = problemFrom(std::current_exception()).message;
    }
    // The view may have been destroyed while the load was waiting.
    if (view)
        done(std::move(list), std::move(failure));
}

// What a dormant list has missed.
constexpr unsigned MissedRows = 1;
// Separate bits, so that both can be noted at once: 1 | 2 = 3 makes waking redo the rows and the
// selection.
constexpr unsigned MissedSelection = 2;

} // namespace

// The widgets are made without parents and get them from the layouts and the scroll area. The rows
// are created in the body, before the signals that reach them are connected, and the first
// refresh() comes last, when everything it touches exists.
IssueListView::IssueListView(CalendarModel& model, GitHubModel& github, GitHubNavigator& nav, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_github(github)
    , m_nav(nav)
    , m_title(new LineLabel)
    , m_count(new QLabel)
    , m_search(new QLineEdit)
    , m_scroll(new QScrollArea)
    , m_page(new QWidget)
    , m_progressBox(new QWidget)
    , m_progress(new BusyIndicator(BusyIndicator::Size::Small))
    , m_failure(new WrapLabel)
{
    setObjectName(u"IssueListView"_s);

    // The bar.
    auto* bar = new QWidget;
    // One pixel less than barHeight, leaving room for the divider placed under the bar.
    bar->setFixedHeight(barHeight - 1);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(18, 0, 18, 0);
    barRow->setSpacing(12);
    // The title takes its own width and is cut with an ellipsis when the
    // bar is short of room; the count follows it at once.
    m_title->setFont(OrbanaToolsDesign::font(15, QFont::Bold));
    m_title->setColour([] { return OrbanaToolsDesign::primary(); });
    QFont digits = OrbanaToolsDesign::font(11.5);
    m_count->setFont(digits);
    m_count->setTextFormat(Qt::PlainText);
    m_search->setPlaceholderText(u"題名・リポジトリ・番号で探す"_s);
    m_search->setAccessibleName(u"イシューを探す"_s);
    m_search->setAccessibleDescription(m_search->placeholderText());
    m_search->setFont(OrbanaToolsDesign::font(13));
    m_search->setMaximumWidth(300);
    m_search->setMinimumWidth(160);
    m_search->setClearButtonEnabled(false);
    barRow->addWidget(m_title, 0);
    barRow->addWidget(m_count, 0);
    barRow->addStretch(1);
    barRow->addWidget(m_search, 1);

    // The page under it.
    m_pageColumn = new QVBoxLayout(m_page);
    m_pageColumn->setContentsMargins(0, 0, 0, 16);
    m_pageColumn->setSpacing(0);
    // The rows act through these callbacks alone: what a click or key on a row means for the
    // navigator, the store or the desktop is decided here.
    m_rows = new IssueRows(github.clock(),
                           IssueRows::Actions{
                               [this](const GitHubIssue& issue) { m_nav.select(GitHubNavigator::Item(issue), m_model); },
                               [this](const GitHubMilestone& m) { m_nav.select(GitHubNavigator::Item(m), m_model); },
                               [this](const GitHubMilestone& m) {
                                   // Opening a milestone also gives the list the keys, so that the
                                   // arrows go on among its issues.
                                   m_nav.setScope(GitHubScope::milestone(m.id));
                                   m_nav.setColumn(GitHubNavigator::Column::List);
                               },
                               [this](const GitHubIssue& issue) { askToClose(issue); },
                               [this](const GitHubIssue& issue) {
                                   DueEditing editing;
                                   editing.issue = issue;
                                   // An issue without a due day, or with one that cannot be
                                   // parsed, starts the editing with no day chosen.
                                   if (issue.due)
                                       editing.day = DueMarker::formatter().parse(*issue.due);
                                   m_github.setEditing(editing);
                               },
                               [](const GitHubIssue& issue) {
                                   // An empty or malformed address opens nothing.
                                   const QUrl url(issue.url, QUrl::StrictMode);
                                   if (!issue.url.isEmpty() && url.isValid())
                                       UrlOpener::open(url);
                               },
                               // The list taken by Tab is the column the keys walk.
                               [this](Qt::FocusReason reason) {
                                   if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                                       m_nav.setColumn(GitHubNavigator::Column::List);
                               },
                           });
    // The busy mark sits in a box of its own, so that refresh() can change the padding around it
    // and show or hide the two together.
    auto* progressRow = new QHBoxLayout(m_progressBox);
    progressRow->addWidget(m_progress, 0, Qt::AlignLeft | Qt::AlignVCenter);
    progressRow->addStretch(1);
    m_failure->setFont(OrbanaToolsDesign::font(11.5));
    m_failure->setColour([] { return OrbanaToolsDesign::red(); });
    m_failure->setContentsMargins(18, 18, 18, 18);
    m_pageColumn->addWidget(m_rows);
    m_pageColumn->addWidget(m_progressBox);
    m_pageColumn->addWidget(m_failure);
    // Takes up the spare height when the page is shorter than the view, keeping the rows at the
    // top.
    m_pageColumn->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_page);
    // After setWidget(), which turns the automatic background on; the view's own background is
    // meant to show through.
    m_page->setAutoFillBackground(false);
    // The pinned section header follows the scrolling.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_rows, qOverload<>(&QWidget::update));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(new OrbanaPanelDivider(false));
    column->addWidget(m_scroll, 1);

    // textEdited is sent for the user's typing and not for setText(), so text put in by the
    // navigator does not come back here as a new query.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_nav.setQuery(text); });
    connect(&m_nav, &GitHubNavigator::queryChanged, this, [this] {
        // Setting the same text again would move the cursor to the end in the middle of typing.
        if (m_search->text() != m_nav.query())
            m_search->setText(m_nav.query());
        refresh();
    });
    connect(&m_nav, &GitHubNavigator::scopeChanged, this, &IssueListView::refresh);
    connect(&m_nav, &GitHubNavigator::columnChanged, this,
            [this] { m_rows->setFocused(m_nav.column() == GitHubNavigator::Column::List); });
    // A new list of the store's issues is shown in a pass after the one
    // that published it, where every other view makes its rows afresh too.
    // Hidden, the rows and the navigator let the store's old list go at once
    // (they are made again before the list shows), so that a tab out of
    // sight all day keeps no second list after each sync.
    connect(&m_github, &GitHubModel::issuesChanged, this, [this] {
        if (m_dormancy.dormant()) {
            m_rows->setEntries({}, {});
            m_nav.letGoOfLists();
        }
        // Asked for while dormant too: the queued refresh() then notes MissedRows, and waking
        // makes the emptied rows again.
        refreshSoon();
    });
    // The rows of the scopes of all issues, of those with a due day and of a
    // repository are the issues alone; the busy mark is only there while the
    // store has no issues. A sync that ends, or that brings the milestones
    // after the issues, leaves them as they are: thousands of rows are not
    // made again for nothing.
    connect(&m_github, &GitHubModel::milestonesChanged, this, [this] {
        const GitHubScope::Kind kind = m_nav.scope().kind();
        if (kind == GitHubScope::Kind::Project || kind == GitHubScope::Kind::Milestone)
            refresh();
    });
    connect(&m_github, &GitHubModel::loadingChanged, this, [this] {
        if (m_github.issues().isEmpty())
            refresh();
    });
    connect(&m_github, &GitHubModel::milestoneIssuesChanged, this, [this](const QString& id) {
        // A close or due change of an issue of the shown milestone.
        const std::optional<GitHubMilestone> shown = shownMilestone();
        // Changes of other milestones do not concern this list. While no issues are held, the view
        // is still waiting for its load or showing its failure, and stays so.
        if (!shown || shown->id != id || !m_milestoneIssues)
            return;
        // Taken from the store's cache, without a new load.
        m_milestoneIssues = m_github.cachedIssues(*shown);
        refresh();
    });
    connect(&m_model, &CalendarModel::selectedChanged, this, &IssueListView::followSelection);
    // A close under way shows on its row, whichever view sent it.
    m_rows->setCloseUnderWay([this](const QString& id) { return m_github.closing(id).has_value(); });
    connect(&m_github, &GitHubModel::closingChanged, m_rows, &IssueRows::closeUnderWayChanged);
    // The count is a plain QLabel with a fixed palette, so its colour has to be set afresh when
    // the appearance changes.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        setColour(m_count, OrbanaToolsDesign::muted());
        update();
    });
    setColour(m_count, OrbanaToolsDesign::muted());

    // The signals tell of later changes only, so the present column, selection and query are taken
    // over once by hand.
    m_rows->setFocused(m_nav.column() == GitHubNavigator::Column::List);
    m_rows->setSelectionID(GitHubNavigator::selectionID(m_model));
    m_search->setText(m_nav.query());
    refresh();
}

// The sheet is a child of the window, not of this view, and would otherwise stay open after it.
// Closing also deletes it.
IssueListView::~IssueListView()
{
    if (m_sheet)
        m_sheet->close();
}

// Looks the milestone up by its id on each call, so a renamed or moved one is seen as the store
// now has it. The result is empty both for other kinds of scope and for a milestone no longer in
// the store's list.
std::optional<GitHubMilestone> IssueListView::shownMilestone() const
{
    if (m_nav.scope().kind() != GitHubScope::Kind::Milestone)
        return std::nullopt;
    for (const GitHubMilestone& m : m_github.milestones()) {
        if (m.id == m_nav.scope().payload())
            return m;
    }
    return std::nullopt;
}

QString IssueListView::title() const
{
    const GitHubScope& scope = m_nav.scope();
    switch (scope.kind()) {
    case GitHubScope::Kind::Project:
    case GitHubScope::Kind::Repo:
        return scope.payload();
    case GitHubScope::Kind::Milestone:
        // A milestone missing from the store has no title to show, so the general word stands in.
        if (const std::optional<GitHubMilestone> m = shownMilestone())
            return u"⚑ "_s + m->title;
        return u"マイルストーン"_s;
    case GitHubScope::Kind::Due:
        return u"期日のあるイシュー"_s;
    case GitHubScope::Kind::All:
        return u"すべてのイシュー"_s;
    }
    return {};
}

// refresh() uses this for projects and milestones; for the other scopes it counts the groups it
// has built anyway. Two milestones and five issues read "マイルストーン 2・イシュー 5件".
QString IssueListView::countText() const
{
    const GitHubScope& scope = m_nav.scope();
    switch (scope.kind()) {
    case GitHubScope::Kind::Milestone:
        // Without a list, loading or failed, the count stays blank rather than claiming 0.
        if (!m_milestoneIssues)
            return {};
        return QString::number(m_nav.matching(*m_milestoneIssues).size()) + u"件"_s;
    case GitHubScope::Kind::Project: {
        const GitHubNavigator::Source source = GitHubNavigator::Source::of(m_github);
        return u"マイルストーン "_s + QString::number(GitHubNavigator::projectMilestones(scope.payload(), source).size())
            + u"・イシュー "_s + QString::number(m_nav.issues(source).size()) + u"件"_s;
    }
    default:
        return QString::number(m_nav.issues(m_github).size()) + u"件"_s;
    }
}

// Tells an empty scope apart from a search that found nothing.
QString IssueListView::emptyText() const
{
    return m_nav.query().isEmpty() ? u"ここに出すイシューはありません"_s : u"見つかりません"_s;
}

CloseIssueSheet* IssueListView::closeSheet() const
{
    return m_sheet;
}

MilestoneHeader* IssueListView::milestoneHeader() const
{
    return m_header;
}

BusyIndicator* IssueListView::progress() const
{
    // isVisibleTo() asks whether the box would show if this view did, so the answer is right even
    // while the view itself is hidden.
    return m_progressBox->isVisibleTo(this) ? m_progress : nullptr;
}

WrapLabel* IssueListView::failureLabel() const
{
    return m_failure->isVisibleTo(this) ? m_failure : nullptr;
}

// Called by each refresh that is not held back, but acts only when the shown milestone has
// changed. Refreshing the same one therefore does not load it again, not even after a failure.
void IssueListView::followLoad()
{
    const std::optional<GitHubMilestone> milestone = shownMilestone();
    const std::optional<QString> key = milestone ? std::optional(milestone->id) : std::nullopt;
    if (key == m_loadKey)
        return;
    m_loadKey = key;
    // Raised even when the new scope is no milestone, which makes a load still under way out of
    // date. Going from a milestone on run 4 to all issues (5) and back (6), the answer of run 4 is
    // dropped.
    const quint64 run = ++m_loadRun;
    // Cleared before anything else is shown, so that one milestone's issues or error do not appear
    // under another.
    m_milestoneIssues.reset();
    m_loadFailure.reset();
    if (!milestone)
        return;
    // Issues already in the store's cache can show at once; the load still runs and replaces them.
    m_milestoneIssues = m_github.cachedIssues(*milestone);
    QPointer<IssueListView> self(this);
    detach(loadMilestone(self, &m_github, *milestone,
                         [self, run](std::optional<QList<GitHubIssue>> list, std::optional<QString> failure) {
                             // Only the latest load may show what it found.
                             if (!self || self->m_loadRun != run)
                                 return;
                             if (list)
                                 self->m_milestoneIssues = std::move(list);
                             else
                                 self->m_loadFailure = std::move(failure);
                             // followLoad() finds the key unchanged in this refresh, so an answer
                             // does not start another load. If the view is dormant, the result is
                             // already stored and is shown on waking.
                             self->refresh();
                         }));
}

void IssueListView::setDormant(bool dormant)
{
    if (dormant) {
        m_dormancy.sleep();
        return;
    }
    // The rows come before the selection: reveal() needs the new rows to find the selected one,
    // and refresh() itself does not scroll to it.
    const unsigned missed = m_dormancy.wake();
    if (missed & MissedRows)
        refresh();
    if (missed & MissedSelection)
        followSelection();
}

void IssueListView::refreshSoon()
{
    // Asks made before the queued call has run are folded into one refresh.
    if (std::exchange(m_refreshAsked, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh() in the meantime has cleared the flag and done the work, so the
            // queued call has nothing left to do.
            if (m_refreshAsked)
                refresh();
        },
        Qt::QueuedConnection);
}

// Makes the whole page afresh from the navigator and the store. Each scope's case just fills the
// local entries and flags, and the widgets below the bar are brought into line after the switch.
void IssueListView::refresh()
{
    // Cleared even when dormant, or later asks would be taken for ones still waiting.
    m_refreshAsked = false;
    if (m_dormancy.miss(MissedRows))
        return;
    // Comes first, because the count and the rows read the milestone's issues, which this may
    // clear or replace.
    followLoad();
    m_title->setText(title());
    // A milestone's flag is drawn; it is said as the word.
    if (const std::optional<GitHubMilestone> m = m_nav.scope().kind() == GitHubScope::Kind::Milestone
                                                     ? shownMilestone()
                                                     : std::nullopt)
        m_title->setAccessibleName(u"マイルストーン "_s + m->title);
    else
        m_title->setAccessibleName(QString());

    const GitHubScope& scope = m_nav.scope();
    // The count of the plain scopes comes with their groups below.
    const bool plain = scope.kind() == GitHubScope::Kind::Due || scope.kind() == GitHubScope::Kind::All
        || scope.kind() == GitHubScope::Kind::Repo;
    if (!plain)
        m_count->setText(countText());
    const GitHubNavigator::Source source = GitHubNavigator::Source::of(m_github);
    QList<IssueRows::Entry> entries;
    // The lists the rows point into, held with them.
    IssueRows::Lists lists;
    bool busy = false;
    int busyPadding = 30;
    std::optional<QString> failure;
    std::optional<GitHubMilestone> headerFor;

    // Rows of the groups' issues, each a pointer into a list held above.
    const auto addGroups = [&entries](const std::vector<std::vector<const GitHubIssue*>>& groups,
                                      const QString& prefix) {
        for (size_t g = 0; g < groups.size(); ++g) {
            // Empty groups get no header. The index g also picks the name, so the groups must come
            // in the order of groupNames().
            if (groups[g].empty())
                continue;
            const QString& name = GitHubNavigator::groupNames()[qsizetype(g)];
            entries.append(IssueRows::Entry::header(prefix + counted(name, qsizetype(groups[g].size())),
                                                    name == GitHubNavigator::overdueGroup()));
            for (const GitHubIssue* issue : groups[g])
                entries.append(IssueRows::Entry::of(*issue));
        }
    };

    switch (scope.kind()) {
    case GitHubScope::Kind::Project: {
        lists.milestones = GitHubNavigator::projectMilestones(scope.payload(), source);
        // Read through const references: a non-const access could make the list copy its data, and
        // the entries hold addresses of its elements.
        const QList<GitHubMilestone>& ms = lists.milestones;
        if (!ms.isEmpty()) {
            entries.append(IssueRows::Entry::header(counted(u"マイルストーン"_s, ms.size()), false));
            for (const GitHubMilestone& m : ms)
                entries.append(IssueRows::Entry::of(m));
        }
        // Sets the loose issues apart from the milestones listed above them; with no milestones
        // there is nothing to tell them from.
        const QString prefix = ms.isEmpty() ? QString() : u"マイルストーンなし・"_s;
        lists.issues.append(m_nav.projectLooseIssues(scope.payload(), source));
        const QList<GitHubIssue>& loose = lists.issues.constFirst();
        addGroups(GitHubNavigator::groupRefs(loose, source.now), prefix);
        // The note needs both parts to be empty: milestones without loose issues are still
        // something to show.
        if (ms.isEmpty() && loose.isEmpty())
            entries.append(IssueRows::Entry::note(emptyText()));
        break;
    }
    case GitHubScope::Kind::Milestone: {
        const std::optional<GitHubMilestone> m = shownMilestone();
        // With headerFor left empty, a header still standing from before is removed further down.
        if (!m) {
            entries.append(IssueRows::Entry::note(u"このマイルストーンは閉じたか、見つかりません"_s));
            break;
        }
        headerFor = m;
        // A held list wins over a failure, so when loading anew fails, the cached issues stay on
        // the page. With neither, the load has not answered yet.
        if (m_milestoneIssues) {
            lists.issues.append(GitHubNavigator::milestoneOrder(m_nav.matching(*m_milestoneIssues)));
            const QList<GitHubIssue>& list = lists.issues.constFirst();
            if (list.isEmpty()) {
                entries.append(IssueRows::Entry::note(emptyText()));
            } else {
                // An issue that does not say whether it is closed counts as open: of 5 issues with
                // 2 marked closed, the header says 3 open and 2 closed.
                const qsizetype closed = std::count_if(list.begin(), list.end(), [](const GitHubIssue& issue) {
                    return issue.closed.value_or(false);
                });
                entries.append(IssueRows::Entry::header(u"イシュー（開いている "_s + QString::number(list.size() - closed)
                                                            + u"・閉じた "_s + QString::number(closed) + u"）"_s,
                                                        false));
                for (const GitHubIssue& issue : list)
                    entries.append(IssueRows::Entry::of(issue));
            }
        } else if (m_loadFailure) {
            failure = m_loadFailure;
        } else {
            busy = true;
            busyPadding = 18;
        }
        break;
    }
    case GitHubScope::Kind::Repo:
    case GitHubScope::Kind::Due:
    case GitHubScope::Kind::All: {
        // Just the first load shows the busy mark; later syncs leave the rows standing. The count
        // is set here because leaving early skips the one below.
        if (m_github.issues().isEmpty() && m_github.loading()) {
            m_count->setText(u"0件"_s);
            busy = true;
            break;
        }
        // The scope's issues and their groups as pointers into the store's
        // list, which the rows hold: no issue is copied.
        lists.issues.append(source.issues);
        // The appended list shares its data with source.issues, so these pointers stay good after
        // `source` goes at the end of the function.
        const std::vector<std::vector<const GitHubIssue*>> groups = m_nav.scopeGroupRefs(source);
        size_t scoped = 0;
        for (const std::vector<const GitHubIssue*>& group : groups)
            scoped += group.size();
        m_count->setText(QString::number(scoped) + u"件"_s);
        // Room for the issues, a header per group and the note: 40 issues in 3 groups reserve 44.
        entries.reserve(qsizetype(scoped + groups.size()) + 1);
        if (scoped == 0)
            entries.append(IssueRows::Entry::note(emptyText()));
        addGroups(groups, QString());
        break;
    }
    }

    // The milestone header: one per shown milestone, kept while it is shown.
    if (m_header && (!headerFor || m_header->milestone().id != headerFor->id)) {
        for (QWidget* gone : {static_cast<QWidget*>(m_header.data()), m_headerLine.data()}) {
            if (gone) {
                // deleteLater() waits for the event loop, so the old header is hidden at once and
                // does not stand beside its successor until then.
                gone->hide();
                gone->deleteLater();
            }
        }
        m_header = nullptr;
        m_headerLine = nullptr;
    }
    if (headerFor) {
        // A new header and its divider go in at places 0 and 1, above the rows. The same milestone
        // updates the header it has instead of getting a new one.
        if (!m_header) {
            m_header = new MilestoneHeader(m_github, *headerFor, m_milestoneIssues);
            m_headerLine = new OrbanaPanelDivider(false);
            m_pageColumn->insertWidget(0, m_header);
            m_pageColumn->insertWidget(1, m_headerLine);
        } else {
            m_header->setMilestone(*headerFor);
            m_header->setIssues(m_milestoneIssues);
        }
    }

    // Entries and lists are handed over together, since the entries point into the lists. Moving a
    // QList passes its storage on, so the addresses still hold.
    m_rows->setEntries(std::move(entries), std::move(lists));
    m_rows->setSelectionID(GitHubNavigator::selectionID(m_model));
    m_progressBox->layout()->setContentsMargins(busyPadding, busyPadding, busyPadding, busyPadding);
    m_progressBox->setVisible(busy);
    m_failure->setText(failure.value_or(QString()));
    m_failure->setVisible(failure.has_value());
}

// The mark follows the selection whatever the column, but the page scrolls just while the list has
// the keys, so a choice made elsewhere does not move it.
void IssueListView::followSelection()
{
    if (m_dormancy.miss(MissedSelection))
        return;
    const std::optional<QString> id = GitHubNavigator::selectionID(m_model);
    m_rows->setSelectionID(id);
    if (id && m_nav.column() == GitHubNavigator::Column::List)
        reveal(*id);
}

void IssueListView::reveal(const QString& id)
{
    // An item that has no row in the present scope gives a null rectangle, and nothing scrolls.
    const QRect row = m_rows->rowRect(id);
    if (row.isNull())
        return;
    // The page may not have followed the rows' new height yet.
    m_page->layout()->activate();
    // Turned from the rows' coordinates into the page's, because a milestone header may stand
    // above the rows. The 1 added to the bottom makes it the first pixel below the row.
    const int top = m_rows->y() + row.top();
    const int bottom = m_rows->y() + row.bottom() + 1;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int view = m_scroll->viewport()->height();
    // The header of the row's section stays pinned at the top of the view
    // while the section scrolls beneath it: the row goes below it whole.
    const qsizetype header = m_rows->pinnedHeaderAt(row.top());
    const int covered = header >= 0 ? m_rows->entryRect(header).height() : 0;
    int target = bar->value();
    // The space under the pinned header counts as hidden. With a header of 28 and the bar at 290,
    // a row at 300 is partly covered, so the target is 300 - 28 = 272.
    if (top - covered < target)
        target = top - covered;
    else if (bottom > target + view)
        target = bottom - view;
    // Kept within the bar's range; near the top or the end the page may move less than asked, or
    // not at all.
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    if (m_scrolling)
        m_scrolling->stop();
    // A hidden list jumps straight to the row, so that it is in place when the list is shown.
    if (DesktopMotion::reduced() || !isVisible()) {
        bar->setValue(target);
        return;
    }
    // No start value is set, so the motion begins wherever the bar is, also after an interrupted
    // scroll.
    m_scrolling = new QPropertyAnimation(bar, "value", this);
    m_scrolling->setDuration(100);
    m_scrolling->setEasingCurve(QEasingCurve::OutCubic);
    m_scrolling->setEndValue(target);
    m_scrolling->start(QAbstractAnimation::DeleteWhenStopped);
}

void IssueListView::askToClose(const GitHubIssue& issue)
{
    // One sheet at a time: asking about another issue closes the sheet still open.
    if (m_sheet)
        m_sheet->close();
    m_closing = issue;
    auto* sheet = new CloseIssueSheet(m_github, issue);
    m_sheet = sheet;
    m_sheetObject = sheet;
    // As a dialog of the window the sheet stays a window of its own, and being window modal it
    // blocks that window alone. Setting the parent hides a widget, so show() comes last.
    sheet->setParent(window(), Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Compared as a plain object: while it is destroyed the sheet is no
    // CloseIssueSheet any more.
    connect(sheet, &QObject::destroyed, this, [this](QObject* gone) {
        // A closed sheet is destroyed later, perhaps after a new one has taken its place.
        // m_sheetObject then names the new one, and the old one's end must not clear the issue
        // being asked about.
        if (m_sheetObject == gone || m_sheet.isNull()) {
            m_closing.reset();
            m_sheetObject = nullptr;
        }
    });
    sheet->show();
}

// Fills the background for the whole view; the viewport and the page leave theirs unpainted.
void IssueListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
