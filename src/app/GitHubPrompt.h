#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;

namespace tessaly {

class GitHubModel;
class WrapLabel;

// Fills the GitHub tab while GitHub is not connected: the title "GitHub",
// what connecting does, and the next step for the connection's phase: the
// button "GitHub に接続" when signed out, the device-code panel while a
// sign-in waits for its code, or a note that GitHub is not set up. The text
// column is at most 460 pixels wide, at the top left, padded 32.
class GitHubPrompt : public QWidget {
    Q_OBJECT
public:
    // `waitingForCode` makes the device-code panel of a waiting sign-in
    // (the GitHub screen's own); without it that phase shows nothing more.
    using PanelFactory = std::function<QWidget*(GitHubModel&)>;
    explicit GitHubPrompt(GitHubModel& github, PanelFactory waitingForCode = {}, QWidget* parent = nullptr);

    WrapLabel* explanation() const { return m_explanation; }
    // Null unless shown.
    QPushButton* connectButton() const;
    WrapLabel* notConfiguredNote() const;
    QWidget* waitingPanel() const { return m_waiting; }

    static QString explanationText();
    static QString notConfiguredText();

private:
    void follow();

    GitHubModel& m_github;
    PanelFactory m_waitingFactory;
    WrapLabel* m_explanation;
    QPushButton* m_connect;
    WrapLabel* m_note;
    QPointer<QWidget> m_waiting;
    QWidget* m_column;
};

} // namespace tessaly
