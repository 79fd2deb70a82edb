#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tessaly {

// A multi-line text editor on a rounded surface (corner radius 4), inset 4
// on every side, at least 120 high.
class NotesBox : public QWidget {
    Q_OBJECT
public:
    explicit NotesBox(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* m_editor;
};

} // namespace tessaly
