#include "design/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace tessaly {

namespace {

// Set on a window once it has been fitted (shown): it has a place of its own.
constexpr char shownBefore[] = "_tessaly_shownBefore";

// One for the application: sees every window before it is shown.
class WindowWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && ScreenFit::isOwnWindow(widget))
                ScreenFit::fit(widget);
        }
        return false;
    }
};

} // namespace

QSize ScreenFit::limited(QSize wanted, QSize minimum, QRect area, QMargins decoration)
{
    const int roomWidth = area.width() - decoration.left() - decoration.right();
    const int roomHeight = area.height() - decoration.top() - decoration.bottom();
    return {std::max(std::min(wanted.width(), roomWidth), minimum.width()),
            std::max(std::min(wanted.height(), roomHeight), minimum.height())};
}

QPoint ScreenFit::placed(QRect frame, QRect area)
{
    // Right and bottom first, then left and top: those win.
    const int x = std::max(std::min(frame.x(), area.x() + area.width() - frame.width()), area.x());
    const int y = std::max(std::min(frame.y(), area.y() + area.height() - frame.height()), area.y());
    return {x, y};
}

bool ScreenFit::isOwnWindow(const QWidget* window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

QRect ScreenFit::workArea(const QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins ScreenFit::decoration(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    // No frame yet: the window has not been on screen, or its window
    // manager draws none (the frame is known once it is exposed).
    if (known.isNull() && !(handle && handle->isExposed()))
        return unframed;
    return known;
}

QSize ScreenFit::room(const QWidget* window)
{
    return workArea(window).size().shrunkBy(decoration(window));
}

void ScreenFit::fit(QWidget* window)
{
    const QRect area = workArea(window);
    if (!area.isValid())
        return;
    // The layout sets the window's minimum size.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QMargins frame = decoration(window);
    const QSize size = limited(window->size(), window->minimumSize(), area, frame);
    if (size != window->size())
        window->resize(size);
    // A new window is placed by the window manager.
    const bool hasPlace = window->testAttribute(Qt::WA_Moved) || window->property(shownBefore).toBool();
    window->setProperty(shownBefore, true);
    if (!hasPlace)
        return;
    const QRect outer(window->pos(), window->size().grownBy(frame));
    const QPoint to = placed(outer, area);
    if (to != outer.topLeft())
        window->move(to);
}

QRect ScreenFit::fitted(const QWidget* window, QRect frame)
{
    const QRect area = workArea(window);
    if (!area.isValid())
        return frame;
    const QMargins decorations = decoration(window);
    const QSize inner = limited(frame.size().shrunkBy(decorations), window->minimumSize(), area, decorations);
    const QRect outer(frame.topLeft(), inner.grownBy(decorations));
    return QRect(placed(outer, area), outer.size());
}

namespace {

QPointer<WindowWatch>& theWatch()
{
    static QPointer<WindowWatch> watch;
    return watch;
}

} // namespace

void ScreenFit::watchWindows()
{
    QPointer<WindowWatch>& watch = theWatch();
    if (watch || !qApp)
        return;
    watch = new WindowWatch(qApp);
    qApp->installEventFilter(watch);
}

bool ScreenFit::watching()
{
    return !theWatch().isNull();
}

} // namespace tessaly
