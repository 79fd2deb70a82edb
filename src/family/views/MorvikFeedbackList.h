#pragma once

#include <QList>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

class MorvikFeedback;
class MorvikFeedbackRow;
class WrapLabel;

// The sent list window's content, 520 wide: "送った要望" with "読み直す"
// (asks the service again) and "新しく送る…" (the form window; this one
// stays), a hint while nothing was sent, and one row per sent item, newest
// first, scrolling beyond 420 pixels. It follows the client's list as it
// changes; MorvikFeedback::showList(), the one way it comes on screen,
// asks for fresh statuses first.
class MorvikFeedbackList : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 520;
    static constexpr int maxListHeight = 420;
    static constexpr int margin = 22;

    explicit MorvikFeedbackList(MorvikFeedback& client, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The parts, for tests.
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* newButton() const { return m_new; }
    WrapLabel* emptyHint() const { return m_empty; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<MorvikFeedbackRow*> rows() const;

private:
    void rebuild();

    MorvikFeedback& m_client;
    QPushButton* m_reload;
    QPushButton* m_new;
    WrapLabel* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
};

} // namespace tessaly
