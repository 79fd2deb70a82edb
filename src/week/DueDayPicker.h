#pragma once

#include "issues/views/DueEditor.h"

namespace tessaly {

// The due editor's month calendar: the month picker of the event editor, in
// the same colours and with the stored first weekday, any day pickable. A
// pick marks the day and is handed on.
DueEditor::DayPicker dueDayPicker(const QDateTime& day, const Clock& clock,
                                  std::function<void(const QDateTime&)> picked);

} // namespace tessaly
