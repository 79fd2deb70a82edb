#pragma once

#include "core/Problem.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace tessaly {

class IconButton;
class WrapLabel;

// A full-width strip that shows a failure: a warning sign and the message,
// then, each only when there is one, a fix button supplied by the showing
// view, a button for the problem's own action (opens its URL), "詳細をコピー"
// (puts the detail text on the clipboard) and a close button, always in
// that order. All texts are shown verbatim as plain text.
class ProblemBanner : public QWidget {
    Q_OBJECT
public:
    struct Fix {
        QString title;
        std::function<void()> run;
    };

    explicit ProblemBanner(Problem problem, std::function<void()> onClose = {}, std::optional<Fix> fix = {},
                           QWidget* parent = nullptr);

    const Problem& problem() const { return m_problem; }

    // The controls, null when not shown.
    WrapLabel* messageLabel() const { return m_message; }
    QPushButton* fixButton() const { return m_fixButton; }
    QPushButton* actionButton() const { return m_actionButton; }
    QPushButton* copyButton() const { return m_copyButton; }
    IconButton* closeButton() const { return m_closeButton; }

    static QString copyTitle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Problem m_problem;
    std::function<void()> m_onClose;
    std::optional<Fix> m_fix;
    WrapLabel* m_message = nullptr;
    QPushButton* m_fixButton = nullptr;
    QPushButton* m_actionButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    IconButton* m_closeButton = nullptr;
};

} // namespace tessaly
