// The feedback windows: docs/screenshots/feedback-form.png (a text typed,
// after the service turned it away), feedback-done.png (the thank-you page)
// and feedback-list.png (items in each status, one with an issue). Pass
// another folder to change where they go.

#include "ShotApp.h"

#include <QCursor>

#include "design/OrbanaAppearance.h"
#include "family/FeedbackFormState.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "platform/AppInfo.h"
#include "support/Await.h"
#include "support/Typing.h"

#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

int save(QWidget* window, const QString& path)
{
    QTest::qWait(300);
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

QJsonObject item(const QString& id, const QString& kind, const QString& text, double date)
{
    QJsonObject o = FeedbackWorld::stored(id);
    o.insert(u"kind"_s, kind);
    o.insert(u"text"_s, text);
    o.insert(u"date"_s, date);
    return o;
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

    FeedbackWorld world;
    AppInfo::setForTesting({{u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"0.1.0"_s},
                            {u"CFBundleVersion"_s, 12}});
    world.fixDevice();
    // Three items sent earlier (2026-12-01 … 12-08, Tokyo), known to the
    // service with the maker's decisions.
    world.defaults->setValue(
        u"MorvikFeedback.sent"_s,
        QJsonArray{item(u"fb-31"_s, u"要望"_s, u"週の始まりを月曜にしたときも、小さな月の表示を合わせてほしいです。"_s,
                        818380800.0),
                   item(u"fb-27"_s, u"不具合"_s,
                        u"ミニ表示から元に戻すと、ウィンドウの位置が左上にずれます。\n"
                        u"外部ディスプレイをつないでいるときだけ起きるようです。"_s,
                        818058600.0),
                   item(u"fb-20"_s, u"その他"_s, u"Zoom 以外の会議サービスにも対応してほしいです。"_s, 817780500.0)});
    for (const QString& id : {u"fb-31"_s, u"fb-27"_s, u"fb-20"_s})
        world.knowOnService(id);
    world.service.setStatus(u"fb-27"_s, u"approved"_s, u"https://github.com/pemo/tessaly/issues/112"_s);
    world.service.setStatus(u"fb-20"_s, u"rejected"_s);

    MorvikFeedback& client = world.client();
    MorvikFeedbackWindows windows(client);
    int failures = 0;

    // The form, after the service turned the text away.
    world.service.script(u"/v1/feedback"_s,
                         {.status = 503, .body = R"({"error":"ただいま混み合っています。少し時間をおいて送ってください"})"_ba});
    client.showForm();
    auto* form = qobject_cast<MorvikFeedbackForm*>(windows.form().window());
    if (!form || !QTest::qWaitForWindowExposed(form))
        return 1;
    form->textEditor()->setFocus();
    commitText(form->textEditor(), u"予定の色を、カレンダーごとに変えられるようにしてほしいです。\n"
                                   u"仕事と家の予定が同じ色で見分けにくいので。"_s);
    commitText(form->nameField(), u"ペモ"_s);
    client.form().send();
    waitUntil([&] { return !client.form().sending(); });
    failures += save(form, folder + u"/feedback-form.png"_s);

    // The same text sent again, taken this time.
    client.form().send();
    waitUntil([&] { return !client.form().sending(); });
    failures += save(form, folder + u"/feedback-done.png"_s);

    // The sent list with the service's statuses.
    client.showList();
    QWidget* list = windows.list().window();
    if (!list || !QTest::qWaitForWindowExposed(list))
        return 1;
    waitUntil([&] { return client.sent().value(1).status == u"approved"_s; });
    failures += save(list, folder + u"/feedback-list.png"_s);
    return failures;
}
