#pragma once

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tessaly {

// A URL to open by hand: the address in a read-only field (selectable,
// never edited) and "URL をコピー", which puts it on the clipboard and then
// reads "コピーしました". Shown while a sign-in waits for a browser, since
// the desktop may have none.
class CopyableUrl : public QWidget {
    Q_OBJECT
public:
    explicit CopyableUrl(const QUrl& url, const QString& accessibleName, QWidget* parent = nullptr);

    void setUrl(const QUrl& url);
    QLineEdit* field() const { return m_field; }
    QPushButton* copyButton() const { return m_copy; }

private:
    QLineEdit* m_field;
    QPushButton* m_copy;
};

} // namespace tessaly
