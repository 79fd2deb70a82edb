#pragma once

#include "core/DateInterval.h"

#include <QString>

namespace tessaly {

// The title of a shown week, in the ja_JP locale and local time: the first
// day in full, a wave dash, then the last day's number when both days share
// a month ("2026年1月5日〜11日"), else the last day's month and day
// ("2026年1月26日〜2月1日"). The year is written once, from the first day.
// `week` runs from the first day's start to the start of the day after the
// last day.
QString weekTitle(const DateInterval& week);

} // namespace tessaly
