/*
 * Turns a downloaded archive into a folder that is ready to be swapped in, or into a sentence
 * saying why not. stage() compares the file's size and SHA-256 with the release record, clears
 * earlier stage folders and makes a new one under the install lock, unpacks into it, then checks
 * the unpacked folder's identity, build and executable. Once the new stage folder exists, a
 * refusal goes through one helper that removes it; on success it stays for the swap.
 */
#include "update/UpdateStager.h"

#include "update/ArchiveUnpacker.h"
#include "update/SwapFailureText.h"
#include "update/swap/FolderSwap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tessaly::UpdateStager {

namespace {
QString unpackMessage()
{
    return u"新しい版を広げられませんでした"_s;
}

QString unwritableMessage(const QString& folder)
{
    return folder
         + u" に書き込めないため、入れ替えられません。アプリケーションフォルダに入れた本人のアカウントで開いてください"_s;
}
} // namespace

QString stagePrefix(const QString& application, const MorvikRelease& release)
{
    // The stage shares the application's parent folder because the swap refuses any other place,
    // and its exchange must stay within one file system. For "/opt/tessaly", app "tessaly" and
    // build 12, stage() makes "/opt/.morvik-update-tessaly-12-" plus six characters.
    return QFileInfo(application).absolutePath() + u"/.morvik-update-"_s + release.app + u'-';
}

QString notInstalledMessage(const QString& folder, const QString& name)
{
    return folder + u" は入れたときの形（"_s + (name.isEmpty() ? u"tessaly"_s : name)
         + u" という名前で、このアプリの Info.json があるフォルダ）ではないため、新しい版と入れ替えられません"_s;
}

std::optional<QString> sha256Hex(const QString& path, qint64* size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    while (true) {
        const qint64 n = file.read(piece.data(), piece.size());
        // A read error gives no digest at all, rather than one of the part read so far.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        // Only the n bytes just read count, as the last piece is usually short: a file of 614400
        // bytes comes as 262144, 262144 and 90112.
        hash.addData(QByteArrayView(piece.constData(), n));
        total += n;
    }
    // Written only on success; after a failure the caller's value is unchanged.
    if (size)
        *size = total;
    return QString::fromLatin1(hash.result().toHex());
}

Result stage(const Input& input)
{
    const MorvikRelease& release = input.release;
    qint64 size = 0;
    const std::optional<QString> digest = sha256Hex(input.archive, &size);
    if (!digest)
        return {std::nullopt, u"取ってきたファイルを読めませんでした"_s};
    // The digest is lower-case hex and compared as text, so the record's must be lower-case too.
    if (size != release.size || *digest != release.sha256)
        return {std::nullopt,
                u"取ってきたファイルが、知らせの中身と違います（途中で壊れたか、すり替えられています）。入れ替えません"_s};

    // The record's own fields name the folder: refuse any that would
    // leave the application's parent folder.
    const QString parent = QFileInfo(input.application).absolutePath();
    if (release.app.isEmpty() || release.app.contains(u'/') || release.app.contains(u'\\')
        || release.app.contains(u'\0'))
        return {std::nullopt, unpackMessage()};
    if (!QFileInfo(parent).isDir() || !QFileInfo(parent).isWritable())
        return {std::nullopt, unwritableMessage(parent)};
    // Only an installed application is ever swapped; nothing is staged
    // beside a folder that is not one (a build tree is, and is then never
    // swapped).
    if (!input.development && !FolderSwap::hasInstalledShape(input.application, input.name, input.identifier))
        return {std::nullopt, notInstalledMessage(input.application, input.name)};

    // A fresh private stage folder every time, made under the install lock
    // after the stage folders of earlier attempts are gone: nothing of an
    // earlier archive can be taken for part of this one.
    QString stage;
    {
        // The swap takes this same lock, so no stage folder is cleared below while a swap is using
        // it. It is released at the end of this block, before the unpacking starts.
        const FolderSwap::Lock lock(input.application);
        if (!lock.held())
            return {std::nullopt,
                    SwapFailureText::lockReason(FolderSwap::lockFailure(input.application, lock.error()))
                        + u"。入れ替えられません"_s};
        // Checked again because the folder's permissions may have changed before the lock was
        // obtained.
        if (!QFileInfo(parent).isWritable())
            return {std::nullopt, unwritableMessage(parent)};
        const QString prefix = QFileInfo(stagePrefix(input.application, release)).fileName();
        // The prefix holds no build number, so stages of other builds go too. Their names start
        // with a dot and would not be listed without the Hidden flag.
        const QStringList earlier = QDir(parent).entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System
                                                                                | QDir::NoDotAndDotDot);
        for (const QString& name : earlier) {
            if (!FolderSwap::removeTree(parent + u'/' + name))
                return {std::nullopt, unwritableMessage(parent + u'/' + name)};
        }
        QByteArray pattern
            = QFile::encodeName(stagePrefix(input.application, release) + QString::number(release.build) + u"-XXXXXX"_s);
        // mkdtemp creates the folder with mode 0700 and writes the chosen name over the X's in
        // pattern, which is why the path is read back from there.
        if (!::mkdtemp(pattern.data()))
            return {std::nullopt, unwritableMessage(parent)};
        stage = QFile::decodeName(pattern);
    }

    // From here on the stage folder exists, so every refusal must return through this helper or
    // the folder stays behind.
    const auto fail = [&stage](const QString& message) {
        FolderSwap::removeTree(stage);
        return Result{std::nullopt, message};
    };
    switch (ArchiveUnpacker::unpack(input.archive, stage)) {
    case ArchiveUnpacker::Unpacked::Done:
        break;
    case ArchiveUnpacker::Unpacked::NoRoom:
        return fail(parent + u" の空きが足りないため、新しい版を広げられませんでした"_s);
    case ArchiveUnpacker::Unpacked::NoFileRoom:
        return fail(parent + u" に作れるファイルの数（inode）が足りないため、新しい版を広げられませんでした"_s);
    case ArchiveUnpacker::Unpacked::Refused:
        return fail(unpackMessage());
    }
    // The archive holds one folder: the new application folder.
    const QStringList top = QDir(stage).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Hidden entries count too, so a stray dot file beside the application folder is enough to
    // refuse the archive.
    if (top.size() != 1)
        return fail(unpackMessage());
    const QString tree = stage + u'/' + top.front();
    const QFileInfo treeInfo(tree);
    // isDir follows links, so without the link test a link to a folder elsewhere would pass as the
    // new application.
    if (treeInfo.isSymLink() || !treeInfo.isDir())
        return fail(unpackMessage());
    const std::optional<FolderSwap::Identity> identity = FolderSwap::identityOf(tree);
    if (!identity)
        return fail(unpackMessage());

    if (identity->identifier != input.identifier)
        return fail(u"新しい版が、別のアプリでした。入れ替えません"_s);
    const std::optional<qint64> build = identity->build;
    // The unpacked build must equal the record's and exceed the running one: with 12 running and a
    // record of 13, only 13 passes. A build that cannot be read on either side refuses.
    if (!build || *build != release.build || !input.currentBuild || *build <= *input.currentBuild)
        return fail(u"新しい版の番号が知らせと違います。入れ替えません"_s);

    // Trust rests on the signed record; the new folder must at least hold
    // the application's executable as a plain executable file.
    const QFileInfo executable(tree + u'/' + input.executableName);
    // An empty name would make the path the folder itself. Links are refused because isFile and
    // isExecutable look at the target.
    if (input.executableName.isEmpty() || executable.isSymLink() || !executable.isFile() || !executable.isExecutable())
        return fail(u"新しい版の署名が、いまのアプリと違います。入れ替えません"_s);
    return {tree, {}};
}

} // namespace tessaly::UpdateStager
