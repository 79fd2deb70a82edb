/*
 * Runs a two-pane sheet whose state is m_editing.issue: none means the search pane, an issue means
 * the date pane. Typing or a change in the store refills the candidate list. A chosen row goes
 * through choose(), and refreshPane() then brings heading, shortcuts, visible pane and focus in
 * line, so code that sets or resets the issue must call it afterwards. Day picks come back through
 * setDay(), and the buttons and Return end in save(), which hands the write to the base class.
 */
#include "issues/views/DueEditor.h"

#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaPanelDivider.h"
#include "design/OrbanaToolsDesign.h"
#include "design/RovingFocus.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "github/DueMarker.h"
#include "github/GitHubModel.h"
#include "issues/views/DueCandidateList.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The search pane lists no more rows than this.
constexpr qsizetype rowLimit = 200;

// A repo text of "app" and number 7 give "app#7".
QString editorPlace(const GitHubIssue& issue)
{
    return issue.repo + u'#' + QString::number(issue.number);
}

} // namespace

// The day starts as today by the model's clock, and a valid day in the request replaces it. Both
// are cut to the start of the local day: 14:30 on the 3rd becomes the start of the 3rd.
DueEditor::DueEditor(GitHubModel& github, DueEditing editing, const DayPickerFactory& dayPicker, QWidget* parent)
    : GitHubSheet(github, parent)
    , m_editing(std::move(editing))
    , m_day(github.clock().now().toLocalTime().date().startOfDay())
{
    // 600 × 560, or shorter where the screen is (the candidate list scrolls).
    setFixedWidth(600);
    setMaximumHeight(560);
    resize(600, 560);
    setWindowTitle(u"期日"_s);
    if (m_editing.day && m_editing.day->isValid())
        m_day = m_editing.day->toLocalTime().date().startOfDay();

    m_heading = sheetLabel(QString(), 15, QFont::Bold, [] { return OrbanaToolsDesign::primary(); });
    m_close = textButton(u"閉じる"_s, ButtonLook::Secondary);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(8);
    header->addWidget(m_heading, 1, Qt::AlignVCenter);
    header->addWidget(m_close, 0, Qt::AlignVCenter);

    // The order of adding fixes the indexes refreshPane() uses: 0 is the search pane, 1 the date
    // pane.
    m_panes = new QStackedWidget;
    m_panes->addWidget(makeSearchPane());
    m_panes->addWidget(makeDatePane(dayPicker));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(new OrbanaPanelDivider);
    column->addWidget(m_panes, 1);

    // Keys act at once (a button's own shortcut would first play its click).
    m_returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this, this, &DueEditor::returnPressed);
    // Qt gives the main Return key and the keypad's Enter different codes, so each needs its own
    // shortcut.
    m_enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this, this, &DueEditor::returnPressed);
    m_returnKey->setContext(Qt::WindowShortcut);
    m_enterKey->setContext(Qt::WindowShortcut);

    connect(&github, &GitHubModel::issuesChanged, this, &DueEditor::refreshIssues);
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    // Both calls need the widgets made above: refreshIssues() reads m_search and fills m_list,
    // refreshPane() sets the heading, the shortcuts and the panes.
    refreshIssues();
    refreshPane();
}

QWidget* DueEditor::makeSearchPane()
{
    auto* pane = new QWidget;
    m_search = new QLineEdit;
    m_search->setPlaceholderText(u"題名・リポジトリ・番号で探す"_s);
    m_search->setFont(OrbanaToolsDesign::font(13));
    m_search->setClearButtonEnabled(false);
    m_search->setAccessibleName(u"期日を付けるイシューを探す"_s);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &DueEditor::refreshCandidates);

    m_list = new DueCandidateList;
    connect(m_list, &DueCandidateList::chosen, this, &DueEditor::choose);
    // ↑ from the first row goes back to the field.
    connect(m_list, &DueCandidateList::leftAtTop, this, [this] { FocusWatch::focusByKey(m_search); });
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);
    holderColumn->addWidget(m_list);
    // The holder grows to fill the viewport, so the stretch takes the spare height and keeps a
    // short list at the top.
    holderColumn->addStretch(1);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(holder);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::ClickFocus); // it only scrolls: no Tab stop
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the holder's background filling on.
    holder->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* field = new QVBoxLayout;
    field->setContentsMargins(14, 14, 14, 14);
    field->addWidget(m_search);
    column->addLayout(field);
    column->addWidget(m_scroll, 1);
    return pane;
}

QWidget* DueEditor::makeDatePane(const DayPickerFactory& dayPicker)
{
    auto* pane = new QWidget;
    m_issueTitle = sheetLabel(QString(), 15, QFont::DemiBold, [] { return OrbanaToolsDesign::primary(); });
    m_issuePlace = sheetLabel(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); });
    auto* issueColumn = new QVBoxLayout;
    issueColumn->setSpacing(4);
    issueColumn->addWidget(m_issueTitle);
    issueColumn->addWidget(m_issuePlace);

    // The factory must not call the callback before it returns: setDay() calls m_calendar.show,
    // which is still empty until this assignment is done.
    m_calendar = dayPicker(m_day, github().clock(), [this](const QDateTime& day) { setDay(day); });
    m_calendar.widget->setAccessibleName(u"期日"_s);

    auto* note = sheetLabel(u"期日は、このイシューの本文の最後に、画面には見えない印として書きます。見られるのは、このイシューを見られる人だけです。"_s,
                       11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); });

    m_save = textButton(u"期日を付ける"_s, ButtonLook::Primary);
    m_remove = textButton(u"期日を外す"_s, ButtonLook::Secondary);
    m_another = textButton(u"ほかのイシューを選ぶ"_s, ButtonLook::Secondary);
    // Issue and day are read at the click, so the latest pick is what gets written.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_editing.issue)
            save(*m_editing.issue, m_day);
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_editing.issue)
            save(*m_editing.issue, std::nullopt);
    });
    connect(m_another, &QPushButton::clicked, this, &DueEditor::chooseAnother);

    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->addLayout(issueColumn);
    column->addWidget(m_calendar.widget, 0, Qt::AlignLeft);
    column->addWidget(note);
    column->addWidget(failureLabel());
    column->addStretch(1);
    column->addLayout(buttonRow({m_save, m_remove, m_another}));
    return pane;
}

QString DueEditor::title() const
{
    return m_heading->text();
}

QString DueEditor::query() const
{
    return m_search->text();
}

// Setting a different text emits textChanged, which refreshes the rows; no further call is needed
// here.
void DueEditor::setQuery(const QString& query)
{
    m_search->setText(query);
}

QList<GitHubIssue> DueEditor::candidates() const
{
    return m_searchIndex.candidates(query());
}

const QList<GitHubIssue>& DueEditor::shownCandidates() const
{
    return m_list->candidates();
}

QString DueEditor::emptyText() const
{
    return m_list->emptyText();
}

// An invalid day leaves both m_day and the calendar as they were. A pick in the calendar also
// comes through here, so show() is called back on the widget that reported it.
void DueEditor::setDay(const QDateTime& day)
{
    if (!day.isValid())
        return;
    m_day = day.toLocalTime().date().startOfDay();
    m_calendar.show(m_day);
}

// Searches run on this index, not on the store, so it is made again when the issues change. The
// typed text is kept and applied to the new index. An issue already chosen is a separate copy and
// is not touched.
void DueEditor::refreshIssues()
{
    m_searchIndex = DueSearch(github().issues());
    refreshCandidates();
}

// The limit applies to the rows only: with 250 matches the list gets 200, while candidates() still
// returns 250.
void DueEditor::refreshCandidates()
{
    const QString empty = m_searchIndex.isEmpty() ? u"開いているイシューを読み込んでいます"_s : u"見つかりません"_s;
    m_list->setCandidates(m_searchIndex.candidates(query(), rowLimit), empty);
}

// An issue without a due day, or with one that does not parse, keeps the day picked before, so the
// same day can be given to several issues in turn.
void DueEditor::choose(const GitHubIssue& issue)
{
    m_editing.issue = issue;
    if (issue.due) {
        if (const auto parsed = DueMarker::formatter().parse(*issue.due))
            m_day = parsed->date().startOfDay();
    }
    // Also passes the new m_day to the calendar, which the assignment above does not do.
    refreshPane();
}

// Does nothing while a write runs, so the pane with the failure label stays in view until the
// write ends.
void DueEditor::chooseAnother()
{
    if (saving())
        return;
    m_editing.issue.reset();
    refreshPane();
}

void DueEditor::refreshPane()
{
    const bool searching = !m_editing.issue;
    m_heading->setText(searching ? u"期日を付けるイシューを選ぶ"_s : u"期日を選ぶ"_s);
    // An enabled window shortcut would take Return before the search field or the rows could see
    // it.
    m_returnKey->setEnabled(!searching);
    m_enterKey->setEnabled(!searching);
    if (searching) {
        m_panes->setCurrentIndex(0);
        m_search->setFocus();
        // Everything below reads the chosen issue, which is none here.
        return;
    }
    const GitHubIssue& issue = *m_editing.issue;
    m_issueTitle->setText(issue.title);
    QString where = editorPlace(issue);
    if (issue.due)
        where += u"・いまの期日 "_s + *issue.due;
    m_issuePlace->setText(where);
    m_calendar.show(m_day);
    m_remove->setVisible(bool(issue.due));
    // Switch before setting the focus below: QStackedWidget may move the focus itself when its
    // page changes.
    m_panes->setCurrentIndex(1);
    refreshButtons();
    refreshFooter();
    // The next step is the day: the calendar takes the keyboard, its ring
    // showing when the keys chose the issue.
    m_calendar.widget->setFocus(Qt::OtherFocusReason);
}

// The result of enterFromAbove() decides the key's fate: true swallows it, false lets the line
// edit have it. The type check must come before the cast, which holds only for key events.
bool DueEditor::eventFilter(QObject* watched, QEvent* event)
{
    // ↓ in the search field goes down into the rows.
    if (watched == m_search && event->type() == QEvent::KeyPress
        && RovingFocus::of(static_cast<QKeyEvent*>(event)) == RovingFocus::Key::Down)
        return m_list->enterFromAbove();
    return GitHubSheet::eventFilter(watched, event);
}

QAbstractButton* DueEditor::closingButton() const
{
    return m_close;
}

// The close button is left out, so the sheet can be closed during a write.
void DueEditor::refreshButtons()
{
    m_save->setEnabled(!saving());
    m_remove->setEnabled(!saving());
    m_another->setEnabled(!saving());
}

// The shortcuts are switched by pane, not by saving(), so a second Return during a write is
// stopped here.
void DueEditor::returnPressed()
{
    // Return is the date pane's "期日を付ける"; the search has no default.
    if (m_editing.issue && !saving())
        save(*m_editing.issue, m_day);
}

// The lambda holds copies because `issue` may refer into m_editing, which can change or go away
// with the sheet.
void DueEditor::save(const GitHubIssue& issue, std::optional<QDateTime> day)
{
    startWrite([issue, day](GitHubModel& github) { return github.setDue(issue, day); });
}

} // namespace tessaly
