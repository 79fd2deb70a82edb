// Ctrl+W and Escape close every secondary window and sheet of the
// application by its own way out: the settings, the feedback form (which
// keeps what was typed), the sent list, the update window ("あとで" puts the
// release off; "閉じる" leaves the updater alone), the due editor (its
// request is withdrawn), the close-issue sheet (the issue stays open) and a
// confirmation (its question is dismissed, not answered). The main window
// stays.

#include "app/SettingsView.h"
#include "app/TessalyApp.h"
#include "design/ConfirmDialog.h"
#include "family/ConsentGate.h"
#include "family/FeedbackFormState.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "family/views/MorvikUpdateView.h"
#include "family/views/MorvikUpdateWindow.h"
#include "github/GitHubModel.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/DueEditor.h"
#include "meetings/InviteTemplate.h"
#include "platform/UserDefaults.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// The application with its feedback client and updater on the fakes.
struct World {
    FeedbackWorld feedback;
    UpdateWorld update;
    std::unique_ptr<ConsentGate> gate;
    TessalyApp app;

    World()
    {
        QProcessEnvironment environment;
        environment.insert(u"TESSALY_SKIP_ONBOARDING"_s, u"1"_s);
        gate = std::make_unique<ConsentGate>(UserDefaults::standard(), environment);
        app.start(gate.get(), &feedback.client(), &update.updater());
    }
    ~World()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != app.mainWindow())
                w->hide();
    }
};

// What a row opens, what it leaves in the window before the key, and what
// must hold once the window is gone.
struct Case {
    std::function<QWidget*(World&)> open;
    std::function<void(World&, QWidget*)> check;
};

SettingsView* settings()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsView*>(widget))
            return s;
    return nullptr;
}

// The window is the active one, as the desktop makes a window that opens
// (a sheet shares the activation of its parent, so isActiveWindow() would
// not tell).
bool shownAndActive(QWidget* window)
{
    window->activateWindow();
    return waitUntil([window] { return QApplication::activeWindow() == window; });
}

QMap<QString, Case> cases()
{
    QMap<QString, Case> rows;
    rows[u"settings"_s] = {
        [](World& w) -> QWidget* {
            w.app.showSettings();
            SettingsView* view = settings();
            if (!view || !shownAndActive(view))
                return nullptr;
            view->templateEditor()->setFocus(Qt::MouseFocusReason);
            commitText(view->templateEditor(), u"追記"_s);
            return view;
        },
        [](World&, QWidget*) {
            // Written as typed, nothing waits for a save.
            QVERIFY(UserDefaults::standard().string(InviteTemplate::key()).value_or(QString()).contains(u"追記"_s));
        }};
    rows[u"feedback form"_s] = {
        [](World& w) -> QWidget* {
            w.feedback.client().showForm();
            auto* form = qobject_cast<MorvikFeedbackForm*>(w.app.feedbackWindows()->form().window());
            if (!form || !shownAndActive(form))
                return nullptr;
            // It opens with the text focused: typing goes there.
            commitText(QApplication::focusWidget(), u"週の表が便利です"_s);
            return form;
        },
        [](World& w, QWidget* window) {
            QCOMPARE(w.feedback.client().form().text(), u"週の表が便利です"_s);
            w.feedback.client().showForm();
            auto* form = qobject_cast<MorvikFeedbackForm*>(window);
            QVERIFY(form->editingPage()->isVisible());
            QCOMPARE(form->textEditor()->toPlainText(), u"週の表が便利です"_s);
        }};
    rows[u"feedback form, thank-you page"_s] = {
        [](World& w) -> QWidget* {
            w.feedback.client().showForm();
            auto* form = qobject_cast<MorvikFeedbackForm*>(w.app.feedbackWindows()->form().window());
            if (!form || !shownAndActive(form))
                return nullptr;
            w.feedback.client().form().setText(u"週の表が便利です"_s);
            w.feedback.client().form().send();
            if (!waitUntil([&] { return w.feedback.client().form().done(); }))
                return nullptr;
            return form;
        },
        [](World& w, QWidget*) {
            // Closed as by the window's close button: the page stays for the
            // next opening.
            QVERIFY(w.feedback.client().form().done());
        }};
    rows[u"sent list"_s] = {
        [](World& w) -> QWidget* {
            w.feedback.client().showList();
            QWidget* list = w.app.feedbackWindows()->list().window();
            return list && shownAndActive(list) ? list : nullptr;
        },
        [](World&, QWidget*) {}};
    rows[u"update window, release found"_s] = {
        [](World& w) -> QWidget* {
            w.update.publish(w.update.sign(w.update.release(11, w.update.archive(11).bytes())));
            if (!w.update.checkAndWait() || w.update.updater().state().kind != UpdateState::Kind::Available)
                return nullptr;
            QWidget* window = w.app.updateWindow()->window();
            return window && shownAndActive(window) ? window : nullptr;
        },
        [](World& w, QWidget*) {
            // "あとで": this release is put off.
            QCOMPARE(w.update.defaults->integer(u"MorvikUpdates.skipped"_s, 0), 11);
        }};
    rows[u"update window, up to date"_s] = {
        [](World& w) -> QWidget* {
            w.update.publish(w.update.sign(w.update.release(10, w.update.archive(10).bytes())));
            if (!w.update.checkAndWait() || w.update.updater().state().kind != UpdateState::Kind::UpToDate)
                return nullptr;
            QWidget* window = w.app.updateWindow()->window();
            return window && shownAndActive(window) ? window : nullptr;
        },
        [](World& w, QWidget*) {
            // "閉じる" leaves the updater as it was.
            QCOMPARE(w.update.updater().state().kind, UpdateState::Kind::UpToDate);
            QVERIFY(!w.update.defaults->contains(u"MorvikUpdates.skipped"_s));
        }};
    rows[u"due editor"_s] = {
        [](World& w) -> QWidget* {
            w.app.github()->setEditing(DueEditing{QUuid::createUuid(), std::nullopt, std::nullopt});
            DueEditor* editor = w.app.mainWindow()->findChild<DueEditor*>();
            if (!editor || !shownAndActive(editor))
                return nullptr;
            QTest::keyClicks(editor->searchField(), u"login"_s);
            return editor;
        },
        [](World& w, QWidget*) {
            // Its request is withdrawn, as by "閉じる".
            QVERIFY(waitUntil([&] { return !w.app.github()->editing(); }));
        }};
    rows[u"close-issue sheet"_s] = {
        [](World& w) -> QWidget* {
            GitHubIssue issue;
            issue.id = u"I_1"_s;
            issue.repo = u"acme/widgets"_s;
            issue.number = 12;
            issue.title = u"fix login"_s;
            auto* sheet = new CloseIssueSheet(*w.app.github(), issue);
            sheet->setParent(w.app.mainWindow(), Qt::Dialog);
            sheet->setWindowModality(Qt::WindowModal);
            QObject::connect(sheet, &CloseIssueSheet::issueClosed, sheet, [] { QFAIL("the issue was closed"); });
            sheet->show();
            if (!shownAndActive(sheet))
                return nullptr;
            commitText(sheet->memoEditor(), u"直しました"_s);
            return sheet;
        },
        [](World&, QWidget* sheet) {
            // Dismissed (the issue was not closed: see above), its memo kept
            // for the next time it opens.
            QCOMPARE(static_cast<CloseIssueSheet*>(sheet)->memoEditor()->toPlainText(), u"直しました"_s);
        }};
    return rows;
}

} // namespace

class CloseKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closesByItsOwnWay_data();
    void closesByItsOwnWay();
    void confirmationIsDismissedOnce_data();
    void confirmationIsDismissedOnce();
};

void CloseKeysTest::closesByItsOwnWay_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QKeySequence>("keys");
    for (const QString& window : cases().keys()) {
        QTest::addRow("%s, Ctrl+W", qPrintable(window)) << window << QKeySequence(Qt::CTRL | Qt::Key_W);
        QTest::addRow("%s, Escape", qPrintable(window)) << window << QKeySequence(Qt::Key_Escape);
    }
}

void CloseKeysTest::closesByItsOwnWay()
{
    QFETCH(QString, window);
    QFETCH(QKeySequence, keys);
    World w;
    QVERIFY(QTest::qWaitForWindowExposed(w.app.mainWindow()));
    const Case c = cases().value(window);
    QPointer<QWidget> opened = c.open(w);
    QVERIFY(opened);
    QVERIFY(opened->isVisible());

    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && focus->window() == opened, qPrintable(QDebug::toString(focus) + QDebug::toString(QApplication::activeWindow())));
    QTest::keySequence(focus, keys);
    QVERIFY(waitUntil([&] { return !opened || !opened->isVisible(); }));
    c.check(w, opened);
    QVERIFY(w.app.mainWindow()->isVisible());
}

void CloseKeysTest::confirmationIsDismissedOnce_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
}

void CloseKeysTest::confirmationIsDismissedOnce()
{
    QFETCH(QKeySequence, keys);
    World w;
    QVERIFY(QTest::qWaitForWindowExposed(w.app.mainWindow()));
    int dismissed = 0;
    int answered = 0;
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(
        u"予定を削除しますか？"_s, u"「設計レビュー」を削除します。"_s,
        {{u"削除"_s, ConfirmDialog::Role::Destructive, [&answered] { ++answered; }},
         {u"キャンセル"_s, ConfirmDialog::Role::Cancel, [&answered] { ++answered; }}},
        [&dismissed] { ++dismissed; }, w.app.mainWindow());
    dialog->show();
    QVERIFY(shownAndActive(dialog));
    QTest::keySequence(QApplication::focusWidget(), keys);
    QVERIFY(waitUntil([&] { return !dialog; }));
    QCOMPARE(dismissed, 1);
    QCOMPARE(answered, 0);
}

TESSALY_TEST_MAIN(CloseKeysTest)
#include "CloseKeysTest.moc"
