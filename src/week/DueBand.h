#pragma once

#include "github/Deadline.h"
#include "issues/views/DueChip.h"
#include "issues/views/DueChipActions.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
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
//
// The keyboard: the band is one Tab stop, its keyboard chip (the chip that
// had the keyboard last while it is still shown, else the selected item's,
// else the first). ↑ and ↓ walk a day's chips; ← and → go to the nearest
// day on that side that has chips, to its chip at the same place (or its
// last); Home and End to the week's first and last chip. Space and Return
// act on the chip. A click or a screen reader's press on a chip leaves the
// keyboard on it, taken before the selection changes the right panel.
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
    // One line per hidden item (the fifth and later): label, a space, title;
    // `spoken`: the labels as a screen reader says them (DueChip).
    static QString hiddenItemsText(const QList<Deadline>& items, bool spoken = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // The shown chip that has the keyboard focus; null when none has.
    DueChip* focusedChip() const;
    // Where a shown chip stands: its day and its place in the day.
    std::optional<std::pair<int, int>> placeOf(const DueChip* chip) const;
    // The chip the keys move to from `chip`; null when they go nowhere.
    DueChip* keyTarget(const DueChip* chip, int key) const;
    // The band holds the keyboard while its chip hides; the keyboard chip
    // takes it back after.
    void holdKeys();
    // Chooses the keyboard chip, the one chip Tab reaches.
    void placeKeys();

    const Clock& m_clock;
    QList<Day> m_days;
    std::vector<Cell> m_cells;
    qreal m_columnWidth = 40;
    qreal m_height = 32;
    std::optional<QString> m_selectedID;
    DueChipActions m_actions;
    DueChip::OnSelect m_onSelect;
    QPointer<DueChip> m_keyChip;
    bool m_holdingKeys = false;
};

} // namespace tessaly
