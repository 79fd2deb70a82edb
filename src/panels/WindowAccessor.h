#pragma once

#include <QWidget>

#include <functional>

namespace tessaly {

// An invisible widget that tells its owner which window it ended up in.
// One turn of the event loop after it is made (by then its owner has put it
// into its place), it calls `onWindow` with its top-level window, but only
// when it sits inside one; it does this once per accessor.
class WindowAccessor : public QWidget {
    Q_OBJECT
public:
    explicit WindowAccessor(std::function<void(QWidget* window)> onWindow, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {0, 0}; }

private:
    void report();

    std::function<void(QWidget*)> m_onWindow;
};

} // namespace tessaly
