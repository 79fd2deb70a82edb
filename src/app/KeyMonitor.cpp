/*
 * Turns key presses anywhere in the application into calendar undo, event deletion or GitHub
 * navigation, and lets the rest through. The event filter asks for a decision per receiving
 * widget; that gathers a snapshot of window, focus, model and tab state and runs it through a rule
 * function that reads nothing else. The result is remembered, so the same event climbing to a
 * parent widget reuses it. Nothing is handled until the models have been handed over by install(),
 * which may be called again to replace them.
 */
#include "app/KeyMonitor.h"

#include "app/MainTab.h"

#include "app/WidgetWindowFrame.h"
#include "core/Detach.h"
#include "github/GitHubModel.h"
#include "model/CalendarModel.h"
#include "platform/UserDefaults.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Only the main Return key counts as Enter: the keypad's Qt::Key_Enter yields nullopt, like any
// other key not listed.
std::optional<KeyMonitor::NavKey> navKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return KeyMonitor::NavKey::Up;
    case Qt::Key_Down:
        return KeyMonitor::NavKey::Down;
    case Qt::Key_Left:
        return KeyMonitor::NavKey::Left;
    case Qt::Key_Right:
        return KeyMonitor::NavKey::Right;
    case Qt::Key_Return:
        return KeyMonitor::NavKey::Enter;
    default:
        return std::nullopt;
    }
}

// No focus widget at all counts as not editing. A combo box counts only while its text can be
// typed into; a plain pick list leaves the keys to the monitor.
bool isTextObject(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

// A window that is itself a modal dialog, or has one up over it. Looks at
// the application's windows, not its top-level widgets: finding those walks
// every widget there is.
bool hasSheet(const QWidget* window)
{
    if (window->isModal())
        return true;
    // Null until the window has a native handle; then only application-modal windows are found
    // below.
    const QWindow* handle = window->windowHandle();
    const QWindowList tops = QGuiApplication::topLevelWindows();
    for (const QWindow* top : tops) {
        if (top == handle || !top->isVisible() || top->modality() == Qt::NonModal)
            continue;
        // Application-modal windows block every window, so whose parent they are does not matter.
        // A window-modal one counts only when it stands directly over this window.
        if (top->modality() == Qt::ApplicationModal)
            return true;
        if (handle && top->transientParent() == handle)
            return true;
    }
    return false;
}

} // namespace

KeyMonitor::Decision KeyMonitor::decide(const Facts& facts)
{
    const Decision pass;
    if (!facts.keyWindow || facts.sheet || facts.mini || facts.textEditing)
        return pass;

    // The comparisons below are exact, so an arrow key carrying KeypadModifier would be refused as
    // modified without this mask.
    const Qt::KeyboardModifiers flags = facts.modifiers & relevantModifiers;
    bool undoKey = false;
    if (facts.key == Qt::Key_Z) {
        // Equality, not a bit test: Ctrl+Shift+Z is no undo and passes. Plain Z goes on with
        // undoKey false and passes at the end.
        undoKey = flags == Qt::ControlModifier || flags == Qt::MetaModifier;
        if (!undoKey && flags != Qt::NoModifier)
            return pass;
    } else if (facts.key == Qt::Key_T) {
        undoKey = flags == (Qt::ShiftModifier | Qt::ControlModifier) || flags == (Qt::ShiftModifier | Qt::MetaModifier);
        if (!undoKey && flags != Qt::NoModifier)
            return pass;
    } else if (flags != Qt::NoModifier) {
        return pass;
    }
    if (undoKey) {
        // With nothing to undo the key goes on to the menus.
        return facts.canUndo ? Decision{Action::Undo} : pass;
    }

    // From here on no modifier is held.
    if ((facts.key == Qt::Key_Backspace || facts.key == Qt::Key_Delete) && facts.eventSelected)
        return {Action::DeleteSelected};

    // Checked after deletion, so Backspace and Delete work in any active window of the
    // application, while navigation needs the main one.
    if (!facts.mainWindow || !facts.githubTab || !facts.navigator)
        return pass;
    if (const auto nav = navKey(facts.key))
        return {Action::Navigate, *nav};
    return pass;
}

KeyMonitor& KeyMonitor::shared()
{
    // Made on first use and owned by the application object, so the first call must come after
    // QApplication is constructed.
    static KeyMonitor* const monitor = new KeyMonitor(qApp);
    return *monitor;
}

KeyMonitor::KeyMonitor(QObject* parent)
    : QObject(parent)
{
}

KeyMonitor::~KeyMonitor() = default;

void KeyMonitor::install(CalendarModel& model, GitHubModel& github, QObject* navigator, Navigate navigate)
{
    m_model = &model;
    m_github = &github;
    m_navigator = navigator;
    m_navigate = std::move(navigate);
    // MainView calls this on every show. Installing a filter again would move it ahead of filters
    // added since.
    if (!m_installed) {
        qApp->installEventFilter(this);
        m_installed = true;
    }
}

KeyMonitor::Facts KeyMonitor::factsFor(QWidget* receiver, const QKeyEvent& event) const
{
    Facts facts;
    QWidget* window = receiver->window();
    facts.keyWindow = QApplication::activeWindow() == window;
    facts.sheet = hasSheet(window);
    facts.textEditing = isTextObject(QApplication::focusWidget());
    facts.key = event.key();
    facts.modifiers = event.modifiers();
    if (m_model) {
        facts.mini = m_model->mini();
        facts.canUndo = !m_model->undoStack().isEmpty();
        // A selected due item has no event, so it leaves this false and Delete passes.
        facts.eventSelected = m_model->selected() && m_model->selected()->event();
        QWidget* main = WidgetWindowFrame::widgetOf(m_model->window());
        facts.mainWindow = main && main == window;
    }
    facts.githubTab = MainTab::value() == MainTab::github();
    // Calling an empty std::function throws; this test is what lets eventFilter() call m_navigate
    // unchecked.
    facts.navigator = m_navigator && m_github && m_navigate;
    return facts;
}

KeyMonitor::Decision KeyMonitor::decisionFor(QWidget* receiver, const QKeyEvent& event)
{
    // The same event passed on from the widget before: the facts are the
    // same (gathering them walks every window of the application).
    if (&event == m_lastEvent && event.type() == m_lastType && event.key() == m_lastKey
        && event.modifiers() == m_lastModifiers && m_lastReceiver && receiver == m_lastReceiver->parentWidget()) {
        // Moves one step up with the event, so that the next parent matches too.
        m_lastReceiver = receiver;
        return m_lastDecision;
    }
    m_lastDecision = decide(factsFor(receiver, event));
    // Kept only to compare addresses, never dereferenced: the event may be gone by the next call.
    // Since an address can be reused, type, key, modifiers and receiver must match as well.
    m_lastEvent = &event;
    m_lastType = event.type();
    m_lastKey = event.key();
    m_lastModifiers = event.modifiers();
    m_lastReceiver = receiver;
    return m_lastDecision;
}

bool KeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Key events reach the window object first and then its widgets; the
    // widgets are enough.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_model)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const Decision decision = decisionFor(widget, key);

    if (type == QEvent::ShortcutOverride) {
        // Keep shortcuts from taking a key that is ours: the press then
        // comes here as an ordinary key press.
        if (decision.action == Action::Undo || decision.action == Action::DeleteSelected) {
            event->accept();
            return true;
        }
        // Navigation keys are not claimed here, so a shortcut set on a bare arrow or Return goes
        // first.
        return false;
    }

    switch (decision.action) {
    case Action::Pass:
        return false;
    case Action::Undo:
        // The key is consumed at once, without waiting for the undo to finish.
        detach(m_model->undo());
        return true;
    case Action::DeleteSelected:
        m_model->deleteSelected();
        return true;
    case Action::Navigate:
        // False lets the press go on to the widget; if that ignores it, the parent's turn offers
        // it to the navigator again.
        return m_navigate(decision.navKey);
    }
    return false;
}

} // namespace tessaly
