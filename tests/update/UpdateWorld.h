#pragma once

// A world for updater tests: the fake update feed on 127.0.0.1, a key pair
// made for the test (the updater trusts its public half), a settings file of
// its own, a manual clock, an installed application folder
// "<tmp>/apps/lib/tessaly" holding an executable and the Info.json of
// running build 10, the real swap program (built beside the test programs),
// the file where a swap records its failure ("data/update-swap.json"), and
// the temporary folder pointed into the world. Header-only, for
// tests/update/.

#include "fakes/FakeUpdateFeed.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/ManualClock.h"
#include "support/TestSigningKey.h"
#include "support/ZipWriter.h"
#include "update/MorvikUpdater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace tessaly {
// Failed comparisons of states print both.
inline char* toString(const UpdateState& state)
{
    return qstrdup(state.text().toUtf8().constData());
}
} // namespace tessaly

namespace tessaly::test {

using namespace Qt::StringLiterals;

// The stage folders beside the application folder.
inline QStringList stagesIn(const QString& folder)
{
    return QDir(folder).entryList({u".morvik-update-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

class UpdateWorld {
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;

public:
    static inline const QString identifier = u"app.tessaly.Tessaly"_s;

    UpdateWorld()
        : defaults(std::make_unique<UserDefaults>(m_dir.filePath(u"settings.json"_s)))
    {
        listening = feed.listen();
        m_oldTmp = qgetenv("TMPDIR");
        QDir(m_dir.path()).mkpath(u"tmp"_s);
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(u"tmp"_s)));
        application = m_dir.filePath(u"apps/lib/tessaly"_s);
        QDir().mkpath(application);
        writeFile(application + u"/tessaly"_s, "#!/bin/sh\n", 0755);
        setRunningBuild(10);
        host.environment.insert(u"MORVIK_UPDATE_FEED"_s, feed.url(u"/tessaly/latest.json"_s).toString());
        host.application = application;
        host.executableName = u"tessaly"_s;
        host.pid = 0;
        host.feedKey = key.publicKeyBase64();
        host.swapTool = swapTool();
        QDir(m_dir.path()).mkpath(u"data"_s);
        host.outcomeFile = m_dir.filePath(u"data/update-swap.json"_s);
    }

    static QString swapTool() { return QCoreApplication::applicationDirPath() + u"/tessaly-swap"_s; }
    ~UpdateWorld()
    {
        m_updater.reset();
        AppInfo::setForTesting({});
        qputenv("TMPDIR", m_oldTmp);
    }

    // The feed's host as failures name it: "127.0.0.1:<port>".
    QString feedHost() const { return u"127.0.0.1:"_s + QString::number(feed.port()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString tmp() const { return m_dir.filePath(u"tmp"_s); }

    static void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    }

    void setRunningBuild(std::optional<qint64> build)
    {
        QJsonObject info{{u"CFBundleIdentifier"_s, identifier}, {u"CFBundleShortVersionString"_s, u"1.0.0"_s}};
        if (build)
            info[u"CFBundleVersion"_s] = *build;
        AppInfo::setForTesting(info);
        // The installed folder says the same of itself.
        writeFile(application + u"/Info.json"_s, QJsonDocument(info).toJson());
    }

    // The updater, made on first use from the host as the test left it.
    MorvikUpdater& updater()
    {
        if (!m_updater)
            m_updater = std::make_unique<MorvikUpdater>(*defaults, clock, host);
        return *m_updater;
    }
    void dropUpdater() { m_updater.reset(); }

    // The Info.json of a release's application folder.
    static QByteArray info(qint64 build, const QString& id = identifier)
    {
        return info(QJsonValue(double(build)), id);
    }
    static QByteArray info(const QJsonValue& build, const QString& id = identifier)
    {
        return QJsonDocument(QJsonObject{{u"CFBundleIdentifier"_s, id},
                                         {u"CFBundleShortVersionString"_s, u"1.1.0"_s},
                                         {u"CFBundleVersion"_s, build}})
            .toJson();
    }
    // A sound release archive: one folder with Info.json and the executable.
    static ZipWriter archive(qint64 build, const QByteArray& executable = "#!/bin/sh\n")
    {
        ZipWriter zip;
        zip.addFolder(u"tessaly"_s);
        zip.addFile(u"tessaly/Info.json"_s, info(build));
        zip.addFile(u"tessaly/tessaly"_s, executable, 0755);
        return zip;
    }

    // A record for `bytes` served at /files/<build>.zip, signed with the
    // test key.
    MorvikRelease release(qint64 build, const QByteArray& bytes)
    {
        const QString name = QString::number(build) + u".zip"_s;
        feed.putFile(name, bytes);
        MorvikRelease r;
        r.app = u"tessaly"_s;
        r.name = u"Tessaly"_s;
        r.version = u"1.1.0"_s;
        r.build = build;
        r.url = feed.url(u"/files/"_s + name).toString();
        r.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        r.size = bytes.size();
        r.notes = u"いくつか直しました"_s;
        r.published = u"2026-12-01"_s;
        return r;
    }
    MorvikRelease sign(MorvikRelease r) const
    {
        r.signature = key.sign(r.signedText().toUtf8());
        return r;
    }
    void publish(const MorvikRelease& r) { feed.publish(u"tessaly"_s, r.encode()); }

    // Starts the updater as "tessaly" (when not started yet), checks and
    // waits for the answer.
    bool checkAndWait(bool userInitiated = true)
    {
        updater().start(u"tessaly"_s);
        updater().check(userInitiated);
        return waitUntil([this] { return updater().state().kind != UpdateState::Kind::Checking; });
    }
    // From a published release to the end of its download and staging.
    bool downloadAndWait()
    {
        if (!checkAndWait() || updater().state().kind != UpdateState::Kind::Available)
            return false;
        updater().download();
        return waitUntil([this] {
            const auto k = updater().state().kind;
            return k == UpdateState::Kind::Ready || k == UpdateState::Kind::Failed;
        });
    }

    TestSigningKey key;
    FakeUpdateFeed feed;
    ManualClock clock;
    std::unique_ptr<UserDefaults> defaults;
    MorvikUpdater::Host host;
    QString application;
    bool listening = false;

private:
    std::unique_ptr<MorvikUpdater> m_updater;
};

} // namespace tessaly::test
