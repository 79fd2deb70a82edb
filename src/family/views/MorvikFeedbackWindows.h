#pragma once

#include <QObject>

class QWidget;

namespace tessaly {

class MorvikFeedback;
class MorvikFeedbackWindow;

// The feedback client's two windows, "要望・不具合を送る" (the form) and
// "送った要望" (the sent list), each made on first use and kept, shown
// whenever the client asks for them (MorvikFeedback::showForm(),
// showList()). The windows go with this object; the client must outlive it.
class MorvikFeedbackWindows : public QObject {
    Q_OBJECT
public:
    explicit MorvikFeedbackWindows(MorvikFeedback& client, QObject* parent = nullptr);
    ~MorvikFeedbackWindows() override;

    MorvikFeedbackWindow& form() const { return *m_form; }
    MorvikFeedbackWindow& list() const { return *m_list; }
    // The main window both stand above (MorvikFeedbackWindow::setOwner()).
    void setOwner(QWidget* owner);

private:
    MorvikFeedbackWindow* m_form;
    MorvikFeedbackWindow* m_list;
};

} // namespace tessaly
