// The update window in each state, against the fake update feed:
// docs/screenshots/update-checking.png, update-up-to-date.png,
// update-failed.png, update-available.png, update-downloading.png and
// update-ready.png; and the settings page at its update section,
// settings-updates.png. Pass another folder to change where they go.

#include "ShotWorld.h"

#include "app/SettingsView.h"
#include "design/OrbanaAppearance.h"
#include "family/MorvikFeedback.h"
#include "family/views/MorvikUpdateSettings.h"
#include "family/views/MorvikUpdateWindow.h"
#include "update/UpdateWorld.h"

#include <QCursor>
#include <QScrollArea>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

using Kind = UpdateState::Kind;

int saveUpdateShot(QWidget* window, const QString& path)
{
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "no window for %s\n", qPrintable(path));
        return 1;
    }
    QTest::qWait(300);
    return window->grab().save(path) ? (std::printf("%s\n", qPrintable(path)), 0) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    // The pointer away from the windows: a window keeps its size while the
    // pointer is over it, and the pictures show each page at its own.
    QCursor::setPos(0, 0);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
    // Dates as a Japanese desktop writes them.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    ShotWorld world;
    world.start();
    UpdateWorld updates;
    if (!updates.listening)
        return 1;
    AppInfo::setForTesting({{u"CFBundleIdentifier"_s, UpdateWorld::identifier},
                            {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"1.0.0"_s},
                            {u"CFBundleVersion"_s, 10}});
    MorvikUpdater& updater = updates.updater();
    updater.start(u"tessaly"_s);
    MorvikUpdateWindow window(updater);
    const QString feedPath = u"/tessaly/latest.json"_s;
    const auto settled = [&] { return waitUntil([&] { return updater.state().kind != Kind::Checking; }); };
    int failures = 0;

    // Asking the feed.
    updates.feed.script(feedPath, {.hold = true});
    updater.check(true);
    failures += saveUpdateShot(window.window(), folder + u"/update-checking.png"_s);
    waitUntil([&] { return updates.feed.heldAnswers() > 0; });
    updates.feed.releaseAnswers();
    settled();

    // Nothing newer.
    failures += saveUpdateShot(window.window(), folder + u"/update-up-to-date.png"_s);

    // The feed fails.
    updates.feed.script(feedPath, {.status = 503});
    updater.check(true);
    settled();
    failures += saveUpdateShot(window.window(), folder + u"/update-failed.png"_s);

    // A newer release with its notes; its archive is large enough for the
    // download to be seen under way.
    ZipWriter zip = UpdateWorld::archive(11);
    zip.addFile(u"tessaly/data.bin"_s, QByteArray(48 * 1024 * 1024, '\0'));
    MorvikRelease release = updates.release(11, zip.bytes());
    release.notes = u"・週の表で、予定をドラッグして別の日に移せるようになりました。\n"
                    u"・GitHub のマイルストーンの締め切りも、朝の通知に入るようにしました。\n"
                    u"・ミニ表示から戻したときに、ウィンドウの位置がずれることがあったのを直しました。\n"
                    u"・設定の「参加者に送るメッセージ」で、差し込みの説明を見直しました。"_s;
    updates.publish(updates.sign(release));
    updater.check(true);
    settled();
    failures += saveUpdateShot(window.window(), folder + u"/update-available.png"_s);

    // Under way: grabbed as soon as about a third has come in.
    updater.download();
    if (!waitUntil([&] { return updater.state().kind != Kind::Downloading || updater.state().progress > 0.3; }))
        return 1;
    if (updater.state().kind == Kind::Downloading) {
        QWidget* w = window.window();
        const bool saved = w->grab().save(folder + u"/update-downloading.png"_s);
        std::printf("%s (%.0f %%)\n", qPrintable(folder + u"/update-downloading.png"_s), updater.state().progress * 100);
        failures += saved ? 0 : 1;
    } else {
        std::fprintf(stderr, "the download was over before it could be seen\n");
        ++failures;
    }
    waitUntil([&] { return updater.state().kind == Kind::Ready || updater.state().kind == Kind::Failed; },
              std::chrono::seconds(60));
    failures += saveUpdateShot(window.window(), folder + u"/update-ready.png"_s);
    window.close();

    // The settings page at its update section, after a check.
    SettingsView settings(*world.model, &MorvikFeedback::shared(), &updater);
    settings.setWindowTitle(u"設定"_s);
    settings.show();
    if (!QTest::qWaitForWindowExposed(&settings))
        return 1;
    if (auto* scroll = settings.findChild<QScrollArea*>()) {
        QTest::qWait(100);
        scroll->ensureWidgetVisible(settings.updateSection(), 0, 260);
    }
    failures += saveUpdateShot(&settings, folder + u"/settings-updates.png"_s);
    return failures;
}
