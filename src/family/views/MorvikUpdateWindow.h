#pragma once

#include <QObject>

class QWidget;

namespace tessaly {

class MorvikFeedbackWindow;
class MorvikUpdater;

// The update window "アップデート" (its content MorvikUpdateView), made on
// first use and kept. It comes up whenever the updater asks for it (a check
// the user asked for, a newer release found, an update ready) and goes when
// the updater asks (put off, installing); the updater hears when it goes
// (MorvikUpdater::windowClosed()). The updater must outlive it.
class MorvikUpdateWindow : public QObject {
    Q_OBJECT
public:
    explicit MorvikUpdateWindow(MorvikUpdater& updater, QObject* parent = nullptr);
    ~MorvikUpdateWindow() override;

    // The window; null until it is first shown.
    QWidget* window() const;

    void show();
    // Hides the window when there is one.
    void close();
    // The main window it stands above (MorvikFeedbackWindow::setOwner()).
    void setOwner(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MorvikUpdater& m_updater;
    MorvikFeedbackWindow* m_host;
};

} // namespace tessaly
