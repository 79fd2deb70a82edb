#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QVBoxLayout;

namespace tessaly {

class CalendarModel;
class CopyableUrl;
class ProblemBanner;
class WrapLabel;

// What the main window shows while the Google connection is not ready: the
// title, what the application needs, and by the model's phase the connect
// button (Return), a waiting row with "やめる" (Escape) while the browser
// sign-in runs, or the note that the Google client configuration is
// missing. While the sign-in waits, Google's page is offered to copy and
// open by hand; when no browser could be given it, the waiting row says so
// at once. The last
// sign-in's failure is shown below in a problem banner.
// The content column is at most 380 pixels wide, centred vertically above
// the tool family's footer. Keeps no state of its own.
class ConnectView : public QWidget {
    Q_OBJECT
public:
    explicit ConnectView(CalendarModel& model, QWidget* parent = nullptr);

    // The controls of the current phase; null when not shown.
    QPushButton* connectButton() const { return m_connect; }
    QPushButton* cancelButton() const { return m_cancel; }
    WrapLabel* notConfiguredLabel() const { return m_notConfigured; }
    // While Google is not configured: where the client file goes (its full
    // path, selectable), and "設定の手順を開く", which opens the setup guide
    // (present only when the guide is there). Null when not shown.
    QLabel* clientFileLabel() const { return m_clientFile; }
    QPushButton* guideButton() const { return m_guide; }
    WrapLabel* guideFailedLabel() const { return m_guideFailed; }
    // While a sign-in waits: what it waits for, and the page to open by
    // hand. The no-browser note replaces the waiting text once the browser
    // could not be given the page.
    WrapLabel* waitingLabel() const { return m_waiting; }
    WrapLabel* noBrowserLabel() const { return m_noBrowser; }
    QLineEdit* urlField() const;
    QPushButton* copyUrlButton() const;
    ProblemBanner* problemBanner() const { return m_banner; }

    static QString explanation();
    static QString notConfiguredText();
    // Info.json's "TessalyGoogleClientFile" and "TessalyGoogleSetupGuide".
    static QString clientFilePath();
    static QString setupGuidePath();
    static QString waitingText();
    static QString noBrowserText();
    static QString byHandText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildPhaseRow();
    void buildWaitingRow(QVBoxLayout* block);
    void buildNotConfigured(QVBoxLayout* block);
    void rebuildBanner();
    void cancelSignIn();

    CalendarModel& m_model;
    QVBoxLayout* m_column;
    QVBoxLayout* m_phaseSlot;
    QVBoxLayout* m_bannerSlot;
    QWidget* m_phaseRow = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_cancel = nullptr;
    WrapLabel* m_notConfigured = nullptr;
    QLabel* m_clientFile = nullptr;
    QPushButton* m_guide = nullptr;
    WrapLabel* m_guideFailed = nullptr;
    WrapLabel* m_waiting = nullptr;
    WrapLabel* m_noBrowser = nullptr;
    CopyableUrl* m_url = nullptr;
    ProblemBanner* m_banner = nullptr;
    QShortcut* m_returnKey;
    QShortcut* m_enterKey;
    QShortcut* m_escapeKey;
};

} // namespace tessaly
