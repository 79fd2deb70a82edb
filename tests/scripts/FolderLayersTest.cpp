// The folders of src/ stand in layers, and each includes only from its own
// folder and the layers below it: the data side under the views, the shared
// helpers at the very bottom, the windows on top. Read from the sources of
// the checkout the test program was built from.

#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Bottom to top. Folders of one layer stand side by side and include
// nothing of each other.
const QList<QStringList>& folderLayers()
{
    static const QList<QStringList> layers = {
        // The data side: shared helpers, the stand-ins for the platform, the
        // services and the models built on them.
        {u"core"_s},
        {u"platform"_s},
        {u"google"_s, u"github"_s, u"issues/markdown"_s, u"update/swap"_s},
        {u"meetings"_s, u"issues"_s, u"update"_s, u"family"_s},
        {u"model"_s},
        {u"notify"_s},
        // The views: the shared chrome at their bottom, the windows on top.
        {u"design"_s},
        {u"issues/views"_s},
        {u"week"_s},
        {u"meetings/views"_s},
        {u"panels"_s},
        {u"github_ui"_s, u"family/views"_s},
        {u"app"_s},
        // The programs' main() functions.
        {u"."_s},
    };
    return layers;
}

int layerOf(const QString& folder)
{
    const QList<QStringList>& layers = folderLayers();
    for (int i = 0; i < layers.size(); ++i)
        if (layers[i].contains(folder))
            return i;
    return -1;
}

QString sourcesRoot()
{
    return QDir(QCoreApplication::applicationDirPath() + u"/../../src"_s).canonicalPath();
}

// Every folder under src/ that holds sources, relative to src/ ("." for
// src/ itself).
QStringList sourceFolders()
{
    const QDir root(sourcesRoot());
    QStringList folders;
    QDirIterator it(root.path(), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = root.relativeFilePath(it.nextFileInfo().path());
        if (!folders.contains(folder))
            folders.append(folder);
    }
    folders.sort();
    return folders;
}

struct Include {
    QString file;   // relative to src/
    int line;
    QString folder; // of the included file, relative to src/
};

// The files of ours that the sources in `folder` include: a name is looked
// for beside the including file first, then under src/, as the compiler
// does; a header of Qt or the system is found in neither.
QList<Include> includesOf(const QString& folder)
{
    static const QRegularExpression directive(u"^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"_s);
    const QDir root(sourcesRoot());
    const QDir dir(root.filePath(folder));
    QList<Include> out;
    for (const QFileInfo& info : dir.entryInfoList({u"*.h"_s, u"*.cpp"_s}, QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const auto match = directive.match(QString::fromUtf8(file.readLine()));
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(1);
            QString found;
            if (QFileInfo::exists(dir.filePath(name)))
                found = dir.filePath(name);
            else if (QFileInfo::exists(root.filePath(name)))
                found = root.filePath(name);
            else
                continue;
            out.append({root.relativeFilePath(info.filePath()), number,
                        root.relativeFilePath(QFileInfo(found).absolutePath())});
        }
    }
    return out;
}

} // namespace

class FolderLayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyFolderHasItsLayer();
    void foldersIncludeOnlyDownward_data();
    void foldersIncludeOnlyDownward();
};

void FolderLayersTest::everyFolderHasItsLayer()
{
    const QStringList folders = sourceFolders();
    QVERIFY2(folders.contains(u"core"_s) && folders.contains(u"app"_s), qPrintable(sourcesRoot()));
    QStringList unplaced;
    for (const QString& folder : folders)
        if (layerOf(folder) < 0)
            unplaced.append(folder);
    QVERIFY2(unplaced.isEmpty(), qPrintable(u"folders with no place among the layers: "_s + unplaced.join(u", ")));
}

void FolderLayersTest::foldersIncludeOnlyDownward_data()
{
    QTest::addColumn<QString>("folder");
    for (const QStringList& layer : folderLayers())
        for (const QString& folder : layer)
            QTest::newRow(qPrintable(folder)) << folder;
}

void FolderLayersTest::foldersIncludeOnlyDownward()
{
    QFETCH(QString, folder);
    const int layer = layerOf(folder);
    QStringList upward;
    for (const Include& include : includesOf(folder)) {
        if (include.folder == folder)
            continue;
        const int included = layerOf(include.folder);
        if (included < 0 || included >= layer)
            upward.append(u"%1:%2 includes from %3"_s.arg(include.file).arg(include.line).arg(include.folder));
    }
    QVERIFY2(upward.isEmpty(), qPrintable(upward.join(u"; ")));
}

TESSALY_TEST_MAIN(FolderLayersTest)
#include "FolderLayersTest.moc"
