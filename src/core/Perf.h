#pragma once

#include <QString>

namespace tessaly {

// An optional timing log for measuring the app: when TESSALY_PERF is set,
// labelled durations go as tab-separated lines to perf.log in the
// application's folder. TESSALY_BENCH switches on the week-stepping
// benchmark. Both are read once per process.
namespace Perf {
bool enabled();
bool bench();
// Where the log goes: a function that gives the application's data folder,
// made when it is missing, handed in by whoever starts the application. It
// is asked once, when the path is first needed; until it is given, lines go
// nowhere.
using Folder = QString (*)();
void setFolder(Folder folder);
// The log file's path (empty while no folder was handed in); its folder is
// created on first use.
QString path();

// Seconds on the monotonic clock; the stamp to pass as `since`.
double now();

// Appends "time\tlabel\tms\n" measuring from `since` to now.
void log(const QString& label, double since);
// Logs once the event loop has handled what is already queued, so the
// duration includes the repaint caused by a change just published.
void logRender(const QString& label, double since);

// The line written for a measurement (exposed for tests).
QString line(const QString& isoTime, const QString& label, double milliseconds);
} // namespace Perf

} // namespace tessaly
