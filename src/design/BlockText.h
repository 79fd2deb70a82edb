#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tessaly {

// Text set the way the week's event blocks and the due chips set it: like
// the platform's interface font, lines 1.2 em apart and the baseline 0.95 em
// below a line's top, whatever the (taller) CJK fallback's own metrics say.
class BlockText {
public:
    BlockText() = delete;

    // The distance from one line's top to the next.
    static qreal lineStep(const QFont& font);
    // The baseline, below a line's top.
    static qreal baseline(const QFont& font);

    // At most `limit` lines of `text` within `width`, broken at word
    // boundaries (inside a word when it does not fit); the last one cut with
    // an ellipsis when the text goes on.
    static QStringList wrapped(const QString& text, const QFont& font, qreal width, int limit);
};

} // namespace tessaly
