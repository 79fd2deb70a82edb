#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QPushButton;

namespace tessaly {

class WrapLabel;

// A window-modal confirmation: a title, a message and its buttons in the
// given order, 380 pixels wide and as high as its wrapped texts need. The answer is decided by the button clicked, at once: its
// action runs before the dialog goes, and nothing else runs afterwards.
// Going any other way (Escape or Ctrl+W, the window's close button) runs
// `onDismiss` instead. Either runs at most once. closeQuietly() takes the
// dialog away without an answer (its question was withdrawn).
//
// The dialog deletes itself when it is closed.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    enum class Role { Plain, Cancel, Destructive };
    struct Button {
        QString text;
        Role role = Role::Plain;
        std::function<void()> action;
    };

    ConfirmDialog(const QString& title, const QString& message, QList<Button> buttons,
                  std::function<void()> onDismiss, QWidget* parent);

    QString title() const { return m_title; }
    QString message() const;
    // The buttons in their order.
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    QPushButton* button(const QString& text) const;
    QStringList buttonTexts() const;
    Role role(const QString& text) const;

    void closeQuietly();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(int index);

    QString m_title;
    WrapLabel* m_message;
    QList<Button> m_answers;
    QList<QPushButton*> m_buttons;
    std::function<void()> m_onDismiss;
    bool m_done = false;
};

} // namespace tessaly
