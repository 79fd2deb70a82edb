#pragma once

class QAbstractButton;
class QWidget;

namespace tessaly {

// What a secondary window's content offers to close it: the button that
// closes the window as the window is now (a sheet's "やめる" or "閉じる",
// the update window's "あとで"), or none, when the window just closes.
class ClosingButton {
public:
    virtual ~ClosingButton() = default;
    virtual QAbstractButton* closingButton() const = 0;
};

// Ctrl+W and Escape in a secondary window or sheet (everything but the main
// window): each closes it at once by its own way out. That is its closing
// button (its content is a ClosingButton and names a shown, enabled one),
// else a dialog's rejection (QDialog::reject(), which Escape also runs),
// else what the window's close button in the title bar does. Keys a focused
// control takes for itself stay with it: Escape with a menu or a combo box
// list open closes only that (FocusWatch keeps the key from the window's
// shortcuts).
class CloseKeys {
public:
    CloseKeys() = delete;

    // Binds the two keys in `window` (a top-level widget, or one that is
    // made one later: a sheet, the content of a tool-family window). The
    // shortcuts are children of the window and go with it.
    static void install(QWidget* window);

    // What the keys do in `window`.
    static void close(QWidget* window);
};

} // namespace tessaly
