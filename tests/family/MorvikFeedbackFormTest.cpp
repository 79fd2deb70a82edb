// The feedback form as the user meets it, against the fake feedback
// service: what "送る" allows, what a send shows (the thank-you page, or the
// service's word in plain text with everything typed kept), and the
// buttons of both pages with the windows they open and close.

#include "design/SegmentedPicker.h"
#include "design/WrapLabel.h"
#include "family/FeedbackFormState.h"
#include "family/FeedbackWorld.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackList.h"
#include "family/views/MorvikFeedbackWindow.h"
#include "family/views/MorvikFeedbackWindows.h"
#include "support/Await.h"
#include "support/TestHome.h"
#include "support/Typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// The retry sentence naming the service and its host ("%1") and what came back.
const QString retry = u"送れませんでした。しばらくしてから、もう一度送ってください"_s;
// "%1" takes the host with its port and "%2" the HTTP status. The table of sendOutcomes knows the
// status but not the port, so it fills "%1" with "%1" itself and leaves that place for the test
// body.
const QString formRetryFailed = retry + u"（要望・不具合の受付（%1）から失敗が返りました（HTTP %2））"_s;
const QString formRetryUnread = retry + u"（要望・不具合の受付（%1）からの答えを読めませんでした）"_s;
// Ends at the opening bracket because the test compares the beginning alone and leaves the wording
// inside the brackets open.
const QString offlineStart = u"送れませんでした。ネットにつながっているか確かめてください（"_s;
} // namespace

// Each test drives the real widgets with clicks and keys, then reads the result from three sides:
// the widgets, the client's form state and the requests the fake service recorded. init() and
// cleanup() give each test a world and a set of windows of its own, so typed text and sent items
// do not carry over. The helpers below return null or false instead of failing the test
// themselves; callers have to wrap them in QVERIFY or compare the result.
class MorvikFeedbackFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void showsWhatGoesWithTheItem();
    void sendNeedsTwoVisibleCharacters_data();
    void sendNeedsTwoVisibleCharacters();
    void sendOutcomes_data();
    void sendOutcomes();
    void closedPortAsksToCheckTheNetwork();
    void sendingShowsAndBlocks();
    void returnInTheNameFieldSends();
    void cancelKeepsWhatWasTyped();
    void escapeIsTheCancelAction();
    void sendLandsWhileTheWindowIsClosed();
    void anotherKeepsTheKind();
    void closeEmptiesAndHides();
    void showListOpensTheListWindow();

private:
    // Asks the client, not the window, so the path from showForm() to the MorvikFeedbackWindows
    // object is under test as well. Gives null when there is no window, when it is not exposed in
    // time or when it is of another class. Called again after a close it is expected to return the
    // same pointer, which several tests compare.
    MorvikFeedbackForm* openForm()
    {
        w->client().showForm();
        QWidget* window = windows->form().window();
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return qobject_cast<MorvikFeedbackForm*>(window);
    }
    // An empty name leaves the name field untouched, so a test can type the text alone. Focus ends
    // up wherever commitText leaves it; tests that send keys set the focus themselves.
    static void type(MorvikFeedbackForm* form, const QString& text, const QString& name = {})
    {
        form->textEditor()->setFocus();
        commitText(form->textEditor(), text);
        if (!name.isEmpty())
            commitText(form->nameField(), name);
    }
    // True means that no send is under way any more, not that the service accepted the item. If
    // the button is disabled the click starts nothing and the wait succeeds at once, so the caller
    // still has to check the page, the message or the requests.
    bool sendAndWait(MorvikFeedbackForm* form)
    {
        QTest::mouseClick(form->sendButton(), Qt::LeftButton);
        return waitUntil([this] { return !w->client().form().sending(); });
    }
    // The newest POST as the service received it. Without one the object is empty and its values
    // read as empty strings, so a comparison with expected text fails instead of crashing.
    QJsonObject lastPost() const
    {
        const QList<FakeRequest> posts = w->service.requests(u"/v1/feedback"_s, "POST");
        return posts.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(posts.constLast().body).object();
    }

    // The windows are built on the client that the world owns, so they are declared after it and
    // destroyed before it.
    std::unique_ptr<FeedbackWorld> w;
    std::unique_ptr<MorvikFeedbackWindows> windows;
};

void MorvikFeedbackFormTest::init()
{
    w = std::make_unique<FeedbackWorld>();
    QVERIFY(w->listening);
    // The first call of client() makes the client, after the world's constructor has exported the
    // service's address and set the version.
    windows = std::make_unique<MorvikFeedbackWindows>(w->client());
}

// Windows first, then the world with the client they were built on. The world's destructor also
// unsets MORVIK_FEEDBACK_URL, so the address closedPortAsksToCheckTheNetwork() puts there does not
// reach the next test.
void MorvikFeedbackFormTest::cleanup()
{
    windows.reset();
    w.reset();
}

void MorvikFeedbackFormTest::showsWhatGoesWithTheItem()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), u"要望・不具合を送る"_s);
    QCOMPARE(form->width(), 480);
    QVERIFY(form->editingPage()->isVisible());
    QVERIFY(!form->donePage()->isVisible());
    QVERIFY(!form->problemLabel()->isVisible());
    QCOMPARE(form->nameField()->placeholderText(), u"名前（書かなくても送れます）"_s);
    QCOMPARE(form->kindPicker()->segment(0)->text(), u"要望"_s);
    QCOMPARE(form->kindPicker()->segment(1)->text(), u"不具合"_s);
    QCOMPARE(form->kindPicker()->segment(2)->text(), u"その他"_s);
    QCOMPARE(form->kindPicker()->value(), 0);
    QCOMPARE(form->sendButton()->text(), u"送る"_s);
    QCOMPARE(form->cancelButton()->text(), u"やめる"_s);
    // The version with the build number in full-width brackets.
    bool disclosed = false;
    // Version and build come from the AppInfo values the world sets, "0.1.0" and 7. The search
    // runs over all WrapLabels of the form, so the sentence may move to another label without
    // breaking the test.
    for (const WrapLabel* label : form->findChildren<WrapLabel*>())
        disclosed = disclosed || label->text().contains(u" 0.1.0（7））・Linux"_s);
    QVERIFY(disclosed);
}

// The limit counts what the reader sees as characters, after the white space at both ends is gone:
// "  あ \n" leaves one and stays blocked, " \nab \n" leaves two and may go.
void MorvikFeedbackFormTest::sendNeedsTwoVisibleCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("nothing") << QString() << false;
    QTest::newRow("white space and line breaks") << u"  \n\t \n"_s << false;
    QTest::newRow("one character among spaces") << u"  あ \n"_s << false;
    // か followed by the combining voiced mark is two code points, and QString::size() gives 2, yet
    // it reads as the one character が. A check by length would enable the button here.
    QTest::newRow("one character of two code points") << u"か\u3099"_s << false;
    QTest::newRow("two characters") << u"あい"_s << true;
    QTest::newRow("two characters with spaces") << u" \nab \n"_s << true;
}

void MorvikFeedbackFormTest::sendNeedsTwoVisibleCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    // The button must start disabled, or the rows expecting true would prove nothing about the
    // typing.
    QVERIFY(!form->sendButton()->isEnabled());
    // A name is typed in each row, so the rows expecting false also show that the name does not
    // count towards the two characters.
    type(form, text, u"名前があっても"_s);
    QCOMPARE(form->sendButton()->isEnabled(), enabled);
}

// Status 0 means that no reply is scripted and the fake service answers in its own way. In
// "problem" a remaining "%1" stands for the host, filled in by the test once the port is known.
void MorvikFeedbackFormTest::sendOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("problem"); // empty: accepted
    QTest::newRow("accepted") << 0 << QByteArray() << QString();
    // The service's own sentence takes the place of the retry sentence, and its tags have to come
    // through as plain characters.
    QTest::newRow("500 with the service's words, markup and all")
        << 500 << R"({"error":"<b>混み合っています</b>。あとで送ってください"})"_ba
        << u"<b>混み合っています</b>。あとで送ってください"_s;
    // A body without a readable error falls back to the retry sentence with the status. The
    // two-argument arg() replaces both places in one pass, so the "%1" it inserts is not replaced
    // again.
    QTest::newRow("500 not JSON") << 500 << "<html><body>Internal Server Error</body></html>"_ba
                                  << formRetryFailed.arg(u"%1"_s, u"500"_s);
    // A well-formed id does not make a 201 a success: the message reports it as a failure with
    // HTTP 201.
    QTest::newRow("201 with an id") << 201 << R"({"id":"fb-9"})"_ba << formRetryFailed.arg(u"%1"_s, u"201"_s);
    // Here the status is fine but the id is a number instead of a string, so the answer counts as
    // unreadable and the message names no status.
    QTest::newRow("200 with a numeric id") << 200 << R"({"id":9})"_ba << formRetryUnread;
}

void MorvikFeedbackFormTest::sendOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, problem);
    if (status != 0)
        w->service.script(u"/v1/feedback"_s, {.status = status, .body = body});
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    // Segment 1 is not the preselected one, so the later check for value 1 shows that the choice
    // was kept and not reset to 0.
    form->kindPicker()->segment(1)->click();
    type(form, u"  保存すると落ちます\n二行目  "_s, u" ペモ "_s);
    // Taken after typing and before the send, so a later difference comes from the page or the
    // message and not from the text.
    const int heightBefore = form->height();
    QVERIFY(sendAndWait(form));

    // What went: the kind, the text and the name trimmed at both ends.
    const QJsonObject post = lastPost();
    QCOMPARE(post.value("kind"_L1).toString(), u"不具合"_s);
    QCOMPARE(post.value("text"_L1).toString(), u"保存すると落ちます\n二行目"_s);
    QCOMPARE(post.value("name"_L1).toString(), u"ペモ"_s);

    if (problem.isEmpty()) {
        QTRY_VERIFY(form->donePage()->isVisible());
        QVERIFY(!form->editingPage()->isVisible());
        bool thanked = false;
        for (const WrapLabel* label : form->donePage()->findChildren<WrapLabel*>())
            thanked = thanked || label->text() == u"送りました"_s;
        QVERIFY(thanked);
        QCOMPARE(form->closeButton()->text(), u"閉じる"_s);
        QCOMPARE(form->nameField()->text(), QString());
        // The world starts with an empty sent list, so one entry means this send was recorded
        // exactly once.
        QCOMPARE(w->client().sent().size(), 1);
        // The window takes the thank-you page's size.
        QTRY_COMPARE(form->height(), form->sizeHint().height());
        QVERIFY(form->height() < heightBefore);
        return;
    }
    QVERIFY(form->editingPage()->isVisible());
    QVERIFY(form->problemLabel()->isVisible());
    const QString host = u"127.0.0.1:"_s + QString::number(w->service.port());
    QCOMPARE(form->problemLabel()->text(), problem.contains(u"%1"_s) ? problem.arg(host) : problem);
    // The spaces at both ends are still there: trimming applies to what is posted, not to what
    // stands in the fields.
    QCOMPARE(form->textEditor()->toPlainText(), u"  保存すると落ちます\n二行目  "_s);
    QCOMPARE(form->nameField()->text(), u" ペモ "_s);
    QCOMPARE(form->kindPicker()->value(), 1);
    QVERIFY(form->sendButton()->isEnabled());
    QCOMPARE(form->sendButton()->text(), u"送る"_s);
    QVERIFY(w->client().sent().isEmpty());
    // The window grows to hold the message.
    QTRY_VERIFY(form->height() > heightBefore);

    // The next send clears the message before it starts.
    w->service.script(u"/v1/feedback"_s, {.delay = 300ms});
    QTest::mouseClick(form->sendButton(), Qt::LeftButton);
    // Checked straight after the click, while the delayed reply is still out, so the message must
    // vanish at the start of the send and not with its result.
    QVERIFY(!form->problemLabel()->isVisible());
    QVERIFY(waitUntil([this] { return !w->client().form().sending(); }));
}

void MorvikFeedbackFormTest::closedPortAsksToCheckTheNetwork()
{
    // Listening on a port the system picks and closing it again yields a number that nothing
    // should be listening on, so the connection is refused at once instead of timing out.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    // The client already exists since init(), so this works only because the address is read from
    // the environment after the client was made.
    qputenv("MORVIK_FEEDBACK_URL", "http://127.0.0.1:" + QByteArray::number(port));
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"届かない"_s);
    QVERIFY(sendAndWait(form));
    QVERIFY2(form->problemLabel()->text().startsWith(offlineStart), qPrintable(form->problemLabel()->text()));
    QVERIFY(form->problemLabel()->isVisible());
    QCOMPARE(form->textEditor()->toPlainText(), u"届かない"_s);
}

void MorvikFeedbackFormTest::sendingShowsAndBlocks()
{
    // The delay holds the reply back long enough to look at the button and press it again during
    // the send.
    w->service.script(u"/v1/feedback"_s, {.delay = 400ms});
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"ゆっくり"_s);
    QTest::mouseClick(form->sendButton(), Qt::LeftButton);
    // No event loop runs between the click and this line, so the label and the disabled state have
    // to change within the click itself.
    QCOMPARE(form->sendButton()->text(), u"送っています…"_s);
    QVERIFY(!form->sendButton()->isEnabled());
    // A second press does nothing while the first is under way.
    QTest::mouseClick(form->sendButton(), Qt::LeftButton);
    QVERIFY(waitUntil([this] { return !w->client().form().sending(); }));
    QCOMPARE(w->service.requests(u"/v1/feedback"_s, "POST").size(), 1);
    QVERIFY(form->donePage()->isVisible());
}

void MorvikFeedbackFormTest::returnInTheNameFieldSends()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"エンターで"_s);
    form->nameField()->setFocus();
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    // The request is recorded before its answer has reached the form, so the thank-you page needs
    // a wait of its own.
    QVERIFY(waitUntil([this] { return w->service.requests(u"/v1/feedback"_s, "POST").size() == 1; }));
    QVERIFY(waitUntil([form] { return form->donePage()->isVisible(); }));
    // Return on the thank-you page closes the window.
    QTest::keyClick(form, Qt::Key_Return);
    QTRY_VERIFY(!form->isVisible());
    // Return on this page does what "閉じる" does: the form is emptied as well as hidden.
    QCOMPARE(form->textEditor()->toPlainText(), QString());
}

void MorvikFeedbackFormTest::cancelKeepsWhatWasTyped()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    form->kindPicker()->segment(2)->click();
    type(form, u"書きかけ"_s, u"ペモ"_s);
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    // Called without a path, requests() covers more than the feedback POSTs: cancelling may not
    // contact the service in any way.
    QCOMPARE(w->service.requests().size(), 0);

    // The same pointer shows that the window was hidden and not deleted, which is how the typed
    // text and the kind survive.
    QCOMPARE(openForm(), form);
    QCOMPARE(form->textEditor()->toPlainText(), u"書きかけ"_s);
    QCOMPARE(form->nameField()->text(), u"ペモ"_s);
    QCOMPARE(form->kindPicker()->value(), 2);
}

void MorvikFeedbackFormTest::escapeIsTheCancelAction()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"書きかけ"_s, u"ペモ"_s);
    // Escape in the text being typed: "やめる".
    form->textEditor()->setFocus();
    // The key goes to the editor, not to the window, so the test fails if the editor keeps Escape
    // to itself. The name field gets the same check below.
    QTest::keyClick(form->textEditor(), Qt::Key_Escape);
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(w->service.requests().size(), 0);
    QCOMPARE(openForm(), form);
    QCOMPARE(form->textEditor()->toPlainText(), u"書きかけ"_s);
    QCOMPARE(form->nameField()->text(), u"ペモ"_s);
    form->nameField()->setFocus();
    QTest::keyClick(form->nameField(), Qt::Key_Escape);
    QTRY_VERIFY(!form->isVisible());

    // The list window closes on Escape too.
    w->client().showList();
    QWidget* list = windows->list().window();
    QVERIFY(list && QTest::qWaitForWindowExposed(list));
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
}

void MorvikFeedbackFormTest::sendLandsWhileTheWindowIsClosed()
{
    w->service.script(u"/v1/feedback"_s, {.delay = 300ms});
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"閉じても届く"_s);
    QTest::mouseClick(form->sendButton(), Qt::LeftButton);
    // Closes the window before the 300 ms reply can arrive. The send belongs to the client's form
    // state, so it runs on, and the reopened window shows its result.
    form->window()->close();
    QVERIFY(waitUntil([this] { return !w->client().form().sending(); }));
    QCOMPARE(openForm(), form);
    QVERIFY(form->donePage()->isVisible());
}

void MorvikFeedbackFormTest::anotherKeepsTheKind()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    form->kindPicker()->segment(1)->click();
    type(form, u"一つ目"_s);
    QVERIFY(sendAndWait(form));
    QVERIFY(form->donePage()->isVisible());
    QCOMPARE(form->anotherButton()->text(), u"もう1つ送る"_s);
    QTest::mouseClick(form->anotherButton(), Qt::LeftButton);
    QVERIFY(form->isVisible());
    QVERIFY(form->editingPage()->isVisible());
    QCOMPARE(form->textEditor()->toPlainText(), QString());
    // Text and thank-you page are reset but the kind stays at 1. With the text empty, the send
    // button is disabled again.
    QCOMPARE(form->kindPicker()->value(), 1);
    QVERIFY(!form->sendButton()->isEnabled());
}

void MorvikFeedbackFormTest::closeEmptiesAndHides()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"閉じる前"_s);
    QVERIFY(sendAndWait(form));
    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QCOMPARE(openForm(), form);
    // After "閉じる" the next opening begins with an empty editing page, unlike after the list
    // button, where the thank-you page stays.
    QVERIFY(form->editingPage()->isVisible());
    QCOMPARE(form->textEditor()->toPlainText(), QString());
}

void MorvikFeedbackFormTest::showListOpensTheListWindow()
{
    MorvikFeedbackForm* form = openForm();
    QVERIFY(form);
    type(form, u"一覧で見る"_s);
    // The item sent here gives the list something to ask about; with an empty list no status
    // request would go out.
    QVERIFY(sendAndWait(form));
    QCOMPARE(form->showListButton()->text(), u"送った要望を見る"_s);
    QTest::mouseClick(form->showListButton(), Qt::LeftButton);
    QVERIFY(!form->isVisible());
    QWidget* list = windows->list().window();
    QVERIFY(qobject_cast<MorvikFeedbackList*>(list));
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QCOMPARE(list->windowTitle(), u"送った要望"_s);
    // Fresh statuses are asked for on the way.
    QVERIFY(waitUntil([this] { return w->service.requests(u"/v1/feedback/status"_s, "GET").size() == 1; }));
    // Reopened later, the form still thanks.
    QCOMPARE(openForm(), form);
    QVERIFY(form->donePage()->isVisible());
}

TESSALY_TEST_MAIN(MorvikFeedbackFormTest)
#include "MorvikFeedbackFormTest.moc"
