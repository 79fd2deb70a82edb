#pragma once

#include "design/CloseKeys.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QHBoxLayout;
class QPushButton;

namespace tessaly {

struct Problem;
class BusyIndicator;
class GitHubModel;
class WrapLabel;

// What the sheets that write to GitHub (closing an issue, its due day) have
// in common: a write at a time through GitHubModel, a small busy indicator
// after the buttons while it runs, and its failure in red. The sheet closes
// when the write succeeds and shows GitHub's failure otherwise, keeping what
// it shows; closing the sheet while the write runs does not stop it. A write
// that the end of the GitHub session stopped (a disconnect, a new sign-in)
// says so. Ctrl+W and Escape close the sheet at once, as its closing button
// does.
class GitHubSheet : public QWidget, public ClosingButton {
    Q_OBJECT
public:
    bool saving() const { return m_saving; }
    std::optional<QString> failure() const { return m_failure; }
    // The failure shown when the GitHub session ended under a write.
    static QString sessionEndedText();

    WrapLabel* failureLabel() const { return m_failureLabel; }
    BusyIndicator* progress() const { return m_progress; }

protected:
    GitHubSheet(GitHubModel& github, QWidget* parent);

    GitHubModel& github() const { return m_github; }

    // A label of the sheet: plain text wrapped to its width, in the
    // interface font of `pixels`, in a colour token.
    static WrapLabel* sheetLabel(const QString& text, qreal pixels, QFont::Weight weight,
                                 std::function<QColor()> colour);
    // The row of `buttons`, 8 apart, the busy indicator after them.
    QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

    // Starts `write` (nothing while one runs): the sheet shows it running,
    // then closes or shows the failure. When it fails after the sheet was
    // closed, `unseen` (when given) gets the failure: it must not need the
    // sheet, which may be gone by then.
    using Unseen = std::function<void(const Problem&)>;
    void startWrite(std::function<QCoro::Task<>(GitHubModel&)> write, Unseen unseen = {});
    // The busy indicator and the failure line follow the state; the sheet's
    // buttons follow it in refreshButtons().
    void refreshFooter();
    virtual void refreshButtons() = 0;
    // The write succeeded and the sheet has closed.
    virtual void written() {}

    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> writeWith(QPointer<GitHubSheet> self, QPointer<GitHubModel> github,
                                   std::function<QCoro::Task<>(GitHubModel&)> write, Unseen unseen);

    GitHubModel& m_github;
    bool m_saving = false;
    std::optional<QString> m_failure;
    WrapLabel* m_failureLabel;
    BusyIndicator* m_progress;
};

} // namespace tessaly
