#pragma once

#include <QPlainTextEdit>

namespace tessaly {

// A multi-line plain-text field drawn as a rounded box (corner radius 4)
// outlined 1 pixel wide in the divider colour, with a small inset around
// the text. Pasted rich text arrives as plain text.
class OutlinedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OutlinedTextEdit(QWidget* parent = nullptr);

    static constexpr qreal cornerRadius = 4;
    static constexpr int inset = 4;

protected:
    bool event(QEvent* event) override;
};

} // namespace tessaly
