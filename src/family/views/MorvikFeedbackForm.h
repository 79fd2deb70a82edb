#pragma once

#include "design/CloseKeys.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tessaly {

class FeedbackFormState;
class MorvikFeedback;
class SegmentedPicker;
class WrapLabel;

// The feedback form window's content, 480 wide, its height following what
// it shows. While editing: the kind ("要望", "不具合", "その他"), the text,
// an optional name, what goes with the item, the last failure in orange,
// and "やめる" / "送る". After a send went through: the thank-you page with
// "送った要望を見る", "もう1つ送る" and "閉じる".
//
// Everything it shows is the client's form state (FeedbackFormState), so it
// outlives this widget: closing the window keeps what was typed, and a send
// still under way lands there. Return sends from the name field, and closes
// the thank-you page. Each time the form opens (while editing), the text
// has the focus, so that what is typed first lands there. The window's
// close keys press "やめる" while editing;
// on the thank-you page they close the window as its close button does,
// keeping the page.
class MorvikFeedbackForm : public QWidget, public ClosingButton {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 480;

    explicit MorvikFeedbackForm(MorvikFeedback& client, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The parts, for tests.
    QWidget* editingPage() const { return m_editing; }
    QWidget* donePage() const { return m_done; }
    SegmentedPicker* kindPicker() const { return m_kind; }
    QPlainTextEdit* textEditor() const { return m_text; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    WrapLabel* problemLabel() const { return m_problem; }
    QPushButton* showListButton() const { return m_showList; }
    QPushButton* anotherButton() const { return m_another; }
    QPushButton* closeButton() const { return m_close; }

    QAbstractButton* closingButton() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeEditingPage();
    QWidget* makeDonePage();
    void follow();
    void closeWindow();

    MorvikFeedback& m_client;
    FeedbackFormState& m_state;
    QWidget* m_editing = nullptr;
    QWidget* m_done = nullptr;
    SegmentedPicker* m_kind = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLineEdit* m_name = nullptr;
    WrapLabel* m_problem = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_showList = nullptr;
    QPushButton* m_another = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace tessaly
