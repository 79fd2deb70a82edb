/*
 * Builds the sheet, checks the memo and hands the close to the base class as a write. A click runs
 * closeIssue(), which checks, and then startClose(), which passes startWrite() both the call on
 * the model and a handler for a failure nobody sees. The constructor can enter startClose()
 * directly to take up a close already running. What may be clicked or typed follows from saving()
 * and the memo, and is set in refreshButtons().
 */
#include "issues/views/CloseIssueSheet.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "core/Problem.h"
#include "github/GitHubModel.h"
#include "platform/Pasteboard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

// The label text has to read `m_issue`, as the parameter has been moved from by then. This works
// because `m_issue` is declared ahead of the labels and so is initialised first.
CloseIssueSheet::CloseIssueSheet(GitHubModel& github, GitHubIssue issue, QWidget* parent)
    : GitHubSheet(github, parent)
    , m_issue(std::move(issue))
    , m_issueLabel(sheetLabel(m_issue.title + u"（"_s + m_issue.repo + u'#' + QString::number(m_issue.number) + u"）"_s,
                              13, QFont::Normal, [] { return OrbanaToolsDesign::primary(); }))
    , m_memo(new QPlainTextEdit)
    , m_note(sheetLabel(u"このメモでイシューを閉じているところです。終わるまでメモは変えられません。"_s, 11.5,
                        QFont::Normal, [] { return OrbanaToolsDesign::muted(); }))
    , m_send(textButton(u"メモを残して閉じる"_s, ButtonLook::Primary))
    , m_cancel(textButton(u"やめる"_s, ButtonLook::Secondary))
{
    setFixedWidth(560);
    setWindowTitle(u"イシューを閉じる"_s);

    auto* heading = sheetLabel(u"イシューを閉じる"_s, 15, QFont::Bold, [] { return OrbanaToolsDesign::primary(); });
    auto* instruction
        = sheetLabel(u"どう解決したかを書いてください。イシューにコメントとして残してから閉じます（あとでブログの材料にします）。"_s,
                     11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); });

    m_memo->setFont(OrbanaToolsDesign::font(13));
    m_memo->setMinimumHeight(180);
    // Tab moves on to the buttons; without this it would type a tab into the memo.
    m_memo->setTabChangesFocus(true);
    m_memo->setAccessibleName(u"メモ"_s);
    restyleMemo();
    connect(m_memo, &QPlainTextEdit::textChanged, this, &CloseIssueSheet::refreshButtons);

    connect(m_send, &QPushButton::clicked, this, &CloseIssueSheet::closeIssue);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);

    // The editor is made without a parent; adding it to this layout gives it to the sheet, which
    // then deletes it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(heading);
    column->addWidget(m_issueLabel);
    column->addWidget(instruction);
    column->addWidget(m_memo, 1);
    column->addWidget(m_note);
    column->addWidget(failureLabel());
    column->addLayout(buttonRow({m_send, m_cancel}));

    // The memo's style sheet holds its colours as text, so it has to be built again when the
    // appearance changes.
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, [this] {
        restyleMemo();
        update();
    });
    // No edit has happened yet, so the first state is set by hand: with an empty memo the send
    // button starts disabled.
    refreshButtons();
    refreshFooter();
    m_memo->setFocus();
    // The close of this issue sent from another sheet, still under way.
    if (const std::optional<QString> underWay = github.closing(m_issue.id)) {
        m_memo->setPlainText(*underWay);
        // Goes past the checks of closeIssue(), since this memo was already accepted for the close
        // under way.
        startClose(*underWay);
    }
}

QString CloseIssueSheet::memo() const
{
    return m_memo->toPlainText();
}

// Only the test trims; a memo with blanks around its words passes and is sent with them.
bool CloseIssueSheet::canSend(const QString& memo)
{
    // Blanks and line breaks of any kind, as the desktop counts them.
    return !memo.trimmed().isEmpty();
}

QAbstractButton* CloseIssueSheet::closingButton() const
{
    return m_cancel;
}

// Runs on each edit through textChanged, besides the calls the base class may make.
void CloseIssueSheet::refreshButtons()
{
    m_send->setEnabled(!saving() && canSend(memo()));
    // The memo on its way is the one shown: typing cannot add to it.
    m_memo->setReadOnly(saving());
    m_note->setVisible(saving());
}

void CloseIssueSheet::restyleMemo()
{
    // The outline: 1 pixel in the divider colour, corners of 4.
    m_memo->setStyleSheet(u"QPlainTextEdit { border: 1px solid %1; border-radius: 4px; background: transparent; color: %2; }"_s
                              .arg(OrbanaToolsDesign::divider().name(QColor::HexArgb),
                                   OrbanaToolsDesign::primary().name(QColor::HexArgb)));
}

// Visibility counts because a dismissed sheet can still exist as a hidden window; it would not
// show a failure to anyone.
bool CloseIssueSheet::openFor(const QString& issueID)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [&](QWidget* window) {
        const auto* sheet = qobject_cast<CloseIssueSheet*>(window);
        return sheet && sheet->isVisible() && sheet->issue().id == issueID;
    });
}

void CloseIssueSheet::closeIssue()
{
    // Callers can reach this without the button, so its conditions are checked again here.
    if (saving() || !canSend(memo()))
        return;
    startClose(memo());
}

// The failure handler holds copies of the issue and the text and a guarded pointer to the model,
// but not the sheet, so it can run after the sheet is gone.
void CloseIssueSheet::startClose(const QString& text)
{
    // Told only when no sheet of the issue shows the failure itself.
    auto unseen = [github = QPointer<GitHubModel>(&this->github()), issue = m_issue, text](const Problem& problem) {
        // Asked when the failure arrives, not when the memo is sent, so a sheet opened in the
        // meantime counts. The guarded pointer is null once the model is destroyed.
        if (!github || openFor(issue.id))
            return;
        // Copied before the problem is set, whose title tells the user that the memo is on the
        // clipboard.
        Pasteboard::setText(text);
        QString detail = problem.message;
        if (problem.detail)
            detail += u'\n' + *problem.detail;
        github->setProblem(Problem{u"イシュー "_s + issue.repo + u'#' + QString::number(issue.number)
                                       + u" を閉じられませんでした。メモはコピーしてあります。"_s,
                                   detail, std::nullopt});
    };
    startWrite([issue = m_issue, text](GitHubModel& github) { return github.close(issue, text); }, std::move(unseen));
}

void CloseIssueSheet::written()
{
    Q_EMIT issueClosed();
}

} // namespace tessaly
