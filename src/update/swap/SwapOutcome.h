#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

// Why a swap left the new version out, as the swap program records it for
// the application's next start: the step that failed, the path it could not
// write, the system's error number, and the version that stays out. The
// application turns it into a sentence for the user (update/SwapFailureText).
struct SwapFailure {
    enum class Step {
        Lock,       // the install lock beside the installed folder
        Exchange,   // the exchange of the two folders
        Shape,      // a folder was no longer what it had to be
    };
    // What stood at `path` when it could not be opened.
    enum class Found { Unknown, File, Link, Folder };

    Step step = Step::Exchange;
    QString path;
    int error = 0;
    Found found = Found::Unknown;
    // The owner of the file at `path`, when it is another user.
    std::optional<uint> owner;
    // The left-out version, from its Info.json.
    std::optional<qint64> build;
    QString version;
    // The application has shown it once already.
    bool told = false;

    bool operator==(const SwapFailure&) const = default;

    QByteArray encode() const;
    // Empty for anything but a record of encode() (at most 64 KiB).
    static std::optional<SwapFailure> decode(const QByteArray& json);
};

// The record's file: written atomically, never through a link, 0600; read
// only when it is a plain file of at most 64 KiB.
namespace SwapOutcome {
bool write(const QString& path, const SwapFailure& failure);
std::optional<SwapFailure> read(const QString& path);
// Removes the record (a link there is removed, not followed).
void clear(const QString& path);
} // namespace SwapOutcome

} // namespace tessaly
