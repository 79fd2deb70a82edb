/*
 * Shows issues, milestones, section headers and notes as one widget that paints its rows itself;
 * child widgets exist just for the selected issue's chip and buttons. setEntries takes the entries
 * with the lists they point into, measures the titles, then lays out rows and places the buttons.
 * Painting, hit testing and button geometry read the resulting m_tops and m_heights, so these must
 * match m_entries and m_selectedEntry before any of them run. Clicks go out through the Actions
 * callbacks; the selection changes through setSelectionID, which refits the rows concerned.
 */
#include "github_ui/IssueRows.h"

#include "design/BusyIndicator.h"
#include "design/FocusPlaces.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PlainToolTip.h"
#include "design/Symbol.h"
#include "design/TextButton.h"
#include "design/WidgetAccessible.h"
#include "core/Clock.h"
#include "github/DueMarker.h"
#include "issues/views/ScrivelButton.h"
#include "panels/GitHubLinkButton.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int rowSide = 18;
// Kept above and below a row's content; placeButtons counts on it too when it sets the buttons on
// their own line.
constexpr int vertical = 10;
constexpr int spacing = 14;
// Between a button and the busy indicator of its work.
constexpr int busySpacing = 6;
// Kept free at the text's trailing side even in a row without buttons.
constexpr int minSpacer = 8;
// Between the text and the selected row's buttons on a line of their own.
constexpr int buttonLineGap = 6;
// The title a selected row keeps readable beside its buttons: this share
// of the row, and no fewer than this many (full-width) characters.
constexpr qreal readableShare = 0.4;
// Measured by the width of あ in the title font, see readableTitleWidth.
constexpr int readableCharacters = 12;

// Striking out does not change a character's width, so titles are measured with the open variant
// for both states.
QFont titleFont(bool closed)
{
    QFont f = OrbanaToolsDesign::font(14, QFont::DemiBold);
    f.setStrikeOut(closed);
    return f;
}
QFont rowSmallFont() { return OrbanaToolsDesign::font(11.5); }
QFont rowLabelFont() { return OrbanaToolsDesign::font(10.5); }
QFont chipFont()
{
    QFont f = OrbanaToolsDesign::font(12.5, QFont::DemiBold);
    return f;
}
QFont undatedChipFont() { return OrbanaToolsDesign::font(12.5); }
QFont headerFont() { return OrbanaToolsDesign::font(12, QFont::Bold); }
QFont noteFont() { return OrbanaToolsDesign::font(13); }

int titleLine() { return QFontMetrics(titleFont(false)).height(); }
int smallLine() { return QFontMetrics(rowSmallFont()).height(); }
// 14 above and 6 below the text: the same margins paintHeader takes off the rectangle again.
int headerHeight() { return 14 + QFontMetrics(headerFont()).height() + 6; }

// Multiplies the alpha the colour already has, so a translucent colour gets fainter still.
QColor rowWithAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// An issue whose closed state is unset counts as open.
bool closedIssue(const GitHubIssue& issue)
{
    return issue.closed.value_or(false);
}

// The due moment becomes a day through the UTC formatter, while today() goes through
// DueMarker::formatter(); the two day strings are then compared as text.
std::optional<QString> milestoneDay(const GitHubMilestone& milestone)
{
    if (!milestone.dueOn)
        return std::nullopt;
    return DueMarker::utcFormatter().format(*milestone.dueOn);
}

// For number 12 in a repository named app this gives "app#12", with the closed note after it where
// it applies.
QString secondaryOf(const GitHubIssue& issue)
{
    QString text = issue.repoName() + u'#' + QString::number(issue.number);
    if (closedIssue(issue))
        text += u"・閉じています"_s;
    return text;
}

QString enterText() { return u"中を見る"_s; }

// Padding 8, the text, a gap of 4, the chevron rounded up to whole pixels, padding 8. paintRow
// places the text and the chevron by the same offsets, so change both together.
int enterWidth()
{
    return 8 + QFontMetrics(rowSmallFont()).horizontalAdvance(enterText()) + 4
        + int(std::ceil(Symbol::size(u"chevron.right"_s, 9).width())) + 8;
}

} // namespace

// Entries -------------------------------------------------------------------------

IssueRows::Entry IssueRows::Entry::header(QString text, bool warn)
{
    Entry e;
    e.kind = Kind::Header;
    e.text = std::move(text);
    e.warn = warn;
    return e;
}

IssueRows::Entry IssueRows::Entry::note(QString text)
{
    Entry e;
    e.kind = Kind::Note;
    e.text = std::move(text);
    return e;
}

// Keeps a pointer, not a copy: the issue must stay where it is as long as the entry is used. That
// is why setEntries is handed the lists along with the entries.
IssueRows::Entry IssueRows::Entry::of(const GitHubIssue& issue)
{
    Entry e;
    e.kind = Kind::Issue;
    e.issue = &issue;
    return e;
}

IssueRows::Entry IssueRows::Entry::of(const GitHubMilestone& milestone)
{
    Entry e;
    e.kind = Kind::Milestone;
    e.milestone = &milestone;
    return e;
}

// Headers and notes have no id; they give a null string and cannot be selected.
QString IssueRows::Entry::id() const
{
    if (issue)
        return issue->id;
    if (milestone)
        return milestone->id;
    return {};
}

// The chosen row's due chip, for the keyboard: over the drawn chip, it
// draws only its focus ring, and is pressed as the chip is clicked.
class IssueRows::ChipKey : public QAbstractButton {
public:
    explicit ChipKey(QWidget* parent)
        : QAbstractButton(parent)
    {
        // Tab reaches it, a click does not move the focus to it. Being a child over the drawn
        // chip, it also receives the mouse there, so a click on the selected issue's chip arrives
        // as its clicked signal and not in mouseReleaseEvent.
        setFocusPolicy(Qt::TabFocus);
        FocusWatch::install();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!FocusRing::shown(this))
            return;
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 4);
    }
};

// The view ------------------------------------------------------------------------

IssueRows::IssueRows(const Clock& clock, Actions actions, QWidget* parent)
    : QWidget(parent)
    , AccessibleItems(this)
    , m_clock(clock)
    , m_actions(std::move(actions))
    , m_link(new GitHubLinkButton(std::nullopt, u"GitHub で開く"_s, 15, this))
    , m_scrivel(new ScrivelButton(GitHubIssue(), this))
    , m_close(textButton(u"イシューを閉じる…"_s, ButtonLook::Secondary))
    , m_closeProgress(new BusyIndicator(BusyIndicator::Size::Mini, this))
    , m_chipKey(new ChipKey(this))
{
    // The button was made without a parent; this gives it its owner and its place in the list.
    m_close->setParent(this);
    m_chipKey->hide();
    // The row is looked up when the button is pressed, not bound beforehand, since the same button
    // serves whichever issue is selected at that time.
    connect(m_chipKey, &QAbstractButton::clicked, this, [this] {
        const qsizetype i = indexOf(m_selection);
        if (i >= 0 && m_entries[i].issue && m_actions.editDue)
            m_actions.editDue(*m_entries[i].issue);
    });
    m_link->hide();
    m_scrivel->hide();
    m_close->hide();
    m_closeProgress->hide();
    // The height is fixed to sizeHint(), that is to m_total, so whatever changes m_total has to
    // call updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // One Tab stop (a click takes the keyboard from the search field too),
    // the arrows walk the rows; Tab goes on to the chosen row's chip and
    // buttons.
    setFocusPolicy(Qt::StrongFocus);
    FocusWatch::setControlsAfter(this);
    // The row's buttons that go (with the row, or closed) leave the
    // keyboard on the list.
    FocusPlaces::setNext(this, [this](const QWidget* going) -> QWidget* { return going == this ? nullptr : this; });
    connect(m_close, &QPushButton::clicked, this, [this] {
        const qsizetype i = indexOf(m_selection);
        if (i >= 0 && m_entries[i].issue && m_actions.close)
            m_actions.close(*m_entries[i].issue);
    });
    // Colours are read while painting, so a repaint is enough and no layout is needed.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QString IssueRows::today() const
{
    return DueMarker::formatter().format(m_clock.now());
}

// Days are compared as text, which relies on them being written year first and padded. A missing
// day becomes "9999" and sorts after today. The comparison is strict: an issue due today is not
// overdue yet, one due yesterday is.
bool IssueRows::issueOverdue(const GitHubIssue& issue, const QString& today)
{
    if (closedIssue(issue))
        return false;
    return issue.due.value_or(u"9999"_s) < today;
}

bool IssueRows::milestoneOverdue(const GitHubMilestone& milestone, const QString& today)
{
    return milestoneDay(milestone).value_or(u"9999"_s) < today;
}

// 9 March becomes "3/9", without padding. A day that does not parse gives nothing, so its chip
// looks like that of an undated row.
std::optional<QString> IssueRows::monthDay(const std::optional<QString>& day)
{
    if (!day)
        return std::nullopt;
    const std::optional<QDateTime> date = DueMarker::formatter().parse(*day);
    if (!date)
        return std::nullopt;
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(date->date(), u"M/d"_s);
}

// Replaces the whole list. The selection's id is kept even when its row is gone; what changes then
// is m_selectedEntry, which becomes -1.
void IssueRows::setEntries(QList<Entry> entries, Lists lists)
{
    // Taken before m_entries is replaced, as it is the row's place in the old list.
    const qsizetype selectedAt = indexOf(m_selection);
    // The widths measured for a list held before and handed in again stay.
    std::vector<std::vector<float>> advances(size_t(lists.issues.size()));
    for (qsizetype l = 0; l < lists.issues.size(); ++l) {
        const QList<GitHubIssue>& list = lists.issues[l];
        for (qsizetype k = 0; k < m_lists.issues.size(); ++k) {
            // The same data pointer and size mean the same shared list, hence the same titles.
            // m_lists still holds the old data here, so its address cannot have been reused for
            // another list.
            if (m_lists.issues[k].constData() == list.constData() && m_lists.issues[k].size() == list.size()) {
                // Moved, not copied: if one list is handed in twice, the second finds an emptied
                // vector here and is filled with unmeasured widths below.
                advances[size_t(l)] = std::move(m_issueAdvances[size_t(k)]);
                break;
            }
        }
        // -1 marks a title not measured yet; issueAdvance fills it in on first use.
        advances[size_t(l)].resize(size_t(list.size()), -1.0f);
    }
    m_entries = std::move(entries);
    // Moving a list leaves its elements at their addresses, so entries that point into these lists
    // stay valid.
    m_lists = std::move(lists);
    m_issueAdvances = std::move(advances);
    // Indexes of the old entries mean nothing now; indexOf builds the table again when it needs
    // one.
    m_index.reset();
    m_titleAdvance.resize(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.issue)
            m_titleAdvance[i] = float(issueAdvance(e.issue));
        else if (e.milestone)
            m_titleAdvance[i] = float(titleAdvance(u"⚑ "_s + e.milestone->title));
        else
            m_titleAdvance[i] = 0;
    }
    // Must come before layOut(): the selected issue's row reserves room for its buttons, and
    // trailingWidth recognises it by this index.
    m_selectedEntry = m_selection ? findEntry(*m_selection) : -1;
    // A press on an old row must not be completed as a click on the new row that has the same
    // index.
    m_pressed = -1;
    m_itemStarts.reset();
    // Heights need the title widths and the selected index from above, and the buttons need the
    // finished heights.
    layOut();
    placeButtons();
    update();
    accessibleItemsChanged();
    // The selected row was in the old list and is not in the new one. Its place is remembered even
    // if the keyboard is elsewhere now, so that focusInEvent can use it later.
    if (selectedAt >= 0 && indexOf(m_selection) < 0) {
        m_goneAt = selectedAt;
        selectInPlaceOf(selectedAt);
    }
}

bool IssueRows::holdsKeyboard() const
{
    // The keyboard's, not a click's: a row closed by the mouse stays chosen
    // (its detail shows it closed).
    const QWidget* focus = window()->focusWidget();
    // The owner must have marked the list as focused, the window's focus must be on the list or
    // one of its buttons, and the window must be in keyboard navigation. The window's
    // focusWidget() answers even while the window is not the active one.
    return m_focused && focus && (focus == this || isAncestorOf(focus))
        && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void IssueRows::selectInPlaceOf(qsizetype index)
{
    // The selected row went (closed, moved out by a change) with the
    // keyboard on the list: the row that took its place is selected, as ↓
    // would, once the list has settled.
    if (!holdsKeyboard())
        return;
    // Remembered to tell, when the queued call runs, whether the selection has moved on in the
    // meantime.
    const std::optional<QString> gone = m_selection;
    QMetaObject::invokeMethod(
        this,
        [this, index, gone] {
            // Between queueing and running, another row may have been selected, the row may have
            // come back, or the keyboard may have left; in each case nothing is to be replaced.
            if (m_selection != gone || indexOf(m_selection) >= 0 || !holdsKeyboard())
                return;
            const auto selectable = [this](qsizetype i) { return m_entries[i].issue || m_entries[i].milestone; };
            qsizetype to = -1;
            // Looks from the old place downwards first. With header, A, B, note and B gone, index
            // 2 is now the note and nothing selectable follows, so the next loop goes up and finds
            // A. In an empty list the start is -1, which the check on i keeps from being read.
            for (qsizetype i = std::min(index, m_entries.size() - 1); i < m_entries.size() && to < 0; ++i)
                if (i >= 0 && selectable(i))
                    to = i;
            for (qsizetype i = std::min(index, m_entries.size()) - 1; i >= 0 && to < 0; --i)
                if (selectable(i))
                    to = i;
            if (to < 0)
                return;
            if (const auto& issue = m_entries[to].issue; issue && m_actions.selectIssue)
                m_actions.selectIssue(*issue);
            else if (const auto& milestone = m_entries[to].milestone; milestone && m_actions.selectMilestone)
                m_actions.selectMilestone(*milestone);
        },
        Qt::QueuedConnection);
}

// Finds the list whose memory holds the issue and uses its offset there as the place of the stored
// width. An issue outside the held lists is measured anew at each call.
qreal IssueRows::issueAdvance(const GitHubIssue* issue)
{
    for (qsizetype l = 0; l < m_lists.issues.size(); ++l) {
        const QList<GitHubIssue>& list = m_lists.issues[l];
        if (issue < list.constData() || issue >= list.constData() + list.size())
            continue;
        float& advance = m_issueAdvances[size_t(l)][size_t(issue - list.constData())];
        if (advance < 0)
            advance = float(titleAdvance(issue->title));
        return advance;
    }
    return titleAdvance(issue->title);
}

// Adds up the widths of single characters, each measured once, instead of shaping every title. The
// sum knows no kerning, so it serves to choose between one and two lines; paintRow still elides
// what it draws.
qreal IssueRows::titleAdvance(const QString& title)
{
    if (m_charWidths.empty())
        m_charWidths.resize(0x100);
    static const QFontMetricsF metrics(titleFont(false));
    qreal sum = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const char16_t unit = title[i].unicode();
        // A surrogate pair is one character in two units: it is measured whole, without being
        // stored, and both units are passed over. A high surrogate at the very end has no partner
        // and is measured alone below.
        if (QChar::isHighSurrogate(unit) && i + 1 < title.size()) {
            sum += metrics.horizontalAdvance(title.mid(i, 2));
            ++i;
            continue;
        }
        // A page of 256 units is made when a title first uses one of them:
        // a few pages (Latin, kana, the kanji in use), not all 65,536.
        std::vector<float>& page = m_charWidths[unit >> 8];
        if (page.empty())
            page.assign(0x100, -1.0f);
        // The upper byte chooses the page, the lower one the place in it: あ, U+3042, is at 0x42 of
        // page 0x30.
        float& width = page[unit & 0xff];
        if (width < 0)
            width = float(metrics.horizontalAdvance(QChar(unit)));
        sum += width;
    }
    return sum;
}

void IssueRows::setSelectionID(std::optional<QString> id)
{
    if (id == m_selection)
        return;
    const qsizetype before = m_selectedEntry;
    m_selection = std::move(id);
    // findEntry and not indexOf: m_selection is already the new id, for which indexOf would return
    // the old m_selectedEntry.
    m_selectedEntry = m_selection ? findEntry(*m_selection) : -1;
    const qsizetype after = m_selectedEntry;
    // The selection stands on a row again, so there is no vanished row left to replace.
    if (after >= 0)
        m_goneAt = -1;
    // The row losing the buttons and the row gaining them may both change height.
    refit({before, after});
    followSelection(before);
}

// Asked again at each layout and button placement, so the answer is not stored here. An empty
// function means no close is under way.
void IssueRows::setCloseUnderWay(std::function<bool(const QString&)> underWay)
{
    m_underWay = std::move(underWay);
    refit({indexOf(m_selection)});
}

void IssueRows::closeUnderWayChanged(const QString& issueID)
{
    // Only the selected row shows it.
    if (m_selection == issueID)
        refit({indexOf(m_selection)});
}

// A closed issue is not busy whatever the callback says, so the indicator goes once the issue is
// shown as closed.
bool IssueRows::closeUnderWay(const GitHubIssue& issue) const
{
    return !closedIssue(issue) && m_underWay && m_underWay(issue.id);
}

// Takes entry indexes, of which -1 is skipped, and needs an earlier layOut() for the same entries.
// Heights are found for the given rows alone, then the tops of the whole list are summed again if
// one of them changed.
void IssueRows::refit(std::initializer_list<qsizetype> rows)
{
    // Only these rows change their height.
    bool moved = false;
    for (const qsizetype i : rows) {
        if (i < 0)
            continue;
        const int h = heightOf(i, m_layoutWidth);
        if (h != m_heights[i]) {
            m_heights[i] = h;
            moved = true;
        }
    }
    if (moved) {
        int y = 0;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            m_tops[i] = y;
            y += m_heights[i];
        }
        // When the button line moves from one row to another, one shrinks as much as the other
        // grows: rows move, but the total stays and the parent's layout need not run.
        if (y != m_total) {
            m_total = y;
            updateGeometry();
        }
    }
    // Needed even if no height changed, since the selection or the busy state may have.
    placeButtons();
    // Unless rows moved (a title that wraps once the row's buttons take
    // their room), only these rows are painted again.
    if (moved) {
        update();
        return;
    }
    QRect dirty;
    // An index of -1 gives a null rectangle, which adds nothing to the union.
    for (const qsizetype i : rows)
        dirty |= entryRect(i);
    if (!dirty.isNull())
        update(dirty);
}

// The owner's word on whether the list is the focused part, apart from Qt's own focus. It sets the
// strength of the selected row's tint and is one of the conditions in holdsKeyboard.
void IssueRows::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    update();
    if (m_focused && accessibilityActive() && hasFocus())
        accessibleItemFocused(accessibleFocusItem());
}

void IssueRows::focusInEvent(QFocusEvent* event)
{
    if (m_actions.focused)
        m_actions.focused(event->reason());
    // Back from the detail of a row that went (closed there): the row
    // that took its place.
    if (m_goneAt >= 0 && indexOf(m_selection) < 0 && event->reason() != Qt::MouseFocusReason)
        selectInPlaceOf(m_goneAt);
    // The selected row shows the ring; the others look the same.
    update(entryRect(indexOf(m_selection)));
    // The widget's focus told (Qt does so after this), then the row it
    // stands on.
    accessibleFocusArrived();
}

void IssueRows::focusOutEvent(QFocusEvent*)
{
    update(entryRect(indexOf(m_selection)));
}

qsizetype IssueRows::indexOf(const std::optional<QString>& id) const
{
    if (!id)
        return -1;
    // The selected id is answered from m_selectedEntry without a search. Code that changes
    // m_selection or m_entries has to update m_selectedEntry before calling this.
    if (id == m_selection)
        return m_selectedEntry;
    // Built at the first lookup of another id and kept until setEntries drops it.
    if (!m_index) {
        QHash<QString, qsizetype> index;
        index.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            if (e.issue || e.milestone)
                index.insert(e.issue ? e.issue->id : e.milestone->id, i);
        }
        m_index = std::move(index);
    }
    return m_index->value(*id, -1);
}

qsizetype IssueRows::findEntry(const QString& id) const
{
    // One pass of id comparisons, without a table of thousands made for
    // one lookup.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if ((e.issue && e.issue->id == id) || (e.milestone && e.milestone->id == id))
            return i;
    }
    return -1;
}

// An index out of range, such as -1 for no row, gives a null rectangle. The rectangles derived
// from it rely on that and come out null too.
QRect IssueRows::entryRect(qsizetype index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    return QRect(0, m_tops[index], width(), m_heights[index]);
}

QRect IssueRows::rowRect(const QString& id) const
{
    return entryRect(indexOf(id));
}

// x is not looked at. The search finds the first top beyond y, and the row before it is the one
// hit: with tops 0, 34 and 84, y 34 gives index 1 and y 33 gives index 0.
qsizetype IssueRows::entryAt(const QPoint& point) const
{
    if (point.y() < 0 || point.y() >= m_total)
        return -1;
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), point.y());
    return qsizetype(it - m_tops.begin()) - 1;
}

// The row without its line of buttons, so that chip, title and enter action stay centred on the
// text when the buttons go below.
QRect IssueRows::contentRect(qsizetype index) const
{
    QRect r = entryRect(index);
    if (!r.isNull())
        r.setHeight(r.height() - buttonLine(index, r.width()));
    return r;
}

QRect IssueRows::chipRect(qsizetype index) const
{
    const QRect r = contentRect(index);
    if (r.isNull() || m_entries[index].kind == Entry::Kind::Header || m_entries[index].kind == Entry::Kind::Note)
        return {};
    // QRect::center() rounds down, as bottom() is top plus height minus 1; the added 1 makes up
    // for it. In a row of 50 from y 0 the centre is 24, and a box of 20 starts at 24 - 10 + 1 =
    // 15, leaving 15 on both sides.
    return QRect(rowSide, r.center().y() - chipHeight / 2 + 1, chipWidth, chipHeight);
}

QRect IssueRows::enterRect(qsizetype index) const
{
    const QRect r = contentRect(index);
    if (r.isNull() || m_entries[index].kind != Entry::Kind::Milestone)
        return {};
    const int w = enterWidth();
    const int h = smallLine() + 8;
    // right() is the last pixel inside the rectangle, hence the 1 added to the left edge.
    return QRect(r.right() - rowSide - w + 1, r.center().y() - h / 2 + 1, w, h);
}

// Gives the words paintChip draws, for use outside painting. Here the day comes from the clock at
// each call, there from m_todayCache; keep the cases of both the same.
QString IssueRows::chipText(qsizetype index) const
{
    const Entry& e = m_entries[index];
    const std::optional<QString> day = e.issue ? monthDay(e.issue->due)
                                               : monthDay(e.milestone ? milestoneDay(*e.milestone) : std::nullopt);
    if (!day)
        return e.issue ? u"＋ 期日"_s : u"期日なし"_s;
    return overdue(index) ? *day + u" 過ぎ"_s : *day;
}

QString IssueRows::secondaryText(qsizetype index, bool spoken) const
{
    const Entry& e = m_entries[index];
    if (e.milestone)
        return e.milestone->repoName() + u"・開いているイシュー "_s + QString::number(e.milestone->openIssues)
            + u"件"_s;
    if (!e.issue)
        return {};
    // Number, labels and milestone in the order paintRow draws them. When spoken, the flag sign is
    // replaced by the word for it.
    QStringList parts{secondaryOf(*e.issue)};
    if (e.issue->labels)
        parts += *e.issue->labels;
    if (e.issue->milestone)
        parts.append((spoken ? u"マイルストーン "_s : u"⚑ "_s) + *e.issue->milestone);
    return parts.join(u' ');
}

bool IssueRows::overdue(qsizetype index) const
{
    const Entry& e = m_entries[index];
    if (e.issue)
        return issueOverdue(*e.issue, today());
    if (e.milestone)
        return milestoneOverdue(*e.milestone, today());
    return false;
}

QString IssueRows::toolTipAt(const QPoint& point) const
{
    const qsizetype i = entryAt(point);
    if (i < 0)
        return {};
    const Entry& e = m_entries[i];
    if (e.issue && chipRect(i).contains(point))
        return e.issue->due ? u"期日を変える"_s : u"期日を付ける"_s;
    if (e.milestone && enterRect(i).contains(point))
        return u"このマイルストーンの中のイシューを並べる（→ か Enter でも）"_s;
    return {};
}

QPushButton* IssueRows::closeButton() const
{
    // isHidden() tells whether the button itself was hidden, not whether it can be seen now, so
    // the answer holds while the window is not shown.
    return m_linkShown && !m_close->isHidden() ? m_close : nullptr;
}

QAbstractButton* IssueRows::chipButton() const
{
    return m_linkShown ? m_chipKey : nullptr;
}

BusyIndicator* IssueRows::closeProgress() const
{
    return m_linkShown && !m_closeProgress->isHidden() ? m_closeProgress : nullptr;
}

qsizetype IssueRows::pinnedHeaderAt(int y) const
{
    // Walks up from the row at y to the nearest header. A y above the list counts as 0, one below
    // it finds no row and so no header.
    qsizetype at = entryAt(QPoint(0, std::max(y, 0)));
    for (; at >= 0; --at) {
        if (m_entries[at].kind == Entry::Kind::Header)
            return at;
    }
    return -1;
}

// Layout ----------------------------------------------------------------------------

int IssueRows::trailingWidth(qsizetype index) const
{
    const Entry& e = m_entries[index];
    if (e.milestone)
        return enterWidth();
    // Issue rows reserve room for buttons only while selected; a milestone row shows its enter
    // action at all times.
    if (!e.issue || index != m_selectedEntry)
        return 0;
    // Must add up the same widgets and gaps as placeButtons sets out, else the title runs under
    // the buttons or wraps too early.
    int w = m_link->sizeHint().width() + spacing + m_scrivel->sizeHint().width();
    if (!closedIssue(*e.issue))
        w += spacing + m_close->sizeHint().width();
    if (closeUnderWay(*e.issue))
        w += busySpacing + m_closeProgress->sizeHint().width();
    return w;
}

// If twelve characters take 168, a row of 600 asks for 240, its 40 percent, while a row of 400
// would give 160 and asks for 168.
int IssueRows::readableTitleWidth(int width)
{
    static const int characters = readableCharacters * QFontMetrics(titleFont(false)).horizontalAdvance(u'あ');
    return std::max(int(std::ceil(width * readableShare)), characters);
}

bool IssueRows::buttonsBelow(qsizetype index, int width) const
{
    // The selected issue's buttons stand beside its title while the title
    // keeps a readable width there, else on a line of their own under it.
    const Entry& e = m_entries[index];
    // A milestone counts as having no buttons here, so its enter action stays beside the title at
    // any width.
    const int trailing = e.issue ? trailingWidth(index) : 0;
    if (trailing == 0)
        return false;
    // What textWidth would leave for the title with the buttons beside it, before its lower limit
    // of 40. In a row of 600 that asks for 240, buttons up to 288 less the chip's width still fit
    // beside.
    const int beside = width - 2 * rowSide - chipWidth - spacing - minSpacer - spacing - trailing;
    return beside < readableTitleWidth(width);
}

int IssueRows::buttonLine(qsizetype index, int width) const
{
    if (index < 0 || index >= m_entries.size() || !buttonsBelow(index, width))
        return 0;
    // The height covers all four controls, shown or not, so the line does not change its height
    // when the indicator comes or goes.
    const int buttons = std::max({m_link->sizeHint().height(), m_scrivel->sizeHint().height(),
                                  m_close->sizeHint().height(), m_closeProgress->sizeHint().height()});
    return buttonLineGap + buttons;
}

int IssueRows::textWidth(qsizetype index, int width) const
{
    const int trailing = buttonsBelow(index, width) ? 0 : trailingWidth(index);
    // Buttons on their own line take nothing from the text. The floor of 40 keeps the width
    // positive in a very narrow row.
    return std::max(width - 2 * rowSide - chipWidth - spacing - minSpacer - (trailing > 0 ? spacing + trailing : 0), 40);
}

QRect IssueRows::titleRect(qsizetype index) const
{
    const QRect r = contentRect(index);
    if (r.isNull() || (!m_entries[index].issue && !m_entries[index].milestone))
        return {};
    const int w = textWidth(index, r.width());
    // The same test as in heightOf; if the two differed, the text would not fit the height its row
    // was given.
    const int lines = m_titleAdvance[index] > w ? 2 : 1;
    const int textHeight = lines * titleLine() + 4 + smallLine();
    // Title lines, a gap of 4 and the small line are centred together, and the title takes the
    // upper part of that block.
    return QRect(rowSide + chipWidth + spacing, r.top() + (r.height() - textHeight) / 2, w, lines * titleLine());
}

QRect IssueRows::secondaryRect(qsizetype index) const
{
    const QRect title = titleRect(index);
    if (title.isNull())
        return {};
    return QRect(title.left(), title.bottom() + 1 + 4, title.width(), smallLine());
}

IssueRows::LineHeights IssueRows::lineHeights()
{
    return {titleLine(), smallLine()};
}

int IssueRows::heightOf(qsizetype index, int width) const
{
    return heightOf(index, width, lineHeights());
}

// The line heights are handed in so that layOut reads the font metrics once and not for each of
// perhaps thousands of rows.
int IssueRows::heightOf(qsizetype index, int width, const LineHeights& lines) const
{
    const Entry& e = m_entries[index];
    switch (e.kind) {
    case Entry::Kind::Header:
        return headerHeight();
    case Entry::Kind::Note:
        // 30 above and below, as paintEntry insets the note's text.
        return 30 + QFontMetrics(noteFont()).height() + 30;
    case Entry::Kind::Issue:
    case Entry::Kind::Milestone: {
        const int titleLines = m_titleAdvance[index] > textWidth(index, width) ? 2 : 1;
        const int text = titleLines * lines.title + 4 + lines.small;
        // The taller of chip and text decides, then the buttons' own line is added, which is 0
        // when they stand beside the title.
        return vertical + std::max(chipHeight, text) + buttonLine(index, width) + vertical;
    }
    }
    return 0;
}

void IssueRows::layOut()
{
    // Before the widget has a width, 600 stands in. The width used is recorded, so refit measures
    // by the same one and resizeEvent can tell when a real one arrives.
    m_layoutWidth = width() > 0 ? width() : 600;
    m_tops.resize(m_entries.size());
    m_heights.resize(m_entries.size());
    const LineHeights lines = lineHeights();
    int y = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_tops[i] = y;
        m_heights[i] = heightOf(i, m_layoutWidth, lines);
        y += m_heights[i];
    }
    m_total = y;
    updateGeometry();
}

QSize IssueRows::sizeHint() const
{
    // The height is what counts, given the fixed vertical policy.
    return {400, m_total};
}

void IssueRows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Height alone does not affect the rows. layOut() itself may lead to a new height and so to
    // another resize event, which ends here because the width is the same.
    if (width() != m_layoutWidth) {
        layOut();
        placeButtons();
    }
}

// Needs finished row tops and heights, so it runs after layOut() or at the end of refit. Without a
// selected issue in the list it hides every control.
void IssueRows::placeButtons()
{
    const qsizetype i = indexOf(m_selection);
    const bool show = i >= 0 && m_entries[i].issue;
    // The public getters of the close button, the chip and the indicator answer null unless this
    // is set.
    m_linkShown = show;
    if (!show) {
        m_chipKey->hide();
        m_link->hide();
        m_scrivel->hide();
        m_close->hide();
        m_closeProgress->hide();
        return;
    }
    const GitHubIssue& issue = *m_entries[i].issue;
    // The chip: said as the day it shows ("期日を付ける" where it shows "＋ 期日").
    const QString chip = chipText(i);
    // The text is not painted, as ChipKey draws just its ring; it names the button.
    m_chipKey->setText(chip == u"＋ 期日"_s ? u"期日を付ける"_s : chip);
    PlainToolTip::set(m_chipKey, issue.due ? u"期日を変える"_s : u"期日を付ける"_s);
    m_chipKey->setGeometry(chipRect(i));
    m_chipKey->show();
    // Beside the title, centred on the row's content; or on their own line
    // under it, at the same trailing edge.
    QRect r = contentRect(i);
    if (const int line = buttonLine(i, r.width())) {
        const int height = line - buttonLineGap;
        // The content rectangle ends with the row's lower padding, so the line starts 10 higher
        // than its end plus the gap. With 40 of text from y 10 the rectangle covers 0 to 59;
        // buttons of 24 start at 60 + 6 - 10 = 56, 6 under the text, and leave 10 below them in a
        // row of 90.
        r = QRect(r.left(), r.bottom() + 1 + buttonLineGap - vertical, r.width(), height);
    }
    const QUrl url(issue.url, QUrl::StrictMode);
    // An empty or malformed address leaves the link button without a URL.
    m_link->setUrl(issue.url.isEmpty() || !url.isValid() ? std::nullopt : std::optional<QUrl>(url));
    m_scrivel->setIssue(issue);
    // From here x is the left edge of what has been placed so far, and controls are set from right
    // to left: close, indicator, scrivel, link.
    int x = r.right() - rowSide + 1;
    const bool open = !closedIssue(issue);
    // A close under way shows as a busy indicator just before the button.
    const bool busy = closeUnderWay(issue);
    // A closed issue has no close button, and the others move up to the trailing edge. Busy
    // implies open, so the indicator does not show without having been given its place here.
    if (open) {
        const QSize s = m_close->sizeHint();
        x -= s.width();
        m_close->setGeometry(x, r.center().y() - s.height() / 2 + 1, s.width(), s.height());
        if (busy) {
            const QSize b = m_closeProgress->sizeHint();
            x -= busySpacing + b.width();
            m_closeProgress->setGeometry(x, r.center().y() - b.height() / 2 + 1, b.width(), b.height());
        }
        x -= spacing;
    }
    m_close->setVisible(open);
    m_closeProgress->setVisible(busy);
    const QSize scrivel = m_scrivel->sizeHint();
    x -= scrivel.width();
    m_scrivel->setGeometry(x, r.center().y() - scrivel.height() / 2 + 1, scrivel.width(), scrivel.height());
    x -= spacing;
    const QSize link = m_link->sizeHint();
    x -= link.width();
    m_link->setGeometry(x, r.center().y() - link.height() / 2 + 1, link.width(), link.height());
    m_link->show();
    m_scrivel->show();
}

// Painting -------------------------------------------------------------------------

void IssueRows::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // One reading of the clock for the whole pass, so that the chips of all rows painted agree on
    // the day.
    m_todayCache = today();
    const QRect exposed = event->rect();
    qsizetype first = entryAt(QPoint(0, exposed.top()));
    if (first < 0)
        first = 0;
    for (qsizetype i = first; i < m_entries.size() && m_tops[i] <= exposed.bottom(); ++i)
        paintEntry(painter, i, entryRect(i));

    // The header of the section at the top of the view stays pinned there,
    // pushed up by the next header as it arrives.
    const QRect visible = visibleRegion().boundingRect();
    // With the top of the list in view the first header stands in its own place and nothing needs
    // pinning.
    if (visible.isEmpty() || visible.top() <= 0)
        return;
    const qsizetype pinned = pinnedHeaderAt(visible.top());
    // A header that begins exactly at the visible top was painted there already by the loop above.
    if (pinned < 0 || m_tops[pinned] >= visible.top())
        return;
    int y = visible.top();
    for (qsizetype next = pinned + 1; next < m_entries.size(); ++next) {
        if (m_entries[next].kind != Entry::Kind::Header)
            continue;
        // With the view's top at 200, a pinned header 34 high and the next header at 220, y
        // becomes 186: the pinned one ends where the next begins and its upper 14 are cut off.
        y = std::min(y, m_tops[next] - m_heights[pinned]);
        break;
    }
    paintHeader(painter, m_entries[pinned], QRect(0, y, width(), m_heights[pinned]));
}

void IssueRows::paintEntry(QPainter& painter, qsizetype index, const QRect& r) const
{
    const Entry& e = m_entries[index];
    switch (e.kind) {
    case Entry::Kind::Header:
        paintHeader(painter, e, r);
        return;
    case Entry::Kind::Note:
        painter.setFont(noteFont());
        painter.setPen(OrbanaToolsDesign::muted());
        painter.drawText(r.adjusted(30, 30, -30, -30), Qt::AlignLeft | Qt::AlignVCenter, e.text);
        return;
    case Entry::Kind::Issue:
    case Entry::Kind::Milestone:
        paintRow(painter, index, r);
        return;
    }
}

void IssueRows::paintHeader(QPainter& painter, const Entry& entry, const QRect& r) const
{
    // The fill is needed for the pinned header, which is painted over rows already drawn.
    painter.fillRect(r, OrbanaToolsDesign::background());
    painter.setFont(headerFont());
    painter.setPen(entry.warn ? OrbanaToolsDesign::red() : OrbanaToolsDesign::muted());
    painter.drawText(r.adjusted(rowSide, 14, -rowSide, -6), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
}

void IssueRows::paintChip(QPainter& painter, qsizetype index, const QRect& chip) const
{
    const Entry& e = m_entries[index];
    const std::optional<QString> day = e.issue ? monthDay(e.issue->due)
                                               : monthDay(e.milestone ? milestoneDay(*e.milestone) : std::nullopt);
    const QRectF box = QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5);
    if (day) {
        const bool late = e.issue ? issueOverdue(*e.issue, m_todayCache) : milestoneOverdue(*e.milestone, m_todayCache);
        const QColor colour = late ? OrbanaToolsDesign::red() : OrbanaToolsDesign::accent();
        painter.setPen(Qt::NoPen);
        painter.setBrush(rowWithAlpha(colour, 0.1));
        painter.drawRoundedRect(box, 4, 4);
        painter.setFont(chipFont());
        painter.setPen(colour);
        painter.drawText(chip, Qt::AlignCenter, late ? *day + u" 過ぎ"_s : *day);
        return;
    }
    // The dashed frame invites a click to add a date, which an issue's chip offers; an undated
    // milestone gets the plain words.
    if (e.issue) {
        QPen dashed(OrbanaToolsDesign::divider(), 1);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 4, 4);
    }
    painter.setFont(undatedChipFont());
    painter.setPen(OrbanaToolsDesign::muted());
    painter.drawText(chip, Qt::AlignCenter, e.issue ? u"＋ 期日"_s : u"期日なし"_s);
}

void IssueRows::paintRow(QPainter& painter, qsizetype index, const QRect& r) const
{
    const Entry& e = m_entries[index];
    const bool selected = m_selection && e.id() == *m_selection;
    if (selected)
        painter.fillRect(r, rowWithAlpha(OrbanaToolsDesign::accent(), m_focused ? 0.12 : 0.06));
    // The keyboard's place, while the list has the focus.
    if (selected && m_focused && FocusRing::shown(this))
        FocusRing::paint(painter, QRectF(r).adjusted(2, 0, -2, 0), 4);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), OrbanaToolsDesign::divider());

    paintChip(painter, index, chipRect(index));

    const bool closed = e.issue && closedIssue(*e.issue);
    const QString title = e.issue ? e.issue->title : u"⚑ "_s + e.milestone->title;
    const QRect titleBox = titleRect(index);
    const int x = titleBox.left();
    const int w = titleBox.width();
    // titleRect makes the height a whole number of title lines, so this division gives back its
    // choice of 1 or 2.
    const int lines = titleBox.height() / titleLine();
    int y = titleBox.top();

    const QFont tf = titleFont(closed);
    painter.setFont(tf);
    painter.setPen(closed ? OrbanaToolsDesign::muted() : OrbanaToolsDesign::primary());
    // Elided even on one line, as the summed character widths can differ a little from the width
    // of the drawn text.
    if (lines == 1) {
        painter.drawText(QRect(x, y, w, titleLine()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(tf).elidedText(title, Qt::ElideRight, w));
    } else {
        // Used just to find where the first line breaks at this width. What remains goes on the
        // second line and is elided there, so a title takes no more than two lines.
        QTextLayout layout(title, tf);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(w);
        layout.endLayout();
        const QString head = title.left(first.textLength());
        const QString rest = title.mid(first.textLength());
        painter.drawText(QRect(x, y, w, titleLine()), Qt::AlignLeft | Qt::AlignVCenter, head);
        painter.drawText(QRect(x, y + titleLine(), w, titleLine()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(tf).elidedText(rest, Qt::ElideRight, w));
    }
    y += lines * titleLine() + 4;

    // The secondary line.
    const QRect line(x, y, w, smallLine());
    painter.save();
    // Labels are not shortened, so the last one may reach past the text's width; the clip cuts it
    // off before the buttons. It is lifted again before the enter action is drawn, which lies
    // outside this line.
    painter.setClipRect(line);
    const QColor muted = OrbanaToolsDesign::muted();
    if (e.milestone) {
        painter.setFont(rowSmallFont());
        painter.setPen(muted);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, secondaryText(index));
    } else {
        const GitHubIssue& issue = *e.issue;
        painter.setFont(rowSmallFont());
        painter.setPen(muted);
        const QString lead = secondaryOf(issue);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, lead);
        // The running left edge for what follows: each label moves it on by its capsule and a gap
        // of 8, and the milestone takes the room left over.
        int cx = x + QFontMetrics(rowSmallFont()).horizontalAdvance(lead) + 8;
        const QFont lf = rowLabelFont();
        const QFontMetrics lm(lf);
        for (const QString& label : issue.labels.value_or(QStringList())) {
            if (cx > line.right())
                break;
            // 7 of padding on both sides of the label.
            const int lw = lm.horizontalAdvance(label) + 14;
            const QRectF capsule(cx + 0.5, line.center().y() - (lm.height() + 2) / 2.0 + 0.5, lw - 1, lm.height() + 1);
            painter.setPen(QPen(OrbanaToolsDesign::divider(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter.setFont(lf);
            painter.setPen(muted);
            painter.drawText(capsule, Qt::AlignCenter, label);
            cx += lw + 8;
        }
        if (issue.milestone && cx <= line.right()) {
            painter.setFont(rowSmallFont());
            painter.setPen(muted);
            const QString text = u"⚑ "_s + *issue.milestone;
            painter.drawText(QRect(cx, line.top(), line.right() - cx + 1, line.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(rowSmallFont()).elidedText(text, Qt::ElideRight, line.right() - cx + 1));
        }
    }
    painter.restore();

    if (e.milestone) {
        const QRect enter = enterRect(index);
        painter.setFont(rowSmallFont());
        painter.setPen(muted);
        const int tw = QFontMetrics(rowSmallFont()).horizontalAdvance(enterText());
        painter.drawText(QRect(enter.left() + 8, enter.top(), tw + 1, enter.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         enterText());
        const QSizeF chevron = Symbol::size(u"chevron.right"_s, 9);
        // Behind 8 of padding, the text and a gap of 4, as enterWidth counted them.
        Symbol::paint(painter, u"chevron.right"_s,
                      QRectF(enter.left() + 8 + tw + 4, enter.top(), chevron.width(), enter.height()), 9, muted, true);
    }
}

// Input -----------------------------------------------------------------------------

void IssueRows::mousePressEvent(QMouseEvent* event)
{
    // Remembers the row alone; the action waits for the release. Pressing another button sets -1
    // and so cancels a left press still held.
    m_pressed = event->button() == Qt::LeftButton ? entryAt(event->position().toPoint()) : -1;
}

void IssueRows::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const qsizetype i = entryAt(at);
    // A click counts when the left button goes down and up on the same row; dragging to another
    // row does nothing.
    const bool same = event->button() == Qt::LeftButton && i >= 0 && i == m_pressed;
    m_pressed = -1;
    if (!same)
        return;
    const Entry& e = m_entries[i];
    if (e.issue) {
        const GitHubIssue issue = *e.issue; // the entries may change below
        // A click on the chip edits the date without selecting the row. This is reached for rows
        // not selected, as m_chipKey covers the chip of the selected one.
        if (chipRect(i).contains(at)) {
            if (m_actions.editDue)
                m_actions.editDue(issue);
        } else if (m_actions.selectIssue) {
            m_actions.selectIssue(issue);
        }
    } else if (e.milestone) {
        const GitHubMilestone milestone = *e.milestone;
        if (enterRect(i).contains(at)) {
            if (m_actions.enter)
                m_actions.enter(milestone);
        } else if (m_actions.selectMilestone) {
            m_actions.selectMilestone(milestone);
        }
    }
}

// Qt sends this after a full first click, so the row's select action has been called by then. The
// chip and the enter action are left out because that first click already did their work.
void IssueRows::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const qsizetype i = entryAt(at);
    if (i < 0)
        return;
    const Entry& e = m_entries[i];
    if (e.issue && !chipRect(i).contains(at)) {
        const GitHubIssue issue = *e.issue;
        if (m_actions.open)
            m_actions.open(issue);
    } else if (e.milestone && !enterRect(i).contains(at)) {
        const GitHubMilestone milestone = *e.milestone;
        if (m_actions.enter)
            m_actions.enter(milestone);
    }
    // The second press of a double click is no click of its own.
    m_pressed = -1;
}

bool IssueRows::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        const qsizetype i = entryAt(help->pos());
        if (!tip.isEmpty()) {
            // The tip belongs to the chip or, failing that, to the enter action, as toolTipAt
            // knows no other places.
            const QRect area = chipRect(i).contains(help->pos()) ? chipRect(i) : enterRect(i);
            PlainToolTip::show(help->globalPos(), tip, this, area);
        } else {
            // Ignoring the event tells Qt that there is no tip at this point.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessaly
