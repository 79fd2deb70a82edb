/*
 * Keeps a note, a connect button and a sign-in panel in step with the GitHub model's phase. The
 * note and the button live as long as the widget and are only hidden, while the panel is made by
 * the factory when waiting begins and deleted when it ends. follow() makes every switch, once at
 * the end of construction and then at each phase change.
 */
#include "app/GitHubPrompt.h"

#include "design/FocusPlaces.h"
#include "design/FocusWatch.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PrimaryButtonStyle.h"
#include "design/WrapLabel.h"
#include "github/GitHubModel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

QString GitHubPrompt::explanationText()
{
    return u"GitHub につなぐと、リポジトリ・プロジェクト・マイルストーン・イシューをここで扱えます。"
           u"期日を付けたイシューとマイルストーンは、カレンダーにも出ます。"_s;
}

QString GitHubPrompt::notConfiguredText()
{
    return u"GitHub の設定がまだです（docs/github-setup.md）"_s;
}

GitHubPrompt::GitHubPrompt(GitHubModel& github, PanelFactory waitingForCode, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_waitingFactory(std::move(waitingForCode))
{
    auto* title = new WrapLabel(u"GitHub"_s);
    title->setFont(OrbanaToolsDesign::font(23, QFont::Bold));
    title->setColour([] { return OrbanaToolsDesign::primary(); });
    m_explanation = new WrapLabel(explanationText());
    m_explanation->setFont(OrbanaToolsDesign::font(13));
    m_explanation->setColour([] { return OrbanaToolsDesign::primary(); });
    m_note = new WrapLabel(notConfiguredText());
    m_note->setFont(OrbanaToolsDesign::font(11.5));
    m_note->setColour([] { return OrbanaToolsDesign::muted(); });
    m_connect = new QPushButton(u"GitHub に接続"_s);
    PrimaryButtonStyle::apply(m_connect);
    m_connect->setAutoDefault(false);
    m_connect->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_connect, &QPushButton::clicked, this, [this] { m_github.connect(); });

    m_column = new QWidget;
    m_column->setMaximumWidth(460);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(title);
    column->addWidget(m_explanation);
    column->addWidget(m_note);
    column->addWidget(m_connect, 0, Qt::AlignLeft);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto* line = new QHBoxLayout;
    // The column grows to its 460 maximum and the spacer takes the rest, which keeps it at the
    // left: 800 wide less 2 * 32 is 736, so 276 stays free on the right.
    line->addWidget(m_column, 1);
    line->addStretch(0);
    outer->addLayout(line);
    outer->addStretch(1);

    connect(&m_github, &GitHubModel::phaseChanged, this, &GitHubPrompt::follow);
    // The answer is worked out at each call, so it depends on whether m_waiting is set at that
    // moment; follow() relies on this.
    FocusPlaces::setNext(this, [this](const QWidget*) -> QWidget* {
        if (!m_waiting)
            return m_connect;
        for (QWidget* stop : FocusWatch::readingOrder(m_waiting))
            if (FocusPlaces::canHold(stop))
                return stop;
        // Nothing to press yet: the sign-in holds it until its code comes.
        return m_waiting;
    });
    follow();
}

QPushButton* GitHubPrompt::connectButton() const
{
    // Tests for explicit hiding rather than visibility, so the button is still returned while the
    // whole tab is off screen.
    return m_connect->isHidden() ? nullptr : m_connect;
}

WrapLabel* GitHubPrompt::notConfiguredNote() const
{
    return m_note->isHidden() ? nullptr : m_note;
}

void GitHubPrompt::follow()
{
    const auto phase = m_github.phase();
    const bool waiting = phase == GitHubModel::Phase::WaitingForCode;
    // The part that comes is shown before the one that goes hides: a
    // pressed "GitHub に接続" hands the focus on to the waiting panel, the
    // panel's buttons back to "GitHub に接続" (the next place, above).
    if (waiting && !m_waiting && m_waitingFactory) {
        m_waiting = m_waitingFactory(m_github);
        // The factory may return null. Nothing is added then, though the connect button is still
        // hidden below.
        if (m_waiting) {
            static_cast<QVBoxLayout*>(m_column->layout())->addWidget(m_waiting);
            // Shown explicitly, since the layout would show a new child only later, after the
            // button has been hidden.
            m_waiting->show();
        }
    }
    m_note->setHidden(phase != GitHubModel::Phase::NotConfigured);
    // Hidden both when not configured and while waiting; any other phase shows the button.
    m_connect->setHidden(phase == GitHubModel::Phase::NotConfigured || waiting);
    if (!waiting && m_waiting) {
        QWidget* gone = m_waiting;
        // Cleared before the panel hides, so that the focus rule set in the constructor already
        // answers with the connect button.
        m_waiting = nullptr;
        gone->hide();
        gone->deleteLater();
    }
}

} // namespace tessaly
