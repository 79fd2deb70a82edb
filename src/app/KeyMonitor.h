#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace tessaly {

class CalendarModel;
class GitHubModel;

// The window-wide key bindings that no button carries: undo of the last
// calendar change (Ctrl+Z, Meta+Z, Shift+Ctrl+T, Shift+Meta+T), deleting the
// selected event (Backspace, Delete), and the arrow and Return keys of the
// GitHub tab, which go to the GitHub navigator. One application-wide event
// filter sees every key press; the first rule of decide() that applies says
// whether the key is ours, and every other key passes on unchanged (menus,
// shortcuts, text fields).
//
// The references are weak: while the calendar model is gone nothing is
// consumed, while the navigator is gone the GitHub keys pass.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    // The keys the GitHub navigator understands.
    enum class NavKey { Up, Down, Left, Right, Enter };
    // Hands a key to the navigator; true when it used the key.
    using Navigate = std::function<bool(NavKey)>;

    // What a key press is taken for.
    enum class Action { Pass, Undo, DeleteSelected, Navigate };
    struct Decision {
        Action action = Action::Pass;
        NavKey navKey = NavKey::Up; // with Action::Navigate
        bool operator==(const Decision&) const = default;
    };

    // Everything the decision looks at, gathered from one key press.
    struct Facts {
        bool keyWindow = true;     // the press went to the active window
        bool sheet = false;        // that window is a modal dialog or has one up
        bool mini = false;         // the calendar model is in mini mode
        bool textEditing = false;  // a text field or text editor has the focus
        int key = 0;               // Qt::Key
        Qt::KeyboardModifiers modifiers;
        bool canUndo = false;      // the undo stack is not empty
        bool eventSelected = false;
        bool mainWindow = false;   // the press went to the calendar model's main window
        bool githubTab = false;    // "mainTab" is exactly "github"
        bool navigator = false;    // the navigator and the GitHub model still exist
    };

    // The modifiers that count; keypad and group-switch flags are ignored.
    static constexpr Qt::KeyboardModifiers relevantModifiers
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

    // The rules, in order: (1) another window than the active one, (2) a
    // modal dialog up, (3) mini mode, (4) a text object being edited: pass.
    // (5) Z with exactly Ctrl or Meta, T with exactly Shift+Ctrl or
    // Shift+Meta: undo when there is something to undo, else pass; any other
    // key with a modifier passes. (6) Backspace or Delete with an event
    // selected: delete it. (7) In the main window on the GitHub tab with the
    // navigator present, the arrows and Return go to the navigator.
    static Decision decide(const Facts& facts);

    static KeyMonitor& shared();

    explicit KeyMonitor(QObject* parent = nullptr);
    ~KeyMonitor() override;

    // Points the monitor at the main window's models and navigator (weakly)
    // and, the first time, installs the filter on the application.
    // `navigator` is the navigation state that `navigate` works on; without
    // one the GitHub keys pass.
    void install(CalendarModel& model, GitHubModel& github, QObject* navigator = nullptr, Navigate navigate = {});

    // The facts of a key event delivered to `receiver`.
    Facts factsFor(QWidget* receiver, const QKeyEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The decision for the key event at `receiver`: a key event that a
    // widget leaves goes on to its parent, and each parent passes this
    // filter; the facts are gathered once, at the first widget.
    Decision decisionFor(QWidget* receiver, const QKeyEvent& event);

    bool m_installed = false;
    // The key event last decided on, where it was, and the decision.
    const QEvent* m_lastEvent = nullptr;
    int m_lastType = 0;
    int m_lastKey = 0;
    Qt::KeyboardModifiers m_lastModifiers;
    QPointer<QWidget> m_lastReceiver;
    Decision m_lastDecision;
    QPointer<CalendarModel> m_model;
    QPointer<GitHubModel> m_github;
    QPointer<QObject> m_navigator;
    Navigate m_navigate;
};

} // namespace tessaly
