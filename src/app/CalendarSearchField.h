#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QShortcut;

namespace tessaly {

class BusyIndicator;
class CalendarModel;

// The search field of the toolbar: a magnifier, a borderless text field
// ("予定を探す（Ctrl+F）") and, at its end, a small progress indicator while
// the model searches, else a clear button while there is text. 220 × 28 on
// the surface fill (narrower when the window is), outlined in the accent
// colour while it has the focus.
//
// Every change of the text, and Return, hands the text to
// CalendarModel::search(). Esc in the field empties it. Ctrl+F puts the
// caret into it from anywhere in its window while the field is shown.
class CalendarSearchField : public QWidget {
    Q_OBJECT
public:
    explicit CalendarSearchField(CalendarModel& model, QWidget* parent = nullptr);

    QString text() const;
    // Sets the text as if typed (the model searches for it).
    void setText(const QString& text);

    QLineEdit* lineEdit() const { return m_edit; }
    QAbstractButton* clearButton() const { return m_clear; }
    BusyIndicator* progress() const { return m_progress; }
    QShortcut* focusShortcut() const { return m_focusKey; }

    static QString placeholder();
    static constexpr int fieldWidth = 220;
    static constexpr int fieldHeight = 28;
    // What the toolbar may squeeze it to in a narrow window.
    static constexpr int minimumFieldWidth = 140;

    QSize sizeHint() const override { return {fieldWidth, fieldHeight}; }
    QSize minimumSizeHint() const override { return {minimumFieldWidth, fieldHeight}; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTrailing();

    CalendarModel& m_model;
    QLineEdit* m_edit;
    QAbstractButton* m_clear;
    BusyIndicator* m_progress;
    QShortcut* m_focusKey;
};

} // namespace tessaly
