/*
 * Checks that the deadlines section shows the parts that fit the GitHub model's phase: a note when
 * nothing is configured, a connect button when signed out, the code panel while waiting, and the
 * list with its add button when ready. Each test takes a model from the harness, brings it to a
 * phase and builds a section on it; an accessor that returns null means that part isn't shown. The
 * section is declared after its model, so it is destroyed before the model it refers to.
 */
#include "github/GitHubModelHarness.h"
#include "design/OrbanaAppearance.h"
#include "design/SectionLabel.h"
#include "github_ui/DeadlinesSection.h"
#include "github_ui/WaitingForCode.h"
#include "issues/views/DuesList.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

class DeadlinesSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void init() { QVERIFY(h.start()); }
    void cleanup() { h.stop(); }

    void notConfigured();
    void signedOutInvitesToConnect();
    void waitingShowsTheCodePanel();
    void readyShowsTheListAndTheAddButton();
    void followsThePhase();

private:
    GitHubModelHarness h;
};

void DeadlinesSectionTest::notConfigured()
{
    // Has to come before h.model(), so that the new model finds no configuration and starts as
    // NotConfigured.
    AppInfo::setForTesting({});
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::NotConfigured);
    DeadlinesSection section(*m, std::nullopt, {}, *h.clock);
    QCOMPARE(section.heading()->text(), u"締め切り"_s);
    QCOMPARE(section.noteText(), u"GitHub の設定がまだです（docs/github-setup.md）"_s);
    QVERIFY(!section.addDueButton());
    QVERIFY(!section.connectButton());
    QVERIFY(!section.duesList());
    QVERIFY(!section.waitingForCode());
}

void DeadlinesSectionTest::signedOutInvitesToConnect()
{
    // Slows the fake's answers so that the phase is still WaitingForCode when it is checked right
    // after the click.
    h.fake->delayMs = 400;
    auto m = h.model();
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    DeadlinesSection section(*m, std::nullopt, {}, *h.clock);
    section.show();
    QCOMPARE(section.noteText(), u"GitHub につなぐと、期日を付けたイシューとマイルストーンがここに出ます。"_s);
    QVERIFY(!section.addDueButton());
    QVERIFY(section.connectButton());
    QCOMPARE(section.connectButton()->text(), u"GitHub に接続"_s);
    section.connectButton()->click();
    QCOMPARE(m->phase(), GitHubModel::Phase::WaitingForCode);
    // No events are processed between the click and this check, so the section must have changed
    // its parts within the click itself.
    QVERIFY(section.waitingForCode());
    QVERIFY(!section.connectButton());
    m->cancelConnect();
}

void DeadlinesSectionTest::waitingShowsTheCodePanel()
{
    h.fake->delayMs = 400;
    auto m = h.model();
    // Here the phase is reached before the section exists, so the constructor has to show the
    // panel; in the test above the section changes over while it is open.
    m->connect();
    DeadlinesSection section(*m, std::nullopt, {}, *h.clock);
    section.show();
    QVERIFY(section.waitingForCode());
    QVERIFY(!section.addDueButton());
    // Without a code yet only the spinner row; the buttons come with the code.
    QVERIFY(section.waitingForCode()->waitingRow());
    QVERIFY(!section.waitingForCode()->openButton());
    QVERIFY(waitUntil([&] { return m->deviceCode().has_value(); }));
    h.fake->delayMs = 0;
    // The panel is asked for again rather than kept in a pointer, so the check holds whether it
    // was updated or rebuilt when the code came.
    QVERIFY(section.waitingForCode()->openButton());
    QCOMPARE(section.waitingForCode()->codeLabel()->text(), h.fake->userCode);
    m->cancelConnect();
}

void DeadlinesSectionTest::readyShowsTheListAndTheAddButton()
{
    h.fake->addRepo(u"acme/widgets"_s);
    // The due date is carried in an HTML comment. Without it the issue would be undated and the
    // list would have no chip.
    h.fake->addIssue(u"acme/widgets"_s, u"明日まで"_s, u"<!-- tessaly-due: 2026-12-10 -->"_s);
    auto m = h.syncedModel();
    QCOMPARE(m->phase(), GitHubModel::Phase::Ready);
    QList<QString> picked;
    const QString id = m->issues().first().id;
    DeadlinesSection section(*m, id, [&](const Deadline& d) { picked << d.id(); }, *h.clock);
    section.resize(320, 400);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));

    QVERIFY(section.duesList());
    QVERIFY(!section.duesList()->compact());
    QCOMPARE(section.duesList()->selectedID(), std::optional<QString>(id));
    QCOMPARE(section.duesList()->chips().size(), 1);
    QVERIFY(section.duesList()->chips().first()->isSelected());
    // The chip is already the selected one, and a click must still report it to the callback.
    QTest::mouseClick(section.duesList()->chips().first(), Qt::LeftButton);
    QTRY_COMPARE(picked, QList<QString>{id});

    QVERIFY(section.addDueButton());
    QCOMPARE(section.addDueButton()->text(), u"期日を付ける"_s);
    QVERIFY(!m->editing());
    section.addDueButton()->click();
    QVERIFY(m->editing());
    QVERIFY(!m->editing()->issue);
    QVERIFY(!m->editing()->day);
    // Each press of the button starts a new edit with its own id, even though both are equally
    // blank, with no issue and no day.
    const QUuid first = m->editing()->id;
    m->setEditing(std::nullopt);
    section.addDueButton()->click();
    QVERIFY(m->editing()->id != first);

    section.setSelectedID(std::nullopt);
    QVERIFY(!section.duesList()->chips().first()->isSelected());
}

void DeadlinesSectionTest::followsThePhase()
{
    auto m = h.syncedModel();
    DeadlinesSection section(*m, std::nullopt, {}, *h.clock);
    QVERIFY(section.duesList());
    // The section is already open, so the checks below show that it drops the list and brings back
    // the connect button during disconnect().
    m->disconnect();
    QCOMPARE(m->phase(), GitHubModel::Phase::SignedOut);
    QVERIFY(!section.duesList());
    QVERIFY(!section.addDueButton());
    QVERIFY(section.connectButton());
}

TESSALY_TEST_MAIN(DeadlinesSectionTest)
#include "DeadlinesSectionTest.moc"
