#pragma once

#include <QWidget>

class QPushButton;

namespace tessaly {

class WrapLabel;

// The editor's meeting row. Without a request it is one button, "Zoom を足す";
// with one, a camera symbol, the notice that saving makes the meeting, and
// a button "やめる" that takes the request back. The buttons only report the
// user's wish through `requestChanged`; the owner keeps the request and
// shows it with setRequested().
class MeetingRow : public QWidget {
    Q_OBJECT
public:
    explicit MeetingRow(QWidget* parent = nullptr);

    bool requested() const { return m_requested; }
    void setRequested(bool requested);

    QPushButton* addButton() const { return m_add; }
    QWidget* notice() const { return m_notice; }
    QPushButton* dropButton() const { return m_drop; }

    static QString noticeText();

Q_SIGNALS:
    void requestChanged(bool requested);

private:
    bool m_requested = false;
    QPushButton* m_add;
    QWidget* m_notice;
    WrapLabel* m_noticeText;
    QPushButton* m_drop;
};

} // namespace tessaly
