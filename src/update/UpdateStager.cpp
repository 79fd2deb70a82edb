#include "update/UpdateStager.h"

#include "update/ArchiveUnpacker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly::UpdateStager {

namespace {
constexpr qint64 maxInfoBytes = 1024 * 1024;

QString unpackMessage()
{
    return u"新しい版を広げられませんでした"_s;
}

std::optional<QJsonObject> readInfo(const QString& folder)
{
    QFile file(folder + u"/Info.json"_s);
    const QFileInfo info(file.fileName());
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxInfoBytes)
        return std::nullopt;
    return decodeInfo(file.read(maxInfoBytes + 1));
}
} // namespace

std::optional<QJsonObject> decodeInfo(const QByteArray& text)
{
    if (text.size() > maxInfoBytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<qint64> buildOf(const QJsonValue& value)
{
    if (value.isDouble()) {
        // A whole number a 64-bit integer holds; anything beyond it is no
        // build number (and converting it would be undefined).
        const double d = value.toDouble();
        if (!(std::fabs(d) < 9223372036854775808.0) || std::trunc(d) != d)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const qsizetype start = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!text[i].isDigit() || text[i].unicode() > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString stageFolder(const QString& application, const MorvikRelease& release)
{
    const QFileInfo app(application);
    return app.absolutePath() + u"/.morvik-update-"_s + release.app + u'-' + QString::number(release.build);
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
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(piece.constData(), n));
        total += n;
    }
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
    if (size != release.size || *digest != release.sha256)
        return {std::nullopt,
                u"取ってきたファイルが、知らせの中身と違います（途中で壊れたか、すり替えられています）。入れ替えません"_s};

    // The record's own fields name the folder: refuse any that would
    // leave the application's parent folder.
    const QString stage = stageFolder(input.application, release);
    const QString parent = QFileInfo(input.application).absolutePath();
    if (release.app.isEmpty() || release.app.contains(u'/') || release.app.contains(u'\\')
        || release.app.contains(u'\0'))
        return {std::nullopt, unpackMessage()};
    // A link standing there goes itself; what it points at stays.
    const QFileInfo standing(stage);
    if (standing.isSymLink() || (standing.exists() && !standing.isDir()))
        QFile::remove(stage);
    else
        QDir(stage).removeRecursively();
    if (!QFileInfo(parent).isWritable() || !QDir().mkpath(stage))
        return {std::nullopt,
                parent + u" に書き込めないため、入れ替えられません。アプリケーションフォルダに入れた本人のアカウントで開いてください"_s};

    const auto fail = [&stage](const QString& message) {
        QDir(stage).removeRecursively();
        return Result{std::nullopt, message};
    };
    if (!ArchiveUnpacker::unpack(input.archive, stage))
        return fail(unpackMessage());
    // The archive holds one folder: the new application folder.
    const QStringList top = QDir(stage).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (top.size() != 1)
        return fail(unpackMessage());
    const QString tree = stage + u'/' + top.front();
    const QFileInfo treeInfo(tree);
    if (treeInfo.isSymLink() || !treeInfo.isDir())
        return fail(unpackMessage());
    const std::optional<QJsonObject> info = readInfo(tree);
    if (!info)
        return fail(unpackMessage());

    const QJsonValue identifier = info->value(u"CFBundleIdentifier"_s);
    if (!identifier.isString() || identifier.toString() != input.identifier)
        return fail(u"新しい版が、別のアプリでした。入れ替えません"_s);
    const std::optional<qint64> build = buildOf(info->value(u"CFBundleVersion"_s));
    if (!build || *build != release.build || !input.currentBuild || *build <= *input.currentBuild)
        return fail(u"新しい版の番号が知らせと違います。入れ替えません"_s);

    // Trust rests on the signed record; the new folder must at least hold
    // the application's executable as a plain executable file.
    const QFileInfo executable(tree + u'/' + input.executableName);
    if (input.executableName.isEmpty() || executable.isSymLink() || !executable.isFile() || !executable.isExecutable())
        return fail(u"新しい版の署名が、いまのアプリと違います。入れ替えません"_s);
    return {tree, {}};
}

} // namespace tessaly::UpdateStager
