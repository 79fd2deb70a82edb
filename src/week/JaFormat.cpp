/*
 * Formats dates through one shared Japanese QLocale, built on first use; day() converts to local
 * time before taking the date, while fullDay() and month() print the date as given.
 */
#include "week/JaFormat.h"

#include "google/EventTexts.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

const QLocale& japanese()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

} // namespace

QString JaFormat::day(const QDateTime& moment)
{
    return japanese().toString(moment.toLocalTime().date(), u"M月d日(ddd)"_s);
}

QString JaFormat::fullDay(const QDate& day)
{
    return japanese().toString(day, u"yyyy年M月d日 dddd"_s);
}

QString JaFormat::time(const QDateTime& moment)
{
    return shortTime(moment);
}

QString JaFormat::month(const QDate& day)
{
    return japanese().toString(day, u"yyyy年M月"_s);
}

QString JaFormat::weekdaySymbol(int sundayBased)
{
    // QLocale counts Monday as 1 and Sunday as 7.
    const int index = ((sundayBased % 7) + 7) % 7;
    // The double modulo folds negative numbers too: -1 becomes 6 (Saturday), and 7 becomes 0,
    // passed on as 7.
    return japanese().dayName(index == 0 ? 7 : index, QLocale::NarrowFormat);
}

} // namespace tessaly
