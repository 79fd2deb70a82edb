#pragma once

#include <QString>

#include <optional>

namespace tessaly {

// Two changes of one text, made apart from the same text, put together: a
// change the user typed while the app wrote something else into the same
// field (a meeting into the notes), or an undo of an earlier change after
// later ones. Lines are compared first; where both changed the same lines,
// their characters are, so that changes of different parts of one line
// both hold. What both put in at one place is kept, the user's (`mine`)
// first, or once when one holds the other; the same characters changed
// differently by each is a conflict.
//
// Pure; the texts are compared exactly (white space and line breaks
// included).
class TextMerge {
public:
    TextMerge() = delete;

    enum class Conflicts {
        Fail, // no result
        // `mine` holds where both changed the same characters of a line;
        // where both changed the same lines otherwise, the lines of `mine`
        // come first, then those `theirs` put in that `mine` does not hold.
        Mine,
    };

    // `base` changed into `mine` and, apart, into `theirs`: the text with
    // both changes. Very long changed stretches (beyond some thousands of
    // lines or characters compared with each other) count as a conflict
    // (with Mine: `mine` whole).
    static std::optional<QString> merge(const QString& base, const QString& mine, const QString& theirs,
                                        Conflicts conflicts = Conflicts::Fail);
};

} // namespace tessaly
