#include "issues/views/CloseIssueSheet.h"

#include "design/BusyIndicator.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "core/Detach.h"
#include "core/Problem.h"
#include "github/GitHubModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

WrapLabel* label(const QString& text, qreal pixels, QFont::Weight weight, std::function<QColor()> colour)
{
    auto* l = new WrapLabel(text);
    l->setFont(OrbanaToolsDesign::font(pixels, weight));
    l->setColour(std::move(colour));
    return l;
}

} // namespace

CloseIssueSheet::CloseIssueSheet(GitHubModel& github, GitHubIssue issue, QWidget* parent)
    : QWidget(parent)
    , m_github(github)
    , m_issue(std::move(issue))
    , m_issueLabel(label(m_issue.title + u"（"_s + m_issue.repo + u'#' + QString::number(m_issue.number) + u"）"_s, 13,
                         QFont::Normal, [] { return OrbanaToolsDesign::primary(); }))
    , m_memo(new QPlainTextEdit)
    , m_failureLabel(label(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::red(); }))
    , m_send(textButton(u"メモを残して閉じる"_s, ButtonLook::Primary))
    , m_cancel(textButton(u"やめる"_s, ButtonLook::Secondary))
    , m_progress(new BusyIndicator(BusyIndicator::Size::Small))
{
    setFixedWidth(560);
    setWindowTitle(u"イシューを閉じる"_s);

    auto* heading = label(u"イシューを閉じる"_s, 15, QFont::Bold, [] { return OrbanaToolsDesign::primary(); });
    auto* instruction
        = label(u"どう解決したかを書いてください。イシューにコメントとして残してから閉じます（あとでブログの材料にします）。"_s,
                11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); });

    m_memo->setFont(OrbanaToolsDesign::font(13));
    m_memo->setMinimumHeight(180);
    m_memo->setTabChangesFocus(true);
    m_memo->setAccessibleName(u"メモ"_s);
    restyleMemo();
    connect(m_memo, &QPlainTextEdit::textChanged, this, &CloseIssueSheet::refresh);

    m_failureLabel->hide();
    m_progress->hide();
    connect(m_send, &QPushButton::clicked, this, &CloseIssueSheet::closeIssue);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes at once (a button's own shortcut would first play its click).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    escape->setContext(Qt::WindowShortcut);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_send, 0, Qt::AlignVCenter);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(m_progress, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(heading);
    column->addWidget(m_issueLabel);
    column->addWidget(instruction);
    column->addWidget(m_memo, 1);
    column->addWidget(m_failureLabel);
    column->addLayout(buttons);

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        restyleMemo();
        update();
    });
    refresh();
    m_memo->setFocus();
}

QString CloseIssueSheet::memo() const
{
    return m_memo->toPlainText();
}

bool CloseIssueSheet::canSend(const QString& memo)
{
    // Blanks and line breaks of any kind, as the desktop counts them.
    return !memo.trimmed().isEmpty();
}

void CloseIssueSheet::refresh()
{
    m_send->setEnabled(!m_saving && canSend(memo()));
    m_progress->setVisible(m_saving);
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(bool(m_failure));
}

void CloseIssueSheet::restyleMemo()
{
    // The outline: 1 pixel in the divider colour, corners of 4.
    m_memo->setStyleSheet(u"QPlainTextEdit { border: 1px solid %1; border-radius: 4px; background: transparent; color: %2; }"_s
                              .arg(OrbanaToolsDesign::divider().name(QColor::HexArgb),
                                   OrbanaToolsDesign::primary().name(QColor::HexArgb)));
}

void CloseIssueSheet::closeIssue()
{
    if (m_saving || !canSend(memo()))
        return;
    m_saving = true;
    m_failure.reset();
    refresh();
    detach(closeWith(this, &m_github, m_issue, memo()));
}

QCoro::Task<> CloseIssueSheet::closeWith(QPointer<CloseIssueSheet> self, QPointer<GitHubModel> github,
                                         GitHubIssue issue, QString memo)
{
    std::optional<QString> failure;
    try {
        if (!github)
            throw std::runtime_error("no GitHub store");
        co_await github->close(std::move(issue), std::move(memo));
    } catch (...) {
        failure = problemFrom(std::current_exception()).message;
    }
    // Closed meanwhile: the close went on; there is nothing left to show.
    if (!self)
        co_return;
    if (!failure) {
        self->close();
        if (self)
            Q_EMIT self->issueClosed();
        co_return;
    }
    self->m_saving = false;
    self->m_failure = failure;
    self->refresh();
}

void CloseIssueSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
