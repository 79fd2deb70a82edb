#pragma once

#include "github/Deadline.h"
#include "issues/views/DueChip.h"
#include "issues/views/DueChipActions.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace tessaly {

class Clock;

// The band of the week table that holds the GitHub items due on each day:
// "締め切り" in the gutter and, in each day's cell, up to four stacked due
// chips; a fifth item and more are counted in a muted "ほか N 件" whose
// tooltip lists them. The week grid decides what a day holds (today's cell
// begins with the overdue items) and whether the band is shown at all.
//
// The cells are `columnWidth` wide after the 56-pixel gutter; the band is as
// tall as its fullest cell.
class DueBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownPerDay = 4;

    struct Day {
        QDateTime start;      // a local midnight
        QList<Deadline> items; // in the order to show
        bool operator==(const Day&) const = default;
    };

    // `clock` gives the chips today and must outlive the band.
    explicit DueBand(const Clock& clock, QWidget* parent = nullptr);
    ~DueBand() override;

    void setDays(QList<Day> days);
    const QList<Day>& days() const { return m_days; }
    void setColumnWidth(qreal width);
    qreal columnWidth() const { return m_columnWidth; }
    void setSelectedID(std::optional<QString> id);
    // What the chips' menus do, and what a click on a chip does.
    void setChipActions(DueChipActions actions);
    void setOnSelect(DueChip::OnSelect onSelect);

    bool hasItems() const;
    // The chips of the day at `index`, top to bottom.
    QList<DueChip*> chips(int index) const;
    // The "ほか N 件" text of the day, when it has more than four items.
    QLabel* overflow(int index) const;

    // "ほか3件" for three hidden items.
    static QString overflowText(int hidden);
    // One line per hidden item (the fifth and later): label, a space, title.
    static QString hiddenItemsText(const QList<Deadline>& items);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        std::vector<DueChip*> chips; // the first `shown` are shown
        size_t shown = 0;
        QLabel* overflow = nullptr;
        bool overflowShown = false;
    };

    // Every cell made anew (new chip actions), or the cells' widgets given
    // the new days' items.
    void rebuild();
    void refill();
    QLabel* overflowLabel();
    void arrange();

    const Clock& m_clock;
    QList<Day> m_days;
    std::vector<Cell> m_cells;
    qreal m_columnWidth = 40;
    qreal m_height = 32;
    std::optional<QString> m_selectedID;
    DueChipActions m_actions;
    DueChip::OnSelect m_onSelect;
};

} // namespace tessaly
