// The update window's content in each state of the updater, reached through
// the fake update feed: its texts, what else it shows, its buttons and the
// one Return presses, and what the buttons do.

#include "design/BusyIndicator.h"
#include "design/WrapLabel.h"
#include "family/views/MorvikUpdateView.h"
#include "support/TestHome.h"
#include "update/UpdateWorld.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Kind = UpdateState::Kind;

// Keeps the order of the list, so comparing the result checks the order of the buttons as well as
// their texts.
QStringList viewTexts(const QList<QPushButton*>& buttons)
{
    QStringList t;
    for (QPushButton* b : buttons)
        t << b->text();
    return t;
}

// Lets the held requests through once they have come in.
bool releaseHeld(FakeUpdateFeed& feed)
{
    // The updater reports its new state before its request has reached the feed, so there may be
    // nothing to release yet. False means that no request came in within the waiting time.
    if (!waitUntil([&] { return feed.heldAnswers() > 0; }))
        return false;
    feed.releaseAnswers();
    return true;
}

// The folders of the swap scripts under `tmp`. Their number tells how many scripts have been set
// up, and the list is empty again once a script has finished and cleaned up.
QStringList scriptFolders(const QString& tmp)
{
    return QDir(tmp).entryList({u"morvik-install-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A text of the feed as the window shows it: between U+2068 and U+2069.
// A line between U+2068 and U+2069; an empty line stays empty.
QString isolated(const QString& text)
{
    // Leaving empty lines bare matters for notes that end in a line feed: their last, empty line
    // carries no marks.
    return text.isEmpty() ? text : u"\u2068"_s + text + u"\u2069"_s;
}

// The release Tessaly 1.1.0 in a title.
QString titleOf(const QString& what)
{
    // Name and version are isolated separately with a plain space between them; `what` brings its
    // own leading space. titleOf(u" があります"_s) reads "Tessaly 1.1.0 があります", with marks around the
    // name and around the version.
    return isolated(u"Tessaly"_s) + u' ' + isolated(u"1.1.0"_s) + what;
}

} // namespace

// Each test gets a fresh UpdateWorld from init(), opens the view with showView() and drives the
// updater with reach() or the world's own helpers. The view is usually shown first, so that it has
// to follow the state changes as an open window does. Tests that leave an answer of the feed held
// let it go with releaseHeld() before they end.
class MorvikUpdateViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void eachState_data();
    void eachState();
    void widthIsFixedAndHeightFollows();
    void notesBox_data();
    void notesBox();
    void notesShowNoCaret();
    void progressFollowsTheDownload();
    void unpackingSaysSo();
    void feedTextsAreCleanedAndIsolated();
    void longFailureWraps();
    void returnPressesTheDefaultButton_data();
    void returnPressesTheDefaultButton();
    void laterPutsTheBuildOff();
    void laterStopsTheDownload();
    void readyButtonsInstall();
    void buildTreeOffersNoInstall();

private:
    // Brings the updater to `kind` through the fake feed.
    bool reach(Kind kind);
    void showView();

    // Owns the updater the view is built on. It is declared before `view`, so members destroyed in
    // reverse order take the view down first.
    std::unique_ptr<UpdateWorld> w;
    std::unique_ptr<MorvikUpdateView> view;
    QString archiveFile;
};

void MorvikUpdateViewTest::init()
{
    w = std::make_unique<UpdateWorld>();
    QVERIFY(w->listening);
    // The expected texts and reach() count on these values: the running version is 1.0.0, build
    // 10, so the published build 11 is newer.
    AppInfo::setForTesting({{u"CFBundleIdentifier"_s, UpdateWorld::identifier},
                            {u"CFBundleDisplayName"_s, u"Tessaly"_s},
                            {u"CFBundleShortVersionString"_s, u"1.0.0"_s},
                            {u"CFBundleVersion"_s, 10}});
}

void MorvikUpdateViewTest::cleanup()
{
    // The view goes before the updater it was constructed with.
    view.reset();
    w.reset();
}

// Expects the updater as init() left it and returns true only if the state was really reached.
// Checking and Downloading are kept in place by a held answer, so the caller has to release it
// afterwards.
bool MorvikUpdateViewTest::reach(Kind kind)
{
    const QString feedPath = u"/tessaly/latest.json"_s;
    switch (kind) {
    case Kind::Idle:
        return true;
    case Kind::Checking:
        // With the answer held, the check cannot finish before the test has looked at the window.
        w->feed.script(feedPath, {.hold = true});
        w->updater().start(u"tessaly"_s);
        w->updater().check(true);
        return w->updater().state().kind == Kind::Checking;
    case Kind::UpToDate:
        // Nothing is published or scripted here, and a check then ends as up to date.
        return w->checkAndWait() && w->updater().state().kind == Kind::UpToDate;
    case Kind::Failed:
        w->feed.script(feedPath, {.status = 500});
        return w->checkAndWait() && w->updater().state().kind == Kind::Failed;
    case Kind::Available:
        // Build 11 against the running build 10. The record is made from the bytes of the archive
        // itself, so its hash and size fit a later download.
        w->publish(w->sign(w->release(11, UpdateWorld::archive(11).bytes())));
        return w->checkAndWait() && w->updater().state().kind == Kind::Available;
    case Kind::Downloading:
        // A download needs a release on offer, so this goes through Available first.
        if (!reach(Kind::Available))
            return false;
        // Scripted before download() is called, so the request already finds its answer held.
        w->feed.script(u"/files/11.zip"_s, {.hold = true});
        w->updater().download();
        return w->updater().state().kind == Kind::Downloading;
    case Kind::Ready:
        w->publish(w->sign(w->release(11, UpdateWorld::archive(11).bytes())));
        return w->downloadAndWait() && w->updater().state().kind == Kind::Ready;
    }
    // Reached only by a value that is none of the cases, since each of them returns.
    return false;
}

void MorvikUpdateViewTest::showView()
{
    view = std::make_unique<MorvikUpdateView>(w->updater());
    // Nothing lays the view out from outside here, so it takes its preferred size before it is
    // shown.
    view->resize(view->sizeHint());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void MorvikUpdateViewTest::eachState_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail"); // empty: none shown
    QTest::addColumn<bool>("spinner");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");

    const QString checking = u"新しい版を確かめています…"_s;
    // An updater that was never started shows the same as a running check; reach() does nothing
    // for this row.
    QTest::newRow("idle, as while checking") << int(Kind::Idle) << checking << QString() << true << false << false
                                             << QStringList() << QString();
    QTest::newRow("checking") << int(Kind::Checking) << checking << QString() << true << false << false
                              << QStringList() << QString();
    // Up to date, the version is given with its build, "1.0.0（10）"; the available row below gives
    // "1.0.0" alone.
    QTest::newRow("up to date, version with build")
        << int(Kind::UpToDate) << u"Tessaly は最新です"_s << u"いまの版：1.0.0（10）"_s << false << false << false
        << QStringList{u"閉じる"_s} << u"閉じる"_s;
    QTest::newRow("available, version without build")
        << int(Kind::Available) << titleOf(u" があります"_s) << u"いまの版：1.0.0"_s << false << true << false
        << QStringList{u"あとで"_s, u"更新する"_s} << u"更新する"_s;
    // An empty default button stands for a null defaultButton(), so Return has nothing to press
    // during a download.
    QTest::newRow("downloading, only あとで, no default")
        << int(Kind::Downloading) << titleOf(u" を取ってきています"_s) << QString() << false << false << true
        << QStringList{u"あとで"_s} << QString();
    QTest::newRow("ready") << int(Kind::Ready) << titleOf(u" の準備ができました"_s)
                           << u"取ってきたものの署名と中身を確かめました。開き直すと新しい版になります（チャットや設定はそのまま）。"_s
                           << false << false << false << QStringList{u"次に終了したときに"_s, u"開き直して更新"_s}
                           << u"開き直して更新"_s;
    // QtTest calls the data function before init(), so there is no feed yet to ask for its host.
    // The text carries {feed}, and eachState() fills it in.
    QTest::newRow("failed, the message verbatim")
        << int(Kind::Failed) << u"更新できませんでした"_s << u"新しい版を確かめられませんでした（更新の配信元（{feed}）が HTTP 500 を返しました）"_s << false
        << false << false << QStringList{u"閉じる"_s, u"もう一度"_s} << u"もう一度"_s;
}

void MorvikUpdateViewTest::eachState()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    detail.replace(u"{feed}"_s, w->feedHost());
    QFETCH(bool, spinner);
    QFETCH(bool, notes);
    QFETCH(bool, progress);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);

    // The view follows the updater into the state, as an open window does.
    showView();
    QVERIFY(reach(Kind(kind)));
    QCOMPARE(view->titleLabel()->text(), title);
    QCOMPARE(view->titleLabel()->isVisible(), true);
    QCOMPARE(view->detailLabel()->isVisible(), !detail.isEmpty());
    if (!detail.isEmpty())
        QCOMPARE(view->detailLabel()->text(), detail);
    QCOMPARE(view->spinner()->isVisible(), spinner);
    QCOMPARE(view->notesBox()->isVisible(), notes);
    QCOMPARE(view->progressBar()->isVisible(), progress);
    QCOMPARE(viewTexts(view->shownButtons()), buttons);
    // A null button is compared as empty text, which also keeps the test from reading through a
    // null pointer.
    QCOMPARE(view->defaultButton() ? view->defaultButton()->text() : QString(), defaultButton);
    for (QPushButton* b : view->shownButtons())
        QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(b->text()));
    // An installed application: nothing to explain.
    QVERIFY(view->refusalLabel()->isHidden());

    // A view made afresh in that state shows the same.
    MorvikUpdateView again(w->updater());
    // This second view is never shown, so isVisible() would be false for all its parts. Only its
    // texts and its list of buttons can be compared.
    QCOMPARE(again.titleLabel()->text(), title);
    QCOMPARE(viewTexts(again.shownButtons()), buttons);
    // Only these two states leave an answer held. In the others releaseHeld() would wait in vain
    // and return false.
    if (kind == int(Kind::Checking) || kind == int(Kind::Downloading))
        QVERIFY(releaseHeld(w->feed));
}

void MorvikUpdateViewTest::widthIsFixedAndHeightFollows()
{
    showView();
    QCOMPARE(view->sizeHint().width(), 420);
    // The updater is still idle here, which shows the same content as a running check: the title
    // and the spinner.
    const int checkingHeight = view->sizeHint().height();
    QVERIFY(reach(Kind::Available));
    QCOMPARE(view->sizeHint().width(), 420);
    // Title, version, notes and buttons take more than the title and spinner.
    QVERIFY(view->sizeHint().height() > checkingHeight);
    // The title sits 22 from the edges.
    QCOMPARE(view->titleLabel()->geometry().topLeft(), QPoint(22, 22));
}

void MorvikUpdateViewTest::notesBox_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("empty: the box still shows") << QString() << false;
    QTest::newRow("one line") << u"いくつか直しました"_s << false;
    // Thirty lines, each ended by a line feed, are far more than 180 in height and leave an empty
    // last line.
    QString many;
    for (int i = 1; i <= 30; ++i)
        many += u"・直したこと その"_s + QString::number(i) + u'\n';
    QTest::newRow("longer than 180: scrolls") << many << true;
    // The notes are plain text: Markdown and HTML signs must come out as the characters they are.
    QTest::newRow("markup shown as it is") << u"**太字** <b>タグ</b> [リンク](https://example.com)"_s << false;
}

void MorvikUpdateViewTest::notesBox()
{
    QFETCH(QString, notes);
    QFETCH(bool, scrolls);
    MorvikRelease release = w->release(11, UpdateWorld::archive(11).bytes());
    // Set before signing, because the signature covers the notes; a later change would make the
    // record invalid.
    release.notes = notes;
    w->publish(w->sign(release));
    showView();
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    // The notes have changed the preferred height since the view was shown. The short wait lets
    // layout and scroll range settle before they are measured.
    view->resize(view->sizeHint());
    QTest::qWait(50);

    QTextEdit* text = view->notesText();
    // Each line isolated on its own.
    QStringList lines;
    // Splitting empty notes gives one empty line, and the thirty-line notes give 31 parts, the
    // last one empty; isolated() leaves such lines without marks.
    for (const QString& line : notes.split(u'\n'))
        lines.append(isolated(line));
    QCOMPARE(text->toPlainText(), lines.join(u'\n'));
    QVERIFY(text->isReadOnly());
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(text->height() <= 180);
    // The box pads the text by 10 on every side and spans the content width.
    QCOMPARE(text->geometry(), view->notesBox()->rect().adjusted(10, 10, -10, -10));
    // The width of 420 less a margin of 22 on either side leaves 376 for the box, and 356 for the
    // text inside its padding.
    QCOMPARE(view->notesBox()->width(), 420 - 2 * 22);
    // Even with empty notes the padding of 10 above and 10 below remains, so the box does not
    // collapse.
    QVERIFY(view->notesBox()->height() >= 20);
    // A scroll bar whose maximum is 0 has nothing out of sight.
    QCOMPARE(text->verticalScrollBar()->maximum() > 0, scrolls);
    if (scrolls)
        QCOMPARE(text->height(), 180);
}

void MorvikUpdateViewTest::notesShowNoCaret()
{
    MorvikRelease release = w->release(11, UpdateWorld::archive(11).bytes());
    release.notes = u"いくつか直しました"_s;
    w->publish(w->sign(release));
    showView();
    QVERIFY(w->checkAndWait());
    view->resize(view->sizeHint());
    view->activateWindow();
    // A widget gets keyboard focus only in an active window, so without this wait the focused
    // picture could be one without focus.
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    QTextEdit* text = view->notesText();

    // Focused, the box looks exactly as unfocused: no caret is drawn.
    text->clearFocus();
    QTest::qWait(50);
    // The reference picture. A caret, or any other mark of focus inside the viewport, would make
    // the second picture differ.
    const QImage unfocused = text->viewport()->grab().toImage();
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    QTest::qWait(50);
    QCOMPARE(text->viewport()->grab().toImage(), unfocused);

    // Still selectable and copied.
    text->selectAll();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    // toPlainText() contains the isolating marks, but the copied text must not.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"いくつか直しました"_s);
}

void MorvikUpdateViewTest::progressFollowsTheDownload()
{
    showView();
    QVERIFY(reach(Kind::Downloading));
    QProgressBar* bar = view->progressBar();
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(double(bar->value()) / bar->maximum(), 0.0);
    // The whole archive comes in: the bar ends full, then the ready content
    // takes its place.
    double last = 0;
    // Slots run in the order they were connected, and the view was made earlier, so the bar
    // already shows the new progress when this compares it.
    connect(&w->updater(), &MorvikUpdater::stateChanged, view.get(), [&] {
        if (w->updater().state().kind == Kind::Downloading) {
            // The bar moves in thousandths: a progress of 0.12345 has to show as 0.123.
            QCOMPARE(double(bar->value()) / bar->maximum(), std::round(w->updater().state().progress * 1000) / 1000);
            last = w->updater().state().progress;
        }
    });
    QVERIFY(releaseHeld(w->feed));
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::Ready; }));
    // The last progress seen while downloading is exactly full, so the bar does not jump to the
    // ready content from somewhere short of the end.
    QCOMPARE(last, 1.0);
    QVERIFY(!bar->isVisible());
    QCOMPARE(view->titleLabel()->text(), titleOf(u" の準備ができました"_s));
}

// Unpacking passes too quickly to wait for, so a slot on stateChanged records what the view shows
// at that moment, and the checks follow once the updater is ready.
void MorvikUpdateViewTest::unpackingSaysSo()
{
    showView();
    QVERIFY(reach(Kind::Downloading));
    // What the window shows once the whole archive is here, while it is
    // checked and unpacked.
    struct Seen {
        QString title;
        bool spinner = false;
        bool bar = true;
        QStringList buttons;
    };
    // Filled at the first unpacking signal only. If it is still empty at the end, the view never
    // had a chance to show this step.
    std::optional<Seen> unpacking;
    connect(&w->updater(), &MorvikUpdater::stateChanged, view.get(), [&] {
        const UpdateState& state = w->updater().state();
        // Unpacking is no kind of its own: the state stays Downloading with isUnpacking set, so
        // both are asked.
        if (state.kind == Kind::Downloading && state.isUnpacking && !unpacking)
            unpacking = Seen{view->titleLabel()->text(), view->spinner()->isVisible(), view->progressBar()->isVisible(),
                             viewTexts(view->shownButtons())};
    });
    QVERIFY(releaseHeld(w->feed));
    QVERIFY(waitUntil([&] { return w->updater().state().kind == Kind::Ready; }));
    QVERIFY(unpacking);
    QCOMPARE(unpacking->title, titleOf(u" を確かめて、広げています"_s));
    QVERIFY(unpacking->spinner);
    QVERIFY(!unpacking->bar);
    QCOMPARE(unpacking->buttons, QStringList{u"あとで"_s});
}

void MorvikUpdateViewTest::feedTextsAreCleanedAndIsolated()
{
    MorvikRelease release = w->release(11, UpdateWorld::archive(11).bytes());
    // Control characters, an override, a closing isolate of its own and an
    // isolate it leaves open.
    release.name = u"Tess\u202Ealy\u0007\u2069\u202E"_s;
    // The escape character goes but "[31m" stays as ordinary text, U+0085 becomes a space, and the
    // isolate opened by U+2067 is closed by an added U+2069. In the name above, the bell and the
    // stray U+2069 go, since that mark would end the isolation too early; the overrides stay.
    release.version = u"1.1\u001b[31m.0\u0085\u2067x"_s;
    // The tab becomes a space, both CR LF and a lone CR end a line, and U+0000 and U+009B go. The
    // _s literal carries its length, so U+0000 does not cut the text off.
    release.notes = u"一行目\u202E\t右から\r\n二行目\u0000\r三行目\u009b"_s;
    w->publish(w->sign(release));
    showView();
    QVERIFY(w->checkAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Available);
    // Each text between U+2068 and U+2069, whatever it holds: nothing of it
    // reaches " があります". A line break (NEL) in a one-line text is a space.
    QCOMPARE(view->titleLabel()->text(), isolated(u"Tess\u202Ealy\u202E"_s) + u' '
                                             + isolated(u"1.1[31m.0 \u2067x\u2069"_s) + u" があります"_s);
    QCOMPARE(view->notesText()->toPlainText(),
             isolated(u"一行目\u202E 右から"_s) + u'\n' + isolated(u"二行目"_s) + u'\n' + isolated(u"三行目"_s));
    // Copied as the notes read, without the isolating marks.
    view->notesText()->selectAll();
    QTest::keyClick(view->notesText(), Qt::Key_C, Qt::ControlModifier);
    // The override from the notes themselves stays in the copy; only the marks added for display
    // are taken out.
    QCOMPARE(QGuiApplication::clipboard()->text(), u"一行目\u202E 右から\n二行目\n三行目"_s);
}

void MorvikUpdateViewTest::longFailureWraps()
{
    // An archive that does not match its record.
    MorvikRelease release = w->release(11, UpdateWorld::archive(11).bytes());
    // The wrong hash is in the record before it is signed, so the signature holds and the failure
    // comes from comparing the downloaded file with the record.
    release.sha256 = QString(64, u'0');
    w->publish(w->sign(release));
    showView();
    QVERIFY(w->downloadAndWait());
    QCOMPARE(w->updater().state().kind, Kind::Failed);
    const QString message =
        u"取ってきたファイルが、知らせの中身と違います（途中で壊れたか、すり替えられています）。入れ替えません"_s;
    QCOMPARE(view->detailLabel()->text(), message);
    view->resize(view->sizeHint());
    QTest::qWait(50);
    // Over several lines at the stack's width, all of them shown.
    const int width = 420 - 2 * 22;
    QCOMPARE(view->detailLabel()->width(), width);
    // Fewer than two lines would mean the message is too short to show any wrapping.
    QVERIFY(view->detailLabel()->lines(width).size() >= 2);
    // The label must be at least as high as its text needs at this width, or the last line would
    // be cut off.
    QVERIFY(view->detailLabel()->height() >= view->detailLabel()->heightForWidth(width));
    QCOMPARE(view->sizeHint().width(), 420);
}

void MorvikUpdateViewTest::returnPressesTheDefaultButton_data()
{
    QTest::addColumn<int>("kind");
    // Picks the branch of checks in the test; "nothing" is the one that falls to the final else.
    QTest::addColumn<QString>("effect");
    QTest::newRow("up to date: 閉じる") << int(Kind::UpToDate) << u"closed"_s;
    QTest::newRow("available: 更新する") << int(Kind::Available) << u"downloading"_s;
    QTest::newRow("failed: もう一度") << int(Kind::Failed) << u"checked again"_s;
    QTest::newRow("checking: nothing") << int(Kind::Checking) << u"nothing"_s;
    QTest::newRow("downloading: nothing") << int(Kind::Downloading) << u"still downloading"_s;
}

void MorvikUpdateViewTest::returnPressesTheDefaultButton()
{
    QFETCH(int, kind);
    QFETCH(QString, effect);
    showView();
    QVERIFY(reach(Kind(kind)));
    // Counted after reach(), whose own check has already asked the feed, so "checked again" means
    // exactly one request more.
    const qsizetype requests = w->feed.requests(u"/tessaly/latest.json"_s).size();
    if (kind == int(Kind::Available))
        w->feed.script(u"/files/11.zip"_s, {.hold = true});
    // Watches for a close asked for through the updater. None is expected in any row: 閉じる hides
    // the view directly.
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);
    QTest::keyClick(view.get(), Qt::Key_Return);

    if (effect == u"closed"_s) {
        QVERIFY(!view->isVisible());
        QCOMPARE(w->updater().state().kind, Kind::UpToDate);
    } else if (effect == u"downloading"_s) {
        QCOMPARE(w->updater().state().kind, Kind::Downloading);
        QVERIFY(view->isVisible());
    } else if (effect == u"still downloading"_s) {
        QCOMPARE(w->updater().state().kind, Kind::Downloading);
        QVERIFY(view->isVisible());
    } else if (effect == u"checked again"_s) {
        // The new request goes out through the event loop, so it is waited for rather than counted
        // at once.
        QVERIFY(waitUntil([&] { return w->feed.requests(u"/tessaly/latest.json"_s).size() == requests + 1; }));
        QVERIFY(view->isVisible());
    } else {
        QCOMPARE(w->updater().state().kind, Kind::Checking);
        QVERIFY(view->isVisible());
    }
    QCOMPARE(closes.count(), 0);
    // These three effects end with an answer still held: the archive for the two downloads, the
    // feed's reply for the check.
    if (effect == u"downloading"_s || effect == u"nothing"_s || effect == u"still downloading"_s)
        QVERIFY(releaseHeld(w->feed));
}

// あとで asks for the window to be closed through the updater and stores the build as skipped. The
// release stays on offer, so the state does not change.
void MorvikUpdateViewTest::laterPutsTheBuildOff()
{
    showView();
    QVERIFY(reach(Kind::Available));
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);
    QTest::mouseClick(view->laterButton(), Qt::LeftButton);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(w->defaults->integer(u"MorvikUpdates.skipped"_s, 0), 11);
    QCOMPARE(w->updater().state().kind, Kind::Available);
}

void MorvikUpdateViewTest::laterStopsTheDownload()
{
    showView();
    QVERIFY(reach(Kind::Downloading));
    // The download has reached the server before the user puts it off.
    QVERIFY(waitUntil([&] { return w->feed.heldAnswers() > 0; }));
    // A copy, taken before the click, to compare with the release the updater falls back to.
    const MorvikRelease release = w->updater().state().release;
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);
    QTest::mouseClick(view->laterButton(), Qt::LeftButton);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(w->defaults->integer(u"MorvikUpdates.skipped"_s, 0), 11);
    // The release is there to take later; the download is gone.
    QCOMPARE(w->updater().state(), UpdateState::available(release));
    // Lets the answer out after the download was given up. The wait gives a late reply time to do
    // harm: it must neither change the state nor leave a downloaded file behind.
    QVERIFY(releaseHeld(w->feed));
    QTest::qWait(200);
    QCOMPARE(w->updater().state(), UpdateState::available(release));
    QCOMPARE(QDir(w->tmp()).entryList({u"morvik-update-*"_s}, QDir::Files), QStringList());
    // Checks run again.
    QVERIFY(w->checkAndWait(false));
    // The release is found again although its build is stored as skipped.
    QCOMPARE(w->updater().state().kind, Kind::Available);
}

void MorvikUpdateViewTest::readyButtonsInstall()
{
    // The running application, as far as the swap script can tell.
    QProcess app;
    // Any live process will do, as the script goes by the process id; this one lasts far longer
    // than the test needs.
    app.start(u"/bin/sleep"_s, {u"60"_s});
    QVERIFY(app.waitForStarted());
    w->host.pid = app.processId();
    showView();
    QVERIFY(reach(Kind::Ready));
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    QSignalSpy closes(&w->updater(), &MorvikUpdater::windowCloseRequested);

    // "次に終了したときに": the script waits, the application runs on.
    QTest::mouseClick(view->atQuitButton(), Qt::LeftButton);
    QCOMPARE(closes.count(), 1);
    QCOMPARE(quits.count(), 0);
    // One folder means that one script has been set up and is waiting for the process to end.
    QCOMPARE(scriptFolders(w->tmp()).size(), 1);
    QCOMPARE(w->updater().state().kind, Kind::Ready);

    // Return: "開き直して更新".
    QTest::keyClick(view.get(), Qt::Key_Return);
    QCOMPARE(quits.count(), 1);
    // Still one: pressing the second button after the first must not set up another script for the
    // same update.
    QCOMPARE(scriptFolders(w->tmp()).size(), 1);

    app.kill();
    // Also collects the ended child. Until then it would remain as a zombie, whose process id
    // still exists, and the script could go on waiting.
    app.waitForFinished();
    // The script is a process of its own and works in real time, hence the longer limit. Its
    // folder disappears when it is done.
    QVERIFY(waitUntil([&] { return scriptFolders(w->tmp()).isEmpty(); }, 15s));
}

void MorvikUpdateViewTest::buildTreeOffersNoInstall()
{
    // The ".build" component in the path is what marks the application as a development build.
    const QString tree = w->path(u"src/.build/bin"_s);
    QVERIFY(QDir().mkpath(tree));
    UpdateWorld::writeFile(tree + u"/tessaly"_s, "#!/bin/sh\n", 0755);
    // Set before the view is made and the updater gets ready, so both see the build tree from the
    // start.
    w->host.application = tree;
    showView();
    QVERIFY(reach(Kind::Ready));
    QCOMPARE(viewTexts(view->shownButtons()), (QStringList{u"次に終了したときに"_s, u"開き直して更新"_s}));
    // The buttons keep their places and texts but are disabled, so shownButtons() still lists
    // them.
    QVERIFY(!view->atQuitButton()->isEnabled());
    QVERIFY(!view->restartButton()->isEnabled());
    // A line says why.
    QVERIFY(view->refusalLabel()->isVisible());
    QCOMPARE(view->refusalLabel()->text(), u"開発用のビルド（"_s + tree + u"）なので、新しい版と入れ替えられません"_s);
    // Return installs nothing either.
    QSignalSpy quits(&w->updater(), &MorvikUpdater::quitRequested);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QCOMPARE(quits.count(), 0);
    // No folder shows that no script was set up, so nothing would be swapped at the next quit
    // either.
    QCOMPARE(scriptFolders(w->tmp()), QStringList());
}

TESSALY_TEST_MAIN(MorvikUpdateViewTest)
#include "MorvikUpdateViewTest.moc"
