#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

class CopyableUrl;
class GitHubModel;
class WrapLabel;

// The device-code panel of the GitHub sign-in: while GitHub has not answered
// yet, a spinner and "GitHub に問い合わせています"; once the one-time code is
// there (GitHubModel::connect() has already copied it), how to use it, the
// code itself (selectable), "GitHub の画面を開く", the page's address to
// copy and open by hand, "もう一度コピー" and "やめる". When the browser
// could not be given the page, a note says so at once. Everything shown
// comes from the model's device code.
class WaitingForCode : public QWidget {
    Q_OBJECT
public:
    explicit WaitingForCode(GitHubModel& github, QWidget* parent = nullptr);

    // The parts, as shown; null while hidden.
    QWidget* waitingRow() const;
    QLabel* codeLabel() const;
    QPushButton* openButton() const;
    QPushButton* copyButton() const;
    QPushButton* cancelButton() const;
    QLineEdit* urlField() const;
    QPushButton* copyUrlButton() const;
    // Shown once the browser could not be given the page; null otherwise.
    QWidget* noBrowserNote() const;

    static QString noBrowserText();

private:
    void follow();
    void showCodeColour();

    GitHubModel& m_github;
    QWidget* m_waitingRow;
    QWidget* m_codePart;
    QLabel* m_code;
    QPushButton* m_open;
    QPushButton* m_copy;
    QPushButton* m_cancel;
    CopyableUrl* m_url;
    WrapLabel* m_noBrowser;
};

} // namespace tessaly
