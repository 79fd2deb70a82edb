/*
 * Shows a heading with an add button and, below it, one content widget chosen by the GitHub
 * model's phase. follow() does the choosing: it runs at construction and on phaseChanged, and
 * builds the content anew instead of altering it. The pointers to the list, the connect button and
 * the sign-in widget refer to the current content and are null when the phase has none, so they
 * are tested before use. While the section is dormant the rebuild is put off until it wakes.
 */
#include "github_ui/DeadlinesSection.h"

#include "design/FocusPlaces.h"
#include "design/FocusWatch.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SectionLabel.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"
#include "github_ui/WaitingForCode.h"
#include "issues/views/DuesList.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

WrapLabel* note(const QString& text)
{
    auto* label = new WrapLabel(text);
    label->setFont(OrbanaToolsDesign::font(11.5));
    // The colour is passed as a function, so the label can ask for it again instead of keeping one
    // value.
    label->setColour([] { return OrbanaToolsDesign::muted(); });
    return label;
}

} // namespace

QString DeadlinesSection::headingText()
{
    return u"締め切り"_s;
}

QString DeadlinesSection::notConfiguredText()
{
    return u"GitHub の設定がまだです（docs/github-setup.md）"_s;
}

QString DeadlinesSection::signedOutText()
{
    return u"GitHub につなぐと、期日を付けたイシューとマイルストーンがここに出ます。"_s;
}

DeadlinesSection::DeadlinesSection(GitHubModel& github, std::optional<QString> selectedID,
                                   DueChip::OnSelect onSelect, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_selectedID(std::move(selectedID))
    , m_onSelect(std::move(onSelect))
    , m_clock(clock)
    , m_heading(new SectionLabel(headingText()))
    , m_addDue(textButton(u"期日を付ける"_s, ButtonLook::Secondary))
    , m_contentBox(new QVBoxLayout)
{
    connect(m_addDue, &QPushButton::clicked, this, [this] { m_github.setEditing(DueEditing{}); });

    auto* addBox = new QVBoxLayout;
    addBox->setContentsMargins(0, 6, 12, 0);
    addBox->addWidget(m_addDue);
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(m_heading, 0, Qt::AlignVCenter);
    headingRow->addStretch(1);
    headingRow->addLayout(addBox);

    m_contentBox->setContentsMargins(12, 0, 12, 10);
    m_contentBox->setSpacing(0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(headingRow);
    column->addLayout(m_contentBox);

    connect(&m_github, &GitHubModel::phaseChanged, this, &DeadlinesSection::follow);
    // What takes the place of content that had the focus takes the focus:
    // its first control, else the section's nearest one.
    FocusPlaces::setNext(this, [this](const QWidget*) -> QWidget* {
        // There is no content until the first follow(), which comes after this rule is set.
        if (!m_content)
            return nullptr;
        for (QWidget* stop : FocusWatch::readingOrder(m_content))
            if (FocusPlaces::canHold(stop))
                return stop;
        // A sign-in with nothing to press yet holds it until its code comes.
        return m_waiting;
    });
    // The signal tells only of later changes, so the present phase is taken up here, once the
    // layouts that receive the content exist.
    follow();
}

void DeadlinesSection::setSelectedID(std::optional<QString> selectedID)
{
    // Kept even without a list, because follow() hands it to the next one it makes.
    m_selectedID = std::move(selectedID);
    if (m_list)
        m_list->setSelectedID(m_selectedID);
}

void DeadlinesSection::regroup()
{
    if (m_list)
        m_list->regroup();
}

void DeadlinesSection::setDormant(bool dormant)
{
    if (dormant) {
        m_dormancy.sleep();
        if (m_list)
            m_list->setDormant(true);
        return;
    }
    // wake() tells whether follow() was turned away during the sleep. If so, the sleeping list is
    // replaced and need not be woken first.
    if (m_dormancy.wake())
        follow(); // a new list, made awake
    else if (m_list)
        m_list->setDormant(false);
}

QPushButton* DeadlinesSection::addDueButton() const
{
    // isHidden() asks about the button's own flag, not the window's, so in the Ready phase the
    // button is returned even before the section is on screen.
    return m_addDue->isHidden() ? nullptr : m_addDue;
}

QString DeadlinesSection::noteText() const
{
    return m_note;
}

void DeadlinesSection::follow()
{
    // Asleep, this notes the missed change and leaves the old content in place; several changes
    // then cost one rebuild, for the phase found on waking.
    if (m_dormancy.miss(1))
        return;
    QPointer<QWidget> old = m_content;
    // Cleared before the switch, since each case sets only its own pointer and the old targets are
    // about to be deleted.
    m_connect = nullptr;
    m_waiting = nullptr;
    m_list = nullptr;
    m_note.clear();

    const GitHubModel::Phase phase = m_github.phase();
    m_addDue->setVisible(phase == GitHubModel::Phase::Ready);
    QWidget* content = nullptr;
    switch (phase) {
    case GitHubModel::Phase::NotConfigured:
        m_note = notConfiguredText();
        content = note(m_note);
        break;
    case GitHubModel::Phase::SignedOut: {
        m_note = signedOutText();
        content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(note(m_note));
        m_connect = textButton(u"GitHub に接続"_s, ButtonLook::Primary);
        connect(m_connect, &QPushButton::clicked, this, [this] { m_github.connect(); });
        stack->addWidget(m_connect, 0, Qt::AlignLeft);
        break;
    }
    case GitHubModel::Phase::WaitingForCode:
        content = m_waiting = new WaitingForCode(m_github);
        break;
    case GitHubModel::Phase::Ready:
        content = m_list = new DuesList(m_github, false, m_selectedID, m_onSelect, m_clock);
        break;
    }
    m_content = content;
    m_contentBox->addWidget(content);
    if (old) {
        // A focus in the content that goes (a pressed "GitHub に接続", the
        // sign-in's buttons) goes on to what takes its place.
        if (isVisible())
            content->show();
        // The new content has to be shown by now, as a hidden widget cannot take the focus, and
        // the layout alone would show it only later, from the event loop.
        FocusPlaces::leave(old);
        // Hidden at once because deleteLater() waits for the event loop, and until then both
        // contents would take up room in the layout.
        old->hide();
        // Deletion is deferred because a phase change may come from within a click on the old
        // content's own button, which must outlive its handler.
        old->deleteLater();
    }
}

} // namespace tessaly
