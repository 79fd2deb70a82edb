#pragma once

#include <QWidget>

class QPushButton;

namespace tessaly {

class MorvikFeedback;

// The feedback section of the settings: "要望・不具合を送る…" (the form
// window) and "送った要望…" (fresh statuses, then the sent list window).
class MorvikFeedbackSettings : public QWidget {
    Q_OBJECT
public:
    explicit MorvikFeedbackSettings(MorvikFeedback& client, QWidget* parent = nullptr);

    QPushButton* formButton() const { return m_form; }
    QPushButton* listButton() const { return m_list; }

private:
    QPushButton* m_form;
    QPushButton* m_list;
};

} // namespace tessaly
