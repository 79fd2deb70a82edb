#pragma once

#include "design/AccessibleItems.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

namespace tessaly {

// The row of day titles above the week table: for each day its one-letter
// weekday over its day of the month, in red on a red day (Sunday, or a day
// with a holiday-calendar event); today's number sits on an accent lozenge.
// A 56-pixel gutter on the left lines the cells up with the day columns. A
// click anywhere in a cell reports that cell's day.
//
// The titles are one Tab stop: ← and → move the keyboard's title (Home and
// End to the ends), which wears the focus ring, and Space or Return does
// what a click on it does.
//
// For screen readers each title is a column header named by its whole date,
// "今日" and the holiday's name where the title is marked; pressing it does
// what a click does.
class WeekHeader : public QWidget, public AccessibleItems {
    Q_OBJECT
public:
    struct Title {
        QDateTime day; // the day's start, a local midnight
        bool red = false;
        bool today = false;
        QString holiday = {}; // the name of the day's holiday event, if any
        bool operator==(const Title&) const = default;
    };


    explicit WeekHeader(QWidget* parent = nullptr);

    void setTitles(QList<Title> titles);
    const QList<Title>& titles() const { return m_titles; }
    void setColumnWidth(qreal width);
    qreal columnWidth() const { return m_columnWidth; }

    // The cell of the day at `index`, in widget coordinates.
    QRectF cellRect(int index) const;
    // The lozenge behind today's number, when today is shown.
    std::optional<QRectF> todayLozenge() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The title the keyboard is on: the one last reached by the keys or a
    // click, else today's, else the first; -1 without titles.
    int keyboardIndex() const;

    // The spoken name of a title: "2026年3月9日 月曜日、今日、春分の日".
    static QString spokenName(const Title& title);
    // Speaks the title of the day at `index` (a screen reader's place after
    // the week changed).
    void announceDay(int index);

    QString accessibleContainerName() const override { return QStringLiteral("日付"); }
    int accessibleItemCount() const override { return int(m_titles.size()); }
    QString accessibleItemKey(int index) const override;
    AccessibleItem accessibleItem(int index) const override;
    void doAccessibleItemAction(int index, const QString& action) override;
    int accessibleFocusItem() const override;

Q_SIGNALS:
    void dayClicked(const QDateTime& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int cellAt(const QPointF& pos) const;
    QRectF numberRect(int index) const;

    QList<Title> m_titles;
    qreal m_columnWidth = 40;
    int m_pressed = -1;
    int m_keyIndex = -1; // the title the keys or a click last reached
};

} // namespace tessaly
