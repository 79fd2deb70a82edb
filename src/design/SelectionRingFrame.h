#pragma once

#include <QPointer>
#include <QWidget>

namespace tessaly {

// The selection ring (SelectionRing) around a widget. The ring reaches
// 2.5 pixels beyond the widget, which cannot paint outside itself, so the
// ring is a sibling laid over it: a child of the widget's parent, above the
// other children, following the widget's geometry and visibility, and
// letting clicks through. A widget without a parent gets no ring.
class SelectionRingFrame : public QWidget {
    Q_OBJECT
public:
    // Deleted with `target`.
    explicit SelectionRingFrame(QWidget* target);

    QWidget* target() const { return m_target; }

    // Shows the ring while `on` (and the target is visible).
    void setOn(bool on);
    bool isOn() const { return m_on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_target;
    bool m_on = false;
};

} // namespace tessaly
