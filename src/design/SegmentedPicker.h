#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace tessaly {

// A row of joined segments of which exactly one is chosen; each segment
// stands for an integer value. A screen reader reads it as a group of radio
// buttons (name the picker with setAccessibleName()).
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(const QList<QPair<QString, int>>& segments, QWidget* parent = nullptr);

    // The chosen segment's value; none chosen gives -1.
    int value() const;
    // Chooses the segment with the value (none when no segment has it),
    // without signalling.
    void setValue(int value);
    QAbstractButton* segment(int index) const;

Q_SIGNALS:
    // The user chose a segment.
    void chosen(int value);

private:
    // Tab reaches the chosen segment only (the first while none is chosen),
    // as in any group of radio buttons; the arrows move among them.
    void keepOneTabStop();

    QButtonGroup* m_group;
};

} // namespace tessaly
