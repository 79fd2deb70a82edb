#pragma once

#include "design/AccessibleControl.h"
#include "github/Deadline.h"
#include "issues/views/DueChipActions.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace tessaly {

class Clock;
class SelectionRingFrame;

// The chip of one due item (an issue with a due day, a milestone with a due
// date), tinted by the item's state: red when its day is before today, the
// milestone colour for a milestone, else the accent colour.
//
// Two layouts: stacked (title over label, for the narrow day columns of the
// week) and one line (label, title and, with `showsDate`, the day at the
// trailing edge, for lists). A click selects the item through `onSelect`
// (without one it opens the item on GitHub), a double click opens it on
// GitHub, and the context menu changes or removes an issue's due day, opens
// the item on GitHub or hands the issue to Scrivel.
//
// The chip takes the width it is given and the height its content needs at
// that width (heightForWidth). Box layouts stretch such widgets when they
// have room to spare: give the chips a stretch after them, as a band cell
// that holds its content at the top does.
//
// The chip takes the keyboard by Tab; Space or Enter does what a click
// does. A chip that stays in sight when its item is selected (the week's)
// can take the keyboard on a click or a screen reader's press too
// (setFocusOnPress), before the selection changes what the window shows
// elsewhere. A screen reader reads it as a button named by its label (without
// the drawn flag of a milestone) and title, and by the day of the column
// it stands in where it stands in one (the week shows an overdue item on
// its day and on today), described by its day (and that the day has
// passed), which it can press and whose menu it can open.
class DueChip : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    using OnSelect = std::function<void(const Deadline&)>;

    // `clock` gives today (the local day) and must outlive the chip.
    DueChip(DueChipActions actions, Deadline deadline, bool stacked, bool showsDate,
            std::optional<QString> selectedID, OnSelect onSelect, const Clock& clock,
            QWidget* parent = nullptr);

    const Deadline& deadline() const { return m_deadline; }
    void setDeadline(Deadline deadline);
    bool stacked() const { return m_stacked; }
    bool showsDate() const { return m_showsDate; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QString> selectedID);
    // The day of the column the chip stands in (a day of the week), or none.
    void setShownDay(std::optional<QDate> day);
    // Whether a click or a screen reader's press gives the chip the
    // keyboard (see above); off at first.
    void setFocusOnPress(bool on) { m_focusOnPress = on; }

    // Derived at the time of asking, as when drawn.
    QString today() const;
    bool isOverdue() const { return isOverdue(m_deadline, today()); }
    bool isSelected() const { return m_selectedID && *m_selectedID == m_deadline.id(); }
    QString title() const;
    QColor tint() const { return tint(m_deadline, today()); }
    QColor labelColour() const;
    // The opacity of the tinted fill: 0.3 selected, else 0.11.
    qreal fillOpacity() const { return isSelected() ? 0.3 : 0.11; }
    // One-line layout with `showsDate`: the day as month/day ("12/9");
    // none when not shown or when the day does not read as a date.
    std::optional<QString> dateText() const;
    // The title lines as drawn at the current width.
    QStringList titleLines() const;

    // The menu of the item, for the caller to show and delete.
    QMenu* createMenu(QWidget* parent = nullptr) const;
    // Opens the item's web page; nothing when its address is not a URL.
    void openOnGitHub() const;

    // Whether the item's day text sorts before `today` ("yyyy-MM-dd"). An
    // item without a day is never overdue.
    static bool isOverdue(const Deadline& deadline, const QString& today);
    static QColor tint(const Deadline& deadline, const QString& today);
    static QColor milestoneColour();
    static QString toolTipText(const Deadline& deadline);
    // The item's label as a screen reader says it: without the flag drawn
    // before a milestone's repository.
    static QString spokenLabel(const Deadline& deadline);

    // The height of every one-line chip, whatever its item and width, and
    // the width no chip asks to be narrower than.
    static int oneLineHeight();
    static int narrowestWidth();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleState(QAccessible::State& state) const override;
    QStringList accessibleActions() const override;
    void doAccessibleAction(const QString& action) override;
    QString accessibleNameNow() const override;
    QString accessibleDescriptionNow() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refreshState();
    void refreshRing();
    // What a click does: select through onSelect, else open on GitHub.
    // `reason`: how the keyboard comes to the chip with focusOnPress.
    void press(Qt::FocusReason reason);
    QStringList titleLines(qreal width) const;

    DueChipActions m_actions;
    Deadline m_deadline;
    bool m_stacked;
    bool m_showsDate;
    std::optional<QDate> m_shownDay;
    std::optional<QString> m_selectedID;
    OnSelect m_onSelect;
    const Clock& m_clock;
    QPointer<SelectionRingFrame> m_ring;
    bool m_pressed = false;
    bool m_afterDoubleClick = false;
    bool m_focusOnPress = false;
};

} // namespace tessaly
