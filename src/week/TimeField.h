#pragma once

#include <QAbstractSpinBox>
#include <QTime>

namespace tessaly {

// A time of day in a field of its own, "9:05": typed as a whole and read
// the way the time chips read a typed time (TypedTime: "7:15", "715",
// "7：5", full-width digits), or stepped with the arrows (the hours while
// the cursor stands before the colon, else the minutes) and the field's
// buttons. A typed text is taken only when the user is done with it
// (Return, or the focus leaving): no keystroke on the way changes the
// time. A text that is no time of day (24:00, 7:61, letters) changes
// nothing: refused() says so; the text stays for mending after Return and
// gives way to the time kept once the focus leaves.
class TimeField : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TimeField(QWidget* parent = nullptr);

    QTime time() const { return m_time; }
    // Shows `time` (hour and minute); changes nothing the user typed into
    // meaning: no timeChanged().
    void setTime(const QTime& time);

    // The time as the field writes it.
    static QString format(const QTime& time);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user set another time (typed and taken, or stepped).
    void timeChanged(const QTime& time);
    // A typed text was not taken: it is no time of day.
    void refused(const QString& typed);
    // A time was taken (or stepped to), also the same one again.
    void accepted();

protected:
    StepEnabled stepEnabled() const override;

private:
    void finishEditing();
    // Takes the typed text; false when it is no time.
    bool take();
    void show(const QTime& time);

    QTime m_time{0, 0};
};

} // namespace tessaly
