/*
 * Prepares outside text for display through DisplayText; a one-line text loses its line breaks
 * before it is isolated as a whole.
 */
#include "update/ReleaseText.h"

#include "core/DisplayText.h"

namespace tessaly::ReleaseText {

QString line(const QString& text)
{
    QString flat = DisplayText::withoutControls(text);
    flat.replace(u'\n', u' ');
    return DisplayText::isolated(flat);
}

QString lines(const QString& text)
{
    return DisplayText::forDisplay(text);
}

} // namespace tessaly::ReleaseText
