/*
 * Wraps a MonthPicker for the due editor, paired with a function that sets its day from outside.
 */
#include "week/DueDayPicker.h"

#include "week/MonthPicker.h"

namespace tessaly {

DueEditor::DayPicker dueDayPicker(const QDateTime& day, const Clock& clock,
                                  std::function<void(const QDateTime&)> picked)
{
    auto* picker = new MonthPicker(day, std::nullopt, clock);
    // The arrows mark the day; Return is the editor's "期日を付ける".
    picker->setPicksAsKeysMove(true);
    // The picker is the connection's context, so the handler ends with it.
    QObject::connect(picker, &MonthPicker::picked, picker, [picker, picked = std::move(picked)](const QDateTime& d) {
        picker->setSelected(d);
        if (picked)
            picked(d);
    });
    // Marks the day and turns to its month, without calling `picked`.
    return {picker, [picker](const QDateTime& d) {
                picker->setSelected(d);
                picker->showSelectedMonth();
            }};
}

} // namespace tessaly
