#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// The time zone names Zoom's meetings API takes: its own documented list,
// which holds some zones under an older name ("Asia/Calcutta",
// "Europe/Kiev", "UTC") and leaves many out. The system names its zone by
// an IANA name or link ("Japan", "Etc/UTC", "Asia/Calcutta"), which Zoom may
// refuse.
namespace ZoomTimeZones {

// Zoom's list, as documented.
const QStringList& names();

// The name in Zoom's list for the zone `id` names: the zone's own name in
// the zone database (a link followed to its zone) when Zoom lists it, else
// `id` itself when listed, else the first listed name that is a link to the
// same zone; empty when Zoom lists the zone under no name.
QString forZone(const QString& id);

// The zone a link of the zone database leads to; `id` itself when it is no
// link. Read from the database's source file (tzdata.zi) or, without one,
// from the symbolic links of its folder ($TZDIR, else /usr/share/zoneinfo).
QString canonical(const QString& id);

} // namespace ZoomTimeZones

} // namespace tessaly
