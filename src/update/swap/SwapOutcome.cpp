/*
 * Turns a failed swap into a small JSON record and back, and keeps that record in a file for a
 * later start of the application. The encoder and the decoder take their words from the same two
 * naming functions, so both directions agree. Writing fills a temporary file and renames it over
 * the record. Reading checks the opened file, collects its bytes up to a limit and passes them to
 * the decoder, which rejects a record lacking its step, path or error number but is lenient about
 * the other fields. No state is kept between calls.
 */
#include "update/swap/SwapOutcome.h"

#include "core/JsonBudget.h"
#include "update/swap/FolderSwap.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {
constexpr qint64 maxRecordBytes = 64 * 1024;

// decode() compares against these same words, so changing one makes records already on disk
// undecodable.
QString stepName(SwapFailure::Step step)
{
    switch (step) {
    case SwapFailure::Step::Lock:
        return u"lock"_s;
    case SwapFailure::Step::Exchange:
        return u"exchange"_s;
    case SwapFailure::Step::Shape:
        return u"shape"_s;
    }
    return {};
}

QString foundName(SwapFailure::Found found)
{
    switch (found) {
    case SwapFailure::Found::Unknown:
        return u"unknown"_s;
    case SwapFailure::Found::File:
        return u"file"_s;
    case SwapFailure::Found::Link:
        return u"link"_s;
    case SwapFailure::Found::Folder:
        return u"folder"_s;
    }
    return {};
}

// write() may take fewer bytes than asked, so the loop moves on by what was taken. An interrupted
// call is repeated; a return of zero counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}
} // namespace

QByteArray SwapFailure::encode() const
{
    QJsonObject o{{u"outcome"_s, u"failed"_s},
                  {u"step"_s, stepName(step)},
                  {u"path"_s, path},
                  {u"errno"_s, error},
                  {u"found"_s, foundName(found)},
                  {u"version"_s, version},
                  {u"told"_s, told}};
    // An empty owner or build is left out altogether, and decode() turns the absent key back into
    // an empty optional.
    if (owner)
        o[u"owner"_s] = double(*owner);
    if (build)
        o[u"build"_s] = double(*build);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SwapFailure> SwapFailure::decode(const QByteArray& json)
{
    if (json.size() > maxRecordBytes)
        return std::nullopt;
    const QJsonDocument doc = json::document(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(u"outcome"_s) != u"failed"_s || !o.value(u"path"_s).isString() || !o.value(u"errno"_s).isDouble())
        return std::nullopt;
    SwapFailure f;
    const QString step = o.value(u"step"_s).toString();
    // An unknown step rejects the whole record, whereas an unknown "found" further down just stays
    // Unknown.
    if (step == stepName(Step::Lock))
        f.step = Step::Lock;
    else if (step == stepName(Step::Exchange))
        f.step = Step::Exchange;
    else if (step == stepName(Step::Shape))
        f.step = Step::Shape;
    else
        return std::nullopt;
    f.path = o.value(u"path"_s).toString();
    // toInt() gives 0 for a number that is no whole int: 2.5 passes the isDouble() check above and
    // ends as 0.
    f.error = o.value(u"errno"_s).toInt();
    const QString found = o.value(u"found"_s).toString();
    for (const Found kind : {Found::File, Found::Link, Found::Folder}) {
        if (found == foundName(kind))
            f.found = kind;
    }
    const QJsonValue owner = o.value(u"owner"_s);
    // The range is checked before the cast because converting a double outside the range of uint
    // is undefined.
    if (owner.isDouble() && owner.toDouble() >= 0 && owner.toDouble() <= 4294967295.0)
        f.owner = uint(owner.toDouble());
    f.build = FolderSwap::buildOf(o.value(u"build"_s));
    f.version = o.value(u"version"_s).toString();
    f.told = o.value(u"told"_s).toBool();
    return f;
}

namespace SwapOutcome {

bool write(const QString& path, const SwapFailure& failure)
{
    // A new file beside the record, renamed over its name: a link there is
    // replaced, never written through.
    const QByteArray target = QFile::encodeName(path);
    // mkostemp() fills in the X's within this buffer, which afterwards holds the real name. Being
    // in the target's folder keeps the rename inside one file system, where it is atomic.
    QByteArray temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The data is flushed before the rename, so the record's name is not moved to content that is
    // still unwritten.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, failure.encode()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

std::optional<SwapFailure> read(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when a named pipe stands at the path;
    // the check for a regular file then turns it away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxRecordBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the limit: a file that grows after fstat() can fill the buffer to 65537
    // bytes, which decode() rejects by size instead of parsing a cut-off text.
    QByteArray bytes(maxRecordBytes + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    bytes.truncate(total);
    return SwapFailure::decode(bytes);
}

void clear(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace SwapOutcome

} // namespace tessaly
