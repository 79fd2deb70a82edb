#include "issues/views/DuesList.h"

#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "core/Clock.h"
#include "github/DueMarker.h"
#include "github/GitHubModel.h"
#include "issues/DueSections.h"
#include "issues/views/DueChipBinding.h"

#include <QEvent>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Plain text in a colour token, following the appearance.
WrapLabel* plainLabel(const QString& text, qreal pixels, QFont::Weight weight, QColor (*colour)())
{
    auto* label = new WrapLabel(text);
    label->setFont(OrbanaToolsDesign::font(pixels, weight));
    label->setColour(colour);
    return label;
}

// A section's chips go into blocks, each a widget of its own. Qt paints a
// widget marked for update only after walking every sibling stacked above
// it: a thousand chips side by side, all shown at once, make that walk
// quadratic. The first blocks of a section, which a list mostly shows, hold
// a few chips; the others more, so that a section of thousands makes a
// widget for every 64 of its items and no more until they come near.
constexpr qsizetype chipsPerBlock = 16;
constexpr qsizetype firstBlocks = 4;
constexpr qsizetype chipsPerLaterBlock = 64;

} // namespace

// A run of a section's chips, made the first time it is wanted; until then
// it keeps their room (every one-line chip is as high as the others).
class DueChipBlock : public QWidget {
public:
    using Make = std::function<DueChip*(const Deadline&)>;

    DueChipBlock(QList<Deadline> items, int spacing, Make make)
        : m_items(std::move(items))
        , m_make(std::move(make))
        , m_spacing(spacing)
    {
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }

    const QList<Deadline>& items() const { return m_items; }
    const QList<DueChip*>& chips() const { return m_chips; }

    void fill()
    {
        if (!m_chips.isEmpty() || m_items.isEmpty())
            return;
        // Its layout comes with its chips.
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(m_spacing);
        m_chips.reserve(m_items.size());
        for (const Deadline& item : std::as_const(m_items)) {
            DueChip* chip = m_make(item);
            m_chips << chip;
            box->addWidget(chip);
        }
        updateGeometry();
    }

    QSize sizeHint() const override { return m_chips.isEmpty() ? room() : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return m_chips.isEmpty() ? room() : QWidget::minimumSizeHint(); }
    bool hasHeightForWidth() const override { return !m_chips.isEmpty() && QWidget::hasHeightForWidth(); }

private:
    QSize room() const
    {
        const auto n = int(m_items.size());
        return {DueChip::narrowestWidth(), n * DueChip::oneLineHeight() + std::max(n - 1, 0) * m_spacing};
    }

    QList<Deadline> m_items;
    Make m_make;
    int m_spacing;
    QList<DueChip*> m_chips;
};

namespace {

// The list's column: tells once its layout has placed the blocks (the
// layout handles its widget's events before the widget does).
class ChipColumn : public QWidget {
public:
    explicit ChipColumn(std::function<void()> placed)
        : m_placed(std::move(placed))
    {
    }

protected:
    bool event(QEvent* event) override
    {
        const bool done = QWidget::event(event);
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Show:
            m_placed();
            break;
        default:
            break;
        }
        return done;
    }

private:
    std::function<void()> m_placed;
};

} // namespace

DuesList::DuesList(GitHubModel& github, bool compact, std::optional<QString> selectedID, DueChip::OnSelect onSelect,
                   const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_compact(compact)
    , m_selectedID(std::move(selectedID))
    , m_onSelect(std::move(onSelect))
    , m_clock(clock)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&m_github, &GitHubModel::issuesChanged, this, &DuesList::rebuild);
    connect(&m_github, &GitHubModel::milestonesChanged, this, &DuesList::rebuild);
    rebuild();
}

void DuesList::setSelectedID(std::optional<QString> selectedID)
{
    if (m_selectedID == selectedID)
        return;
    m_selectedID = std::move(selectedID);
    for (const DueChipBlock* block : std::as_const(m_blocks))
        for (DueChip* chip : block->chips())
            chip->setSelectedID(m_selectedID);
}

void DuesList::regroup()
{
    m_shownDay.clear();
    rebuild();
}

void DuesList::setDormant(bool dormant)
{
    if (dormant)
        m_dormancy.sleep();
    else if (m_dormancy.wake())
        rebuild();
}

void DuesList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchAncestors();
    showBlocksInView();
}

void DuesList::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event); // scrolled, when the list is the scrolled widget
    showBlocksInView();
}

void DuesList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showBlocksInView();
}

bool DuesList::eventFilter(QObject* watched, QEvent* event)
{
    // An ancestor moved or resized: a scroll, a new layout, a sliding panel.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        showBlocksInView();
    else if (event->type() == QEvent::ParentChange && watched != this)
        watchAncestors();
    return QWidget::eventFilter(watched, event);
}

void DuesList::watchAncestors()
{
    for (const QPointer<QWidget>& w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
    }
}

QRect DuesList::partOnScreen() const
{
    if (!isVisible())
        return {};
    QRect part = rect();
    QPoint offset;
    for (const QWidget* w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        part &= QRect(-offset, w->parentWidget()->size());
    }
    return part;
}

void DuesList::showBlocksInView()
{
    if (!m_content || m_blocks.isEmpty())
        return;
    const QRect part = partOnScreen();
    if (part.isEmpty())
        return; // not on screen: the blocks stay as they are
    const QRect near = part.adjusted(0, -part.height(), 0, part.height());
    const QPoint origin = m_content->pos();
    for (DueChipBlock* block : std::as_const(m_blocks)) {
        // A block the layout has not placed yet stands where every new
        // widget does, at the top, and one placed while the list has not
        // grown to its new length yet is squeezed under its room: either
        // would be taken as near, and a list made again while shown would
        // make all its chips in one pass. Its place comes with the layout,
        // which calls this again.
        if (!block->testAttribute(Qt::WA_Moved)
            || (block->chips().isEmpty() && block->height() < block->minimumSizeHint().height()))
            continue;
        const bool wanted = block->geometry().translated(origin).intersects(near);
        if (wanted)
            block->fill();
        if (wanted == block->isHidden())
            block->setVisible(wanted);
    }
}

QStringList DuesList::headings() const
{
    QStringList texts;
    for (const WrapLabel* label : m_headings)
        texts << label->text();
    return texts;
}

QList<Deadline> DuesList::items() const
{
    QList<Deadline> items;
    for (const DueChipBlock* block : m_blocks)
        items << block->items();
    return items;
}

QList<DueChip*> DuesList::chips() const
{
    QList<DueChip*> chips;
    for (const DueChipBlock* block : m_blocks)
        chips << block->chips();
    return chips;
}

void DuesList::rebuild()
{
    if (m_dormancy.miss(1))
        return;
    const QDateTime now = m_clock.now();
    QList<Deadline> dues = m_github.dues();
    QString day = DueMarker::formatter().format(now);
    if (m_content && dues == m_shownDues && day == m_shownDay)
        return;
    m_shownDues = std::move(dues);
    m_shownDay = std::move(day);
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_headings.clear();
    m_blocks.clear();
    m_empty = nullptr;
    m_more = nullptr;

    auto* content = new ChipColumn([this] { showBlocksInView(); });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QList<DueSections::Section> sections = DueSections::group(m_shownDues, now, m_compact);
    if (sections.isEmpty()) {
        m_empty = plainLabel(m_compact ? u"期日の近い課題はありません"_s : u"期日を付けたイシューは、まだありません。"_s,
                             11.5, QFont::Normal, &OrbanaToolsDesign::muted);
        column->addWidget(m_empty);
    }
    const DueChipActions actions = DueChipBinding::actions(m_github);
    for (const DueSections::Section& section : sections) {
        const bool overdue = section.title == DueSections::overdueTitle();
        const bool today = section.title == DueSections::todayTitle();
        const bool later = section.title == DueSections::laterTitle();
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        WrapLabel* heading = plainLabel(section.title + u"（"_s + QString::number(section.items.size()) + u"）"_s, 12,
                                     overdue ? QFont::DemiBold : QFont::Normal,
                                     overdue ? &OrbanaToolsDesign::red : &OrbanaToolsDesign::muted);
        m_headings << heading;
        box->addWidget(heading);
        const qsizetype shown = later ? std::min<qsizetype>(section.items.size(), laterLimit) : section.items.size();
        const auto make = [this, actions, showsDate = !today](const Deadline& item) {
            return new DueChip(actions, item, false, showsDate, m_selectedID, m_onSelect, m_clock);
        };
        for (qsizetype i = 0, n = 0; i < shown; ++n) {
            // Hidden until it is near the part on screen, in its room.
            const qsizetype size = std::min(n < firstBlocks ? chipsPerBlock : chipsPerLaterBlock, shown - i);
            auto* block = new DueChipBlock(section.items.mid(i, size), box->spacing(), make);
            i += size;
            block->hide();
            box->addWidget(block);
            m_blocks << block;
        }
        if (shown < section.items.size()) {
            m_more = plainLabel(u"ほか"_s + QString::number(section.items.size() - shown) + u"件（GitHub のタブで見られます）"_s,
                                11.5, QFont::Normal, &OrbanaToolsDesign::muted);
            box->addWidget(m_more);
        }
        column->addLayout(box);
    }
    m_content = content;
    m_column->addWidget(content);
}

} // namespace tessaly
