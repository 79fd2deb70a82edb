// What the app writes into an event from the detail panel's meeting block
// (a Zoom meeting added, re-issued, an own URL put in its place), as the
// user meets it in the panel against the fake Google and the fake Zoom: the
// fields show what was written, the next edit of the notes goes on from
// there, and the notes and the invitation name one meeting.

#include "fakes/FakeZoom.h"
#include "github/GitHubModel.h"
#include "meetings/ZoomModel.h"
#include "meetings/views/InviteMessageBox.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/MeetingSection.h"
#include "panels/RightPanel.h"
#include "panels/TitleField.h"
#include "platform/Pasteboard.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

const QString meetingTitle = u"定例"_s;
const QString ownURL = u"https://meet.example.com/xyz"_s;

// An event in the primary calendar with notes of the user's own; the fake
// Zoom signed in; the right panel with the detail panel, in an active window.
struct MeetingPanelWorld {
    ModelTestBed bed;
    FakeZoom zoomServer;
    CalendarModel* model = nullptr;
    std::unique_ptr<ZoomModel> zoom;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<RightPanel> right;
    DetailPanel* panel = nullptr;

    MeetingPanelWorld()
    {
        addEvent(bed, ModelTestBed::Primary, meetingTitle, at(wednesday, 10), at(wednesday, 11),
                 {{u"description"_s, u"議題：予算"_s}});
        QVERIFY(zoomServer.listen());
        zoomServer.exportEnvironment();
        QJsonObject info = AppInfo::all();
        info.insert(u"TessalyZoomClientID"_s, zoomServer.oauth().clientID());
        AppInfo::setForTesting(info);
        Keychain::write(u"zoom-refresh-token"_s, zoomServer.oauth().issueRefreshToken());
        model = &bed.makeModel();
        zoom = std::make_unique<ZoomModel>(bed.clock, 0);
        model->setZoom(zoom.get());
        github = std::make_unique<GitHubModel>(bed.clock);
        right = std::make_unique<RightPanel>(*model, *github);
        panel = new DetailPanel(*model, *github);
        right->setDetailPanel(panel);
        right->resize(RightPanel::panelWidth, 900);
        right->show();
        right->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(right.get()));
        model->setSelected(Selected(event()));
    }
    ~MeetingPanelWorld()
    {
        right.reset();
        github.reset();
    }

    CalendarEvent event() const { return shown(*model, meetingTitle); }
    QJsonObject atGoogle() { return stored(bed, event()); }
    EventDetail* detail() const { return panel->eventDetail(); }
    MeetingSection* meeting() const { return detail()->meetingSection(); }
    QPlainTextEdit* notes() const { return detail()->notesField(); }

    // Waits until `count` PATCHes of the event went out and what follows
    // them (the reload, the selection) is over.
    void waitForPatches(qsizetype count)
    {
        QVERIFY(waitUntil([&] { return patches(bed, event()).size() >= count; }));
        QVERIFY(waitUntil([&] { return !meeting()->busy(); }));
        bed.settle();
        QCOMPARE(patches(bed, event()).size(), count);
    }

    // "Zoom を足す", clicked.
    void addZoom()
    {
        const qsizetype before = patches(bed, event()).size();
        QPushButton* add = meeting()->addZoomButton();
        QVERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        waitForPatches(before + 1);
        QVERIFY(!meeting()->failure());
    }

    // An entry of the "⋯" menu, picked with the keys from the open menu.
    void pick(const QString& entry)
    {
        QToolButton* button = meeting()->menuButton();
        QVERIFY(button->isVisible());
        bool picked = false;
        QTimer::singleShot(0, [&] {
            QMenu* menu = meeting()->menu();
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            for (QAction* action : menu->actions()) {
                if (!action->isVisible() || action->isSeparator())
                    continue;
                QTest::keyClick(menu, Qt::Key_Down);
                if (action->text() == entry) {
                    QTest::keyClick(menu, Qt::Key_Return);
                    picked = true;
                    return;
                }
            }
            menu->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(picked);
    }

    // "別の URL を入れる…" from the menu, the URL typed, Return.
    void replaceWithOwnURL(const QString& url)
    {
        const qsizetype before = patches(bed, event()).size();
        pick(u"別の URL を入れる…"_s);
        QLineEdit* field = meeting()->urlField();
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, url);
        QTest::keyClick(field, Qt::Key_Return);
        waitForPatches(before + 1);
        QVERIFY(!meeting()->failure());
    }

    // "Zoom の URL を再発行する" from the menu.
    void reissue()
    {
        const qsizetype before = patches(bed, event()).size();
        pick(u"Zoom の URL を再発行する"_s);
        waitForPatches(before + 1);
        QVERIFY(!meeting()->failure());
    }

    // A click at the end of the notes, text typed, and a click into the
    // title: the notes are left and go out.
    void appendToNotes(const QString& text)
    {
        const qsizetype before = patches(bed, event()).size();
        QPlainTextEdit* field = notes();
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::mouseClick(detail()->titleField(), Qt::LeftButton);
        QVERIFY(!field->hasFocus());
        waitForPatches(before + 1);
    }
};

using MeetingStep = std::function<void(MeetingPanelWorld&)>;

// The lines of a meeting text as the app writes it (without a passcode line
// when the meeting has none).
QString textOf(const FakeZoom::Meeting& made)
{
    QString text = u"Zoom ミーティングに参加\n"_s + made.joinUrl + u"\nミーティング ID："_s
        + ZoomMeeting::spaced(made.id);
    if (!made.password.isEmpty())
        text += u"\nパスコード："_s + made.password;
    return text;
}

} // namespace

Q_DECLARE_METATYPE(MeetingStep)

class MeetingWritesPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere_data();
    void notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere();
    void reloadRefreshesAFocusedUntouchedField();
    void ownURLThenAMeetingNamesOneMeeting();
    void pastedURLWithASpaceBeforeIt();
};

void MeetingWritesPanelTest::notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere_data()
{
    QTest::addColumn<MeetingStep>("step");
    // "{2}": the text of the meeting the step made, "{url2}" its join URL.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("notes");

    QTest::newRow("own URL") << MeetingStep([](MeetingPanelWorld& w) { w.replaceWithOwnURL(ownURL); }) << ownURL
                             << u"議題：予算\n\n"_s + ownURL;
    QTest::newRow("re-issued") << MeetingStep([](MeetingPanelWorld& w) { w.reissue(); }) << u"{url2}"_s
                               << u"議題：予算\n\n{2}"_s;
    // A Zoom room of the user's own put in, then a new meeting in its place:
    // each write is shown, whichever field had the focus meanwhile.
    const QString ownZoom = u"https://us05web.zoom.us/j/1234567890"_s;
    QTest::newRow("own Zoom URL, then re-issued") << MeetingStep([ownZoom](MeetingPanelWorld& w) {
        w.replaceWithOwnURL(ownZoom);
        w.reissue();
    }) << u"{url2}"_s << u"議題：予算\n\n{url2}"_s;
}

void MeetingWritesPanelTest::notesShowWhatWasWrittenAndTheNextEditGoesOnFromThere()
{
    QFETCH(MeetingStep, step);
    QFETCH(QString, location);
    QFETCH(QString, notes);

    MeetingPanelWorld w;
    w.addZoom();
    const FakeZoom::Meeting first = w.zoomServer.meetings().value(0);
    QCOMPARE(w.notes()->toPlainText(), u"議題：予算\n\n"_s + textOf(first));

    step(w);
    // The meeting the step made, if any.
    const auto expand = [&](QString text) {
        if (w.zoomServer.meetings().size() < 2)
            return text;
        const FakeZoom::Meeting second = w.zoomServer.meetings().at(1);
        return text.replace(u"{2}"_s, textOf(second)).replace(u"{url2}"_s, second.joinUrl);
    };
    const QString written = expand(notes);
    const QString place = expand(location);
    // The panel shows what was written.
    QCOMPARE(w.notes()->toPlainText(), w.atGoogle().value(u"description"_s).toString());
    QCOMPARE(w.detail()->locationField()->text(), w.atGoogle().value(u"location"_s).toString());
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), place);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), written);

    // The user's next edit of the notes goes on from there.
    w.appendToNotes(u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), written + u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), place);
    QCOMPARE(w.notes()->toPlainText(), written + u" memo"_s);
}

void MeetingWritesPanelTest::reloadRefreshesAFocusedUntouchedField()
{
    MeetingPanelWorld w;
    QPlainTextEdit* notes = w.notes();
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(notes->hasFocus());
    // Changed on another device, then the refresh button.
    QVERIFY(w.bed.google.calendar().changeEvent(ModelTestBed::Primary, w.event().googleEventID(),
                                                {{u"description"_s, u"議題：予算と日程"_s}}));
    w.bed.reload(true, true);
    QCOMPARE(notes->toPlainText(), u"議題：予算と日程"_s);
    QVERIFY(notes->hasFocus());

    w.appendToNotes(u" memo"_s);
    QCOMPARE(w.atGoogle().value(u"description"_s).toString(), u"議題：予算と日程 memo"_s);
}

void MeetingWritesPanelTest::ownURLThenAMeetingNamesOneMeeting()
{
    MeetingPanelWorld w;
    w.addZoom();
    w.replaceWithOwnURL(ownURL);
    w.addZoom();
    QCOMPARE(w.zoomServer.meetings().size(), 2);
    const FakeZoom::Meeting second = w.zoomServer.meetings().value(1);

    InviteMessageBox* invite = w.meeting()->inviteBox();
    QVERIFY(invite->isVisible());
    const QString text = invite->text();
    QVERIFY2(text.contains(u"参加URL："_s + second.joinUrl + u"\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"ミーティングID："_s + ZoomMeeting::spaced(second.id) + u"\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"パスコード："_s + second.password + u"\n"_s), qPrintable(text));

    // The notes: the user's own line, the own URL put in, the new meeting.
    const QString notes = w.atGoogle().value(u"description"_s).toString();
    QCOMPARE(notes, u"議題：予算\n\n"_s + ownURL + u"\n\n"_s + textOf(second));
    QCOMPARE(w.notes()->toPlainText(), notes);
}

void MeetingWritesPanelTest::pastedURLWithASpaceBeforeIt()
{
    MeetingPanelWorld w;
    QTest::mouseClick(w.meeting()->otherURLButton(), Qt::LeftButton);
    QLineEdit* field = w.meeting()->urlField();
    QVERIFY(field->hasFocus());
    Pasteboard::setText(u" "_s + ownURL + u" "_s);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), u" "_s + ownURL + u" "_s);

    QPushButton* accept = w.meeting()->acceptButton();
    QVERIFY(accept->isEnabled());
    QTest::mouseClick(accept, Qt::LeftButton);
    w.waitForPatches(1);
    QCOMPARE(patches(w.bed, w.event()).first(), (QJsonObject{{u"location"_s, ownURL}}));
    QCOMPARE(w.atGoogle().value(u"location"_s).toString(), ownURL);
    QCOMPARE(w.detail()->locationField()->text(), ownURL);
}

TESSALY_TEST_MAIN(MeetingWritesPanelTest)
#include "MeetingWritesPanelTest.moc"
