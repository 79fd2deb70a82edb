/*
 * Decodes a reply in one stateless pass, so a UTF-8 sequence cut off at the end counts as an
 * error.
 */
#include "github/GitHubText.h"

#include <QStringDecoder>

namespace tessaly::GitHubText {

QString fromUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace tessaly::GitHubText
