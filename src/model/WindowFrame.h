#pragma once

#include <QObject>
#include <QRect>

namespace tessaly {

// The main window as the calendar model sees it for the mini mode: a frame
// to read and to set. The windowing side implements it over its main window
// and hands it to the model, which holds it without owning it (QPointer).
class WindowFrame : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window's frame in screen coordinates (y grows downwards).
    virtual QRect frame() const = 0;
    // Moves and resizes the window, redrawing it (animated where the
    // window system allows).
    virtual void setFrame(const QRect& frame) = 0;
};

} // namespace tessaly
