#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tessaly {

class CopyableUrl;
class WrapLabel;
class ZoomModel;

// The main window's row while a Zoom sign-in waits for the browser: a
// turning indicator, "ブラウザで Zoom にログインして、許可してください" and
// "やめる", which gives the sign-in up, and below them Zoom's page to copy
// and open by hand. When no browser could be given the page, the message
// says so at once. On a faint accent wash with a hairline along its bottom;
// present exactly while the Zoom model's phase is signing in.
class ZoomSignInRow : public QWidget {
    Q_OBJECT
public:
    explicit ZoomSignInRow(ZoomModel& zoom, QWidget* parent = nullptr);

    WrapLabel* message() const { return m_message; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Zoom's page while the sign-in waits for it; null otherwise.
    QLineEdit* urlField() const;
    QPushButton* copyUrlButton() const;

    static QString waitingText();
    static QString noBrowserText();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();
    void followPage();

    QPointer<ZoomModel> m_zoom;
    WrapLabel* m_message;
    QPushButton* m_cancel;
    CopyableUrl* m_url;
};

} // namespace tessaly
