/*
 * Finds the name in Zoom's own time zone list that stands for a given zone id. Both the id and the
 * listed names may be older aliases, so they are compared by the name their links lead to. The
 * links come from tzdata.zi in the zone folder, or from the folder's symbolic links when that file
 * yields none.
 */
#include "meetings/ZoomTimeZones.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr qint64 MaxZoneSourceBytes = 4 * 1024 * 1024;
// Links of links do not occur in the database; a loop must not hang us.
constexpr int MaxLinkSteps = 8;

QString zoneFolder()
{
    return qEnvironmentVariable("TZDIR", u"/usr/share/zoneinfo"_s);
}

// "L <zone> <link>" lines of tzdata.zi: each link with the zone it names.
QHash<QString, QString> readLinks(const QString& folder)
{
    QHash<QString, QString> links;
    QFile file(folder + u"/tzdata.zi"_s);
    // A file that is missing or too large gives an empty table, which makes canonical() follow
    // symbolic links instead.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxZoneSourceBytes)
        return links;
    const QByteArray text = file.read(MaxZoneSourceBytes);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("L "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Keyed by the alias: "L Asia/Kolkata Asia/Calcutta" is stored as Asia/Calcutta leading to
        // Asia/Kolkata.
        if (fields.size() == 3)
            links.insert(QString::fromLatin1(fields[2]), QString::fromLatin1(fields[1]));
    }
    return links;
}

const QHash<QString, QString>& links()
{
    // Read once, at the first use; a zone database updated later is not noticed until the
    // application restarts.
    static const QHash<QString, QString> table = readLinks(zoneFolder());
    return table;
}

// Where the file of `id` in the zone folder leads, as a name relative to the
// folder; `id` itself when it is no symbolic link or leads outside.
QString followSymlink(const QString& id)
{
    // Canonical, since the target below is canonical too: with a symbolic link in the folder's own
    // path the prefix would otherwise not match. Empty when the folder does not exist.
    const QString folder = QDir(zoneFolder()).canonicalPath();
    if (folder.isEmpty() || id.contains(u".."_s))
        return id;
    const QFileInfo info(folder + u'/' + id);
    if (!info.isSymLink())
        return id;
    const QString target = info.canonicalFilePath();
    // The slash keeps a sibling folder whose name merely begins the same from matching. A dangling
    // link has an empty target and ends here too.
    if (!target.startsWith(folder + u'/'))
        return id;
    return target.mid(folder.size() + 1);
}

} // namespace

const QStringList& ZoomTimeZones::names()
{
    // The order matters: forZone() takes the first entry that shares the zone when neither the id
    // nor its canonical name is listed.
    static const QStringList list{
    "Pacific/Midway", "Pacific/Pago_Pago", "Pacific/Honolulu", "America/Anchorage", "America/Juneau",
    "America/Vancouver", "America/Los_Angeles", "America/Tijuana", "America/Edmonton", "America/Denver",
    "America/Phoenix", "America/Mazatlan", "America/Winnipeg", "America/Regina", "America/Chicago",
    "America/Mexico_City", "America/Guatemala", "America/El_Salvador", "America/Managua", "America/Costa_Rica",
    "America/Tegucigalpa", "America/Chihuahua", "America/Montreal", "America/New_York", "America/Indianapolis",
    "America/Panama", "America/Bogota", "America/Lima", "America/Halifax", "America/Puerto_Rico",
    "America/Caracas", "America/Santiago", "America/St_Johns", "America/Montevideo", "America/Araguaina",
    "America/Argentina/Buenos_Aires", "America/Godthab", "America/Sao_Paulo", "Atlantic/Azores",
    "Canada/Atlantic", "Atlantic/Cape_Verde", "UTC", "Etc/Greenwich", "Europe/Belgrade", "CET",
    "Atlantic/Reykjavik", "Europe/Dublin", "Europe/London", "Europe/Lisbon", "Africa/Casablanca",
    "Africa/Nouakchott", "Europe/Oslo", "Europe/Copenhagen", "Europe/Brussels", "Europe/Berlin",
    "Europe/Helsinki", "Europe/Amsterdam", "Europe/Rome", "Europe/Stockholm", "Europe/Vienna",
    "Europe/Luxembourg", "Europe/Paris", "Europe/Zurich", "Europe/Madrid", "Africa/Bangui", "Africa/Algiers",
    "Africa/Tunis", "Africa/Harare", "Africa/Nairobi", "Europe/Warsaw", "Europe/Prague", "Europe/Budapest",
    "Europe/Sofia", "Europe/Istanbul", "Europe/Athens", "Europe/Bucharest", "Asia/Nicosia", "Asia/Beirut",
    "Asia/Damascus", "Asia/Jerusalem", "Asia/Amman", "Africa/Tripoli", "Africa/Cairo", "Africa/Johannesburg",
    "Europe/Moscow", "Asia/Baghdad", "Asia/Kuwait", "Asia/Riyadh", "Asia/Bahrain", "Asia/Qatar", "Asia/Aden",
    "Asia/Tehran", "Africa/Khartoum", "Africa/Djibouti", "Africa/Mogadishu", "Asia/Dubai", "Asia/Muscat",
    "Asia/Baku", "Asia/Kabul", "Asia/Yekaterinburg", "Asia/Tashkent", "Asia/Calcutta", "Asia/Kathmandu",
    "Asia/Novosibirsk", "Asia/Almaty", "Asia/Dacca", "Asia/Krasnoyarsk", "Asia/Dhaka", "Asia/Bangkok",
    "Asia/Saigon", "Asia/Jakarta", "Asia/Irkutsk", "Asia/Shanghai", "Asia/Hong_Kong", "Asia/Taipei",
    "Asia/Kuala_Lumpur", "Asia/Singapore", "Australia/Perth", "Asia/Yakutsk", "Asia/Seoul", "Asia/Tokyo",
    "Australia/Darwin", "Australia/Adelaide", "Asia/Vladivostok", "Pacific/Port_Moresby", "Australia/Brisbane",
    "Australia/Sydney", "Australia/Hobart", "Asia/Magadan", "SST", "Pacific/Noumea", "Asia/Kamchatka",
    "Pacific/Fiji", "Pacific/Auckland", "Asia/Kolkata", "Europe/Kiev", "Pacific/Apia"
    };
    return list;
}

QString ZoomTimeZones::canonical(const QString& id)
{
    if (links().isEmpty())
        return followSymlink(id);
    QString name = id;
    for (int step = 0; step < MaxLinkSteps; ++step) {
        const auto it = links().constFind(name);
        if (it == links().cend())
            break;
        // Follows chains as well: with A linked to B and B to C, A gives C. A name without a link
        // ends the loop and is returned as it stands, so an unknown id comes back unchanged.
        name = *it;
    }
    return name;
}

QString ZoomTimeZones::forZone(const QString& id)
{
    const QStringList& zoom = names();
    const QString zone = canonical(id);
    // The canonical name goes first, so an alias and its target give the same answer when the
    // target is listed: Asia/Calcutta becomes Asia/Kolkata, though both are in the list.
    if (zoom.contains(zone))
        return zone;
    // For a listed alias whose target is not listed: America/Montreal leads to America/Toronto,
    // which the list lacks, so the id itself is kept.
    if (zoom.contains(id))
        return id;
    // The reverse case: America/Toronto is not listed, but America/Montreal leads to it and is
    // returned.
    for (const QString& name : zoom) {
        if (canonical(name) == zone)
            return name;
    }
    // Empty when no listed name leads to the same zone; the caller has to handle that.
    return {};
}

} // namespace tessaly
