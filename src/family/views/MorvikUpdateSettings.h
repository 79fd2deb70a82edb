#pragma once

#include <QWidget>

class QPushButton;

namespace tessaly {

class MorvikUpdater;
class SwitchToggle;
class WrapLabel;

// The update section of the settings: the switch for automatic checks
// ("新しい版を自動で確かめる（起動のあとと6時間ごと）", written at once and
// rescheduling the checks), the running version with its build and
// "アップデートを確認…", why the last update could not be installed while
// that stands, and, from the feed's first reply on, when the updater last
// heard from it.
class MorvikUpdateSettings : public QWidget {
    Q_OBJECT
public:
    explicit MorvikUpdateSettings(MorvikUpdater& updater, QWidget* parent = nullptr);

    // The parts, for tests.
    SwitchToggle* automaticSwitch() const { return m_automatic; }
    WrapLabel* automaticLabel() const { return m_automaticLabel; }
    WrapLabel* versionLabel() const { return m_version; }
    QPushButton* checkButton() const { return m_check; }
    WrapLabel* lastCheckedLabel() const { return m_lastChecked; }
    WrapLabel* installFailureLabel() const { return m_installFailure; }

private:
    void follow();

    MorvikUpdater& m_updater;
    SwitchToggle* m_automatic;
    WrapLabel* m_automaticLabel;
    WrapLabel* m_version;
    QPushButton* m_check;
    WrapLabel* m_installFailure;
    WrapLabel* m_lastChecked;
};

} // namespace tessaly
