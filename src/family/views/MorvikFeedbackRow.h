#pragma once

#include "family/MorvikFeedbackSent.h"

#include <QWidget>

class QPushButton;

namespace tessaly {

// One sent item of the sent list, as a card: its status badge ("受け付け中",
// "取り入れた" in the accent colour, "見送った" muted), its kind and the
// date it was taken, "イシューを開く" when the maker filed an issue with an
// https address, and below the text as sent, at most four lines (cut at
// the end beyond that). Everything from the service is plain text.
class MorvikFeedbackRow : public QWidget {
    Q_OBJECT
public:
    explicit MorvikFeedbackRow(const MorvikFeedbackSent& item, QWidget* parent = nullptr);

    const MorvikFeedbackSent& item() const { return m_item; }
    // The date as the row shows it, e.g. "2026/12/09 9:00" (local time).
    static QString dateText(const QDateTime& date);

    // The parts, for tests.
    QString badgeText() const;
    QWidget* badge() const { return m_badge; }
    // Null when there is no issue to open.
    QPushButton* issueButton() const { return m_issue; }
    // The text lines shown at the row's width (at most four).
    QStringList shownLines() const;

    static constexpr int maxLines = 4;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MorvikFeedbackSent m_item;
    QWidget* m_badge;
    QWidget* m_text;
    QPushButton* m_issue = nullptr;
};

} // namespace tessaly
