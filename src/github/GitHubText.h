#pragma once

#include <QByteArray>
#include <QString>

namespace tessaly::GitHubText {

// A reply body as text: UTF-8, or the empty text when it is not valid UTF-8.
QString fromUtf8(const QByteArray& bytes);

} // namespace tessaly::GitHubText
