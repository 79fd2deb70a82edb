#pragma once

#include <QObject>

class QWidget;

namespace tessaly {

// Keeps a window from painting a frame before its layouts have settled.
//
// Qt lays widgets out on posted layout requests and paints on a posted
// update request of lower priority. When new content arrives (rows added,
// a label's text grown), each layout that settles asks its parent's layout
// again, by a new posted request; those come after the update request that
// is already waiting, so one frame is painted half laid out: a row of a
// scroll area squeezed until the area has grown its content, a button
// narrower than its new text until the bar around it has laid out again.
//
// Installed on a window, this lays out everything that waits to be laid
// out just before the window paints.
class LayoutBeforePaint : public QObject {
    Q_OBJECT
public:
    // Installs the filter on `window` (the top-level widget) once.
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LayoutBeforePaint(QWidget* window);
};

} // namespace tessaly
