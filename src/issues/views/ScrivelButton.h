#pragma once

#include "github/GitHubIssue.h"

#include <QAbstractButton>
#include <QIcon>

namespace tessaly {

// The small button beside an issue that hands it to Scrivel
// (ScrivelLink::open): Scrivel's icon, 22 × 22, centred in a 30 × 28 frame
// that takes clicks over its whole rectangle. Tab reaches it; it wears the
// focus ring then.
class ScrivelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ScrivelButton(GitHubIssue issue, QWidget* parent = nullptr);

    const GitHubIssue& issue() const { return m_issue; }
    void setIssue(GitHubIssue issue) { m_issue = std::move(issue); }

    static QString helpText();
    // The icon of the application that handles "scrivel" links, as its
    // desktop entry names it; a generic application icon when there is none
    // (or the theme lacks it). Looked up once per run, on first use.
    static QIcon icon();

    QSize sizeHint() const override { return {30, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GitHubIssue m_issue;
};

} // namespace tessaly
