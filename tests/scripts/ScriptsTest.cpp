// The README's commands as a new user runs them: scripts/run on a machine
// without a Google client file, and scripts/setup's output. Each runs from a
// copy in a temporary tree, with stand-ins for the programs it calls (the
// package manager, cmake, the demo), so nothing is installed or built.

#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The checkout the test program was built from (.build/bin/…).
QString sourceRoot()
{
    return QDir(QCoreApplication::applicationDirPath() + u"/../.."_s).canonicalPath();
}

bool writeProgram(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool copyScript(const QString& name, const QString& tree)
{
    QFile source(sourceRoot() + u"/scripts/"_s + name);
    return source.open(QIODevice::ReadOnly) && writeProgram(tree + u"/scripts/"_s + name, source.readAll());
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Runs `script` of `tree` with bash, the stand-ins in `stubs` first on PATH.
Run runScript(const QString& tree, const QString& script, const QString& stubs, const QStringList& arguments = {},
              const QProcessEnvironment& extra = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, stubs + u':' + environment.value(u"PATH"_s));
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(tree);
    process.start(u"bash"_s, QStringList{tree + u"/scripts/"_s + script} + arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class ScriptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void runWithoutAGoogleClientFileStartsTheDemo();
    void runWithAGoogleClientFileBuildsAndStartsTessaly();
    void setupPrintsALinePerStageAndKeepsThePackageManagerQuiet_data();
    void setupPrintsALinePerStageAndKeepsThePackageManagerQuiet();
    void setupRunAgainCallsNeitherThePackageManagerNorSudo();
    void setupNamesOnlyPackagesThatDpkgReportsInstalled();
    void demoPutsTheReminderAgentBesideTessaly();
    void runDemoAndTestConfigureTheOneDevelopmentTreeAlike();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_tree;
    QString m_stubs;
};

void ScriptsTest::init()
{
    if (!QFile::exists(sourceRoot() + u"/scripts/run"_s))
        QSKIP("the checkout's scripts are not beside the build tree");
    m_dir = std::make_unique<QTemporaryDir>();
    m_tree = m_dir->filePath(u"tessaly"_s);
    m_stubs = m_dir->filePath(u"stubs"_s);
    QVERIFY(QDir().mkpath(m_stubs));
    QVERIFY(copyScript(u"run"_s, m_tree));
    QVERIFY(copyScript(u"setup"_s, m_tree));
    QVERIFY(copyScript(u"lib/build-tree.sh"_s, m_tree));
}

void ScriptsTest::runWithoutAGoogleClientFileStartsTheDemo()
{
    QVERIFY(writeProgram(m_tree + u"/scripts/demo"_s, "#!/bin/sh\necho \"demo started: $*\"\n"));
    // Nothing else may be needed on the way to the demo.
    QVERIFY(writeProgram(m_stubs + u"/cmake"_s, "#!/bin/sh\necho cmake >&2\nexit 1\n"));

    const Run run = runScript(m_tree, u"run"_s, m_stubs, {u"--option"_s});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty(), qPrintable(run.err));
    QCOMPARE(lines.first(),
             u"No Google client file: "_s + QDir(m_tree).canonicalPath() + u"/google-oauth.local.json does not exist."_s);
    QVERIFY(run.out.contains(u"built-in fake services"_s));
    QVERIFY(run.out.contains(u"docs/google-setup.md"_s));
    QCOMPARE(lines.last(), u"demo started: --option"_s);
    QVERIFY(!run.err.contains(u"cmake"_s));
}

void ScriptsTest::runWithAGoogleClientFileBuildsAndStartsTessaly()
{
    QVERIFY(writeProgram(m_tree + u"/google-oauth.local.json"_s, "{}\n"));
    QVERIFY(writeProgram(m_tree + u"/scripts/demo"_s, "#!/bin/sh\necho demo started\n"));
    QVERIFY(writeProgram(m_tree + u"/scripts/setup"_s, "#!/bin/sh\necho set up\n"));
    QVERIFY(writeProgram(m_stubs + u"/cmake"_s, "#!/bin/sh\nexit 0\n"));
    QVERIFY(writeProgram(m_tree + u"/.build/bin/tessaly"_s, "#!/bin/sh\necho \"tessaly started: $*\"\n"));

    const Run run = runScript(m_tree, u"run"_s, m_stubs, {u"--option"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"set up\ntessaly started: --option\n"_s);
}

void ScriptsTest::setupPrintsALinePerStageAndKeepsThePackageManagerQuiet_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("aptStatus");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    const QString checking = u"setup: checking "_s;
    QTest::newRow("all installed") << true << 0 << 0 << QStringList{checking, u"setup: all packages are installed"_s};
    QTest::newRow("installed now") << false << 0 << 0
                                   << QStringList{checking, u"setup: updating the package lists"_s,
                                                  u"setup: installing "_s, u"setup: done"_s};
    QTest::newRow("package manager fails") << false << 100 << 1
                                           << QStringList{checking, u"setup: updating the package lists"_s};
}

void ScriptsTest::setupPrintsALinePerStageAndKeepsThePackageManagerQuiet()
{
    QFETCH(bool, installed);
    QFETCH(int, aptStatus);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    const QString calls = m_dir->filePath(u"apt-calls"_s);
    QVERIFY(writeProgram(m_stubs + u"/dpkg-query"_s,
                         installed ? "#!/bin/sh\nfor a; do case \"$a\" in -*) ;; *) echo \"$a install ok installed\";; esac; done\n"
                                   : "#!/bin/sh\nexit 1\n"));
    QVERIFY(writeProgram(m_stubs + u"/sudo"_s, "#!/bin/sh\nexec \"$@\"\n"));
    // The package manager as chatty as dpkg is, and as it fails.
    QVERIFY(writeProgram(m_stubs + u"/apt-get"_s,
                         "#!/bin/sh\necho \"DEBIAN_FRONTEND=$DEBIAN_FRONTEND $*\" >> '" + calls.toUtf8()
                             + "'\ni=0\nwhile [ $i -lt 700 ]; do echo \"Unpacking package-$i ...\"; i=$((i+1)); done\n"
                               "echo 'E: something broke' >&2\nexit "
                             + QByteArray::number(aptStatus) + "\n"));

    const Run run = runScript(m_tree, u"setup"_s, m_stubs);
    QCOMPARE(run.status, status);
    const QStringList printed = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(printed[i].startsWith(lines[i]), qPrintable(printed[i]));
    if (status == 0) {
        // Nothing the package manager said reaches the terminal.
        QVERIFY(!run.out.contains(u"Unpacking"_s));
        QVERIFY(run.err.isEmpty());
    } else {
        // Its log is shown when it fails.
        QVERIFY(run.err.contains(u"setup: updating the package lists failed"_s));
        QVERIFY(run.err.contains(u"Unpacking package-699 ..."_s));
        QVERIFY(run.err.contains(u"E: something broke"_s));
    }

    QFile file(calls);
    if (installed) {
        QVERIFY(!file.exists());
        return;
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList aptCalls = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(aptCalls.size(), status == 0 ? 2 : 1);
    for (const QString& call : aptCalls) {
        QVERIFY2(call.startsWith(u"DEBIAN_FRONTEND=noninteractive "_s), qPrintable(call));
        QVERIFY2(call.contains(u" -qq"_s), qPrintable(call));
    }
}

// A user who is not root, on a machine where dpkg knows only what the
// package manager has installed: the first run installs (through sudo), the
// second finds everything and returns without the network or a password.
void ScriptsTest::setupRunAgainCallsNeitherThePackageManagerNorSudo()
{
    const QString installed = m_dir->filePath(u"installed"_s);
    const QString calls = m_dir->filePath(u"calls"_s);
    const QByteArray installedPath = installed.toUtf8();
    const QByteArray callsPath = calls.toUtf8();
    QVERIFY(writeProgram(m_stubs + u"/id"_s, "#!/bin/sh\necho 1000\n"));
    QVERIFY(writeProgram(m_stubs + u"/sudo"_s, "#!/bin/sh\necho sudo >> '" + callsPath + "'\nexec \"$@\"\n"));
    // dpkg-query -W -f='${Package} ${Status}\n' NAMES: a line for each name
    // apt-get has installed; the others are not found.
    QVERIFY(writeProgram(m_stubs + u"/dpkg-query"_s,
                         "#!/bin/sh\nfor a; do case \"$a\" in -*) ;; *)\n"
                         "grep -qxF \"$a\" '" + installedPath + "' 2>/dev/null && echo \"$a install ok installed\";;\n"
                         "esac; done\n"));
    // apt-get install … NAMES: every argument that is not an option is installed.
    QVERIFY(writeProgram(m_stubs + u"/apt-get"_s,
                         "#!/bin/sh\necho \"apt-get $*\" >> '" + callsPath + "'\n"
                         "for a; do case \"$a\" in -*|install|update|Dpkg::*) ;; *) echo \"$a\" >> '"
                             + installedPath + "';; esac; done\n"));

    const Run first = runScript(m_tree, u"setup"_s, m_stubs);
    QCOMPARE(first.status, 0);
    QVERIFY2(first.out.contains(u"setup: done"_s), qPrintable(first.out + first.err));
    QFile callsFile(calls);
    QVERIFY(callsFile.open(QIODevice::ReadOnly));
    const QByteArray firstCalls = callsFile.readAll();
    callsFile.close();
    QVERIFY2(firstCalls.contains("sudo") && firstCalls.contains("apt-get"), firstCalls.constData());
    QVERIFY(callsFile.remove());

    const Run second = runScript(m_tree, u"setup"_s, m_stubs);
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out.split(u'\n', Qt::SkipEmptyParts).last(), u"setup: all packages are installed"_s);
    QVERIFY2(!QFile::exists(calls), "the second run called the package manager or sudo");
}

// Each name in scripts/setup's list is a package dpkg reports as installed
// on this machine, where the suite runs after scripts/setup: a virtual name
// (one that only another package provides) never is, and would send every
// run to the network and sudo again.
void ScriptsTest::setupNamesOnlyPackagesThatDpkgReportsInstalled()
{
    if (QStandardPaths::findExecutable(u"dpkg-query"_s).isEmpty())
        QSKIP("not a Debian machine");
    QFile setup(sourceRoot() + u"/scripts/setup"_s);
    QVERIFY(setup.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(setup.readAll());
    const qsizetype begin = text.indexOf(u"PACKAGES=("_s);
    const qsizetype end = text.indexOf(u"\n)"_s, begin);
    QVERIFY(begin >= 0 && end > begin);
    QStringList names;
    for (QString line : text.mid(begin + 10, end - begin - 10).split(u'\n')) {
        line = line.section(u'#', 0, 0);
        names += line.split(u' ', Qt::SkipEmptyParts);
    }
    QVERIFY(names.size() > 10);
    QStringList notReported;
    for (const QString& name : names) {
        QProcess query;
        query.start(u"dpkg-query"_s, {u"-W"_s, u"-f=${Status}"_s, name});
        QVERIFY(query.waitForFinished(30000));
        if (!query.readAllStandardOutput().contains("install ok installed"))
            notReported += name;
    }
    QVERIFY2(notReported.isEmpty(), qPrintable(u"not installed packages (virtual names?): "_s + notReported.join(u' ')));
}

// The demo runs a copy of the application in a throw-away folder; the
// reminder agent has to be there too, or nothing arrives once it is closed.
void ScriptsTest::demoPutsTheReminderAgentBesideTessaly()
{
    QVERIFY(copyScript(u"demo"_s, m_tree));
    QVERIFY(writeProgram(m_tree + u"/scripts/setup"_s, "#!/bin/sh\nexit 0\n"));
    QVERIFY(writeProgram(m_tree + u"/scripts/with-keyring"_s, "#!/bin/sh\nexec \"$@\"\n"));
    const QString built = m_dir->filePath(u"built"_s);
    QVERIFY(writeProgram(m_stubs + u"/cmake"_s,
                         "#!/bin/sh\necho \"$*\" >> '" + built.toUtf8() + "'\nexit 0\n"));
    QVERIFY(writeProgram(m_tree + u"/.build/bin/tessaly-fakes"_s,
                         "#!/bin/sh\necho 'export TESSALY_ZOOM_API_URL=http://127.0.0.1:9'\nexec sleep 30\n"));
    QVERIFY(writeProgram(m_tree + u"/.build/bin/tessaly-reminders"_s, "#!/bin/sh\nexit 0\n"));
    // The copy lists what lies beside it.
    QVERIFY(writeProgram(m_tree + u"/.build/bin/tessaly"_s, "#!/bin/sh\nls \"$(dirname \"$0\")\"\n"));

    const Run run = runScript(m_tree, u"demo"_s, m_stubs);
    QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
    const QStringList beside = run.out.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(beside.contains(u"tessaly"_s) && beside.contains(u"tessaly-reminders"_s), qPrintable(run.out));
    QFile builds(built);
    QVERIFY(builds.open(QIODevice::ReadOnly));
    QVERIFY(builds.readAll().contains("tessaly-reminders"));
}

// The application a user starts is the one the tests ran on: scripts/run,
// scripts/demo and scripts/test configure .build/ with the same options,
// whatever the tree was configured with before (an option left out keeps
// its cached value, which hid a file that built only inside a unity group
// from every check). Each configure is recorded by a cmake stand-in that
// stops the script at its first build.
void ScriptsTest::runDemoAndTestConfigureTheOneDevelopmentTreeAlike()
{
    QVERIFY(copyScript(u"demo"_s, m_tree));
    QVERIFY(copyScript(u"test"_s, m_tree));
    QVERIFY(writeProgram(m_tree + u"/scripts/setup"_s, "#!/bin/sh\nexit 0\n"));
    QVERIFY(writeProgram(m_tree + u"/google-oauth.local.json"_s, "{}\n"));
    const QString calls = m_dir->filePath(u"cmake-calls"_s);
    QVERIFY(writeProgram(m_stubs + u"/cmake"_s,
                         "#!/bin/sh\n"
                         "case \"$1\" in --build) exit 3 ;; esac\n"
                         "echo \"$SCRIPT: $*\" >> '" + calls.toUtf8() + "'\n"
                         "exit 0\n"));

    for (const QString& script : {u"run"_s, u"demo"_s, u"test"_s}) {
        QProcessEnvironment extra;
        extra.insert(u"SCRIPT"_s, script);
        const Run run = runScript(m_tree, script, m_stubs, {}, extra);
        QVERIFY2(run.status != 0, qPrintable(script + u" went on past a failed build"_s));
    }
    QFile file(calls);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QStringList developmentTree;
    for (const QString& line : lines) {
        if (line.contains(u"-B .build "_s))
            developmentTree += line.section(u": "_s, 1);
    }
    QVERIFY2(developmentTree.size() == 3, qPrintable(lines.join(u'\n')));
    QCOMPARE(developmentTree[1], developmentTree[0]);
    QCOMPARE(developmentTree[2], developmentTree[0]);
    // The options the test tree was once configured with by hand are named,
    // not left to the cache.
    QVERIFY(developmentTree[0].contains(u"-DTESSALY_SOURCE_GROUPS=ON"_s));
    QVERIFY(developmentTree[0].contains(u"-DTESSALY_TEST_GROUPS=ON"_s));
    QVERIFY(developmentTree[0].contains(u"-DCMAKE_BUILD_TYPE=RelWithDebInfo"_s));
}

TESSALY_TEST_MAIN(ScriptsTest)
#include "ScriptsTest.moc"
