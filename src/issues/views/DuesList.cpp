#include "issues/views/DuesList.h"

#include "design/OrbanaToolsDesign.h"
#include "design/WrapLabel.h"
#include "core/Clock.h"
#include "github/GitHubModel.h"
#include "issues/DueSections.h"
#include "issues/views/DueChipBinding.h"

#include <QVBoxLayout>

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

// A section's chips go into blocks of this many, each a widget of its own.
// Qt paints a widget marked for update only after walking every sibling
// stacked above it: a thousand chips side by side, all shown at once, make
// that walk quadratic.
constexpr qsizetype chipsPerBlock = 16;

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
    for (DueChip* chip : std::as_const(m_chips))
        chip->setSelectedID(m_selectedID);
}

void DuesList::regroup()
{
    rebuild();
}

void DuesList::setDormant(bool dormant)
{
    if (dormant)
        m_dormancy.sleep();
    else if (m_dormancy.wake())
        rebuild();
}

QStringList DuesList::headings() const
{
    QStringList texts;
    for (const WrapLabel* label : m_headings)
        texts << label->text();
    return texts;
}

QList<DueChip*> DuesList::chips() const
{
    return m_chips;
}

void DuesList::rebuild()
{
    if (m_dormancy.miss(1))
        return;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_headings.clear();
    m_chips.clear();
    m_empty = nullptr;
    m_more = nullptr;

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const QList<DueSections::Section> sections = DueSections::group(m_github.dues(), m_clock.now(), m_compact);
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
        QVBoxLayout* block = nullptr;
        for (qsizetype i = 0; i < shown; ++i) {
            if (i % chipsPerBlock == 0) {
                auto* blockWidget = new QWidget;
                block = new QVBoxLayout(blockWidget);
                block->setContentsMargins(0, 0, 0, 0);
                block->setSpacing(box->spacing());
                box->addWidget(blockWidget);
            }
            auto* chip = new DueChip(actions, section.items[i], false, !today, m_selectedID, m_onSelect, m_clock);
            m_chips << chip;
            block->addWidget(chip);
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
