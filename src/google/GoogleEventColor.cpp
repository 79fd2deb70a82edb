/*
 * Maps colour ids, kept as text, to hex colours in one table shared by reference; an id outside
 * it, such as "12", is not found and the caller picks the fallback.
 */
#include "google/GoogleEventColor.h"

using namespace Qt::StringLiterals;

namespace tessaly {

const QHash<QString, QString>& GoogleEventColor::palette()
{
    static const QHash<QString, QString> table{
        {u"1"_s, u"#7986CB"_s},
        {u"2"_s, u"#33B679"_s},
        {u"3"_s, u"#8E24AA"_s},
        {u"4"_s, u"#E67C73"_s},
        {u"5"_s, u"#F6BF26"_s},
        {u"6"_s, u"#F4511E"_s},
        {u"7"_s, u"#039BE5"_s},
        {u"8"_s, u"#616161"_s},
        {u"9"_s, u"#3F51B5"_s},
        {u"10"_s, u"#0B8043"_s},
        {u"11"_s, u"#D50000"_s},
    };
    return table;
}

} // namespace tessaly
