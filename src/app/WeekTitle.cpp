#include "app/WeekTitle.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace tessaly {

QString weekTitle(const DateInterval& week)
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QDate first = week.start.toLocalTime().date();
    // The end is the start of the following day: one calendar day back is
    // the last day of the week.
    const QDate last = week.end.toLocalTime().date().addDays(-1);
    const QString head = japanese.toString(first, u"yyyy年M月d日"_s);
    const bool sameMonth = first.year() == last.year() && first.month() == last.month();
    const QString tail = sameMonth ? QString::number(last.day()) + u"日"_s : japanese.toString(last, u"M月d日"_s);
    return head + u"〜"_s + tail;
}

} // namespace tessaly
