// The timing lines of week loads and the week-stepping benchmark, with
// TESSALY_PERF and TESSALY_BENCH switched on for this whole process.

#include "model/ModelTestBed.h"
#include "core/Perf.h"
#include "platform/AppPaths.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

using Phase = CalendarModel::Phase;

namespace {

// The labels of the log's lines, in order; every line must have the shape
// "time<TAB>label<TAB>milliseconds".
QStringList labels()
{
    // A log that is not there yet gives an empty list, like an empty one, so the tests can poll
    // this before the first line is written.
    QFile file(Perf::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression shape(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\t([^\\t]+)\\t\\d+\\.\\d$"_s);
    QStringList out;
    // Skipping empty parts drops the piece after the last line break. A line of the wrong shape
    // stays in the list with a prefix, so it fails the comparison and shows up in its message.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const auto match = shape.match(line);
        out.append(match.hasMatch() ? match.captured(1) : u"malformed: "_s + line);
    }
    return out;
}

} // namespace

class TimingLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void weekLoadWritesItsLines();
    void hiddenCalendarsCountZero();
    void benchmarkStepsSixWeeksAndBack();
    void benchmarkNeedsTheReadyPhase_data();
    void benchmarkNeedsTheReadyPhase();
    void logFileIsPrivate();
    void logFileThatIsALinkIsNotWritten();
};

void TimingLogTest::initTestCase()
{
    qputenv("TESSALY_PERF", "1");
    // The variable only has to be present; an empty value switches the benchmark on.
    qputenv("TESSALY_BENCH", "");
    QVERIFY(Perf::enabled());
    QVERIFY(Perf::bench());
    // The application is not configured in this test, so the log gets its folder here.
    Perf::setFolder(&AppPaths::supportFolder);
}

void TimingLogTest::init()
{
    // The slots count lines from zero, and the file outlives a single slot.
    QFile::remove(Perf::path());
}

// The calendar list, the week as a whole and its rendering give one line each, in that order. The
// count in the second is that of the calendars asked, in the third that of the events shown.
void TimingLogTest::weekLoadWritesItsLines()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Primary, u"朝会"_s, at(QDate(2026, 12, 9), 10), at(QDate(2026, 12, 9), 11));
    bed.addTimed(ModelTestBed::Team, u"定例"_s, at(QDate(2026, 12, 10), 10), at(QDate(2026, 12, 10), 11));
    bed.makeModel();
    // The model being ready is not enough to read the log: the render line is written only from
    // the event loop.
    QVERIFY(test::waitUntil([] { return labels().size() >= 3; }));
    QCOMPARE(labels(), (QStringList{u"google.calendarList"_s, u"google.week total(2 calendars, parallel)"_s,
                                    u"render.week(2 events)"_s}));

    // A week from the cache writes nothing.
    bed.model->move(1);
    bed.settle();
    // The first load also fetched the neighbouring weeks, which is why this step finds its week in
    // the cache. The count shows that those loads ahead wrote no lines either.
    QCOMPARE(labels().size(), 3);
}

void TimingLogTest::hiddenCalendarsCountZero()
{
    ModelTestBed bed;
    // Stored before the model is made, so its first load already finds both calendars hidden.
    UserDefaults::standard().setValue(QString::fromLatin1(CalendarModel::VisibilityKey),
                                      QJsonObject{{ModelTestBed::Primary, false}, {ModelTestBed::Team, false}});
    bed.makeModel();
    QVERIFY(test::waitUntil([] { return labels().size() >= 3; }));
    // The first line is left out of the comparison. The other two are written even though no
    // calendar was asked.
    QCOMPARE(labels().mid(1), (QStringList{u"google.week total(0 calendars, parallel)"_s, u"render.week(0 events)"_s}));
    QVERIFY(bed.eventRequests().isEmpty());
}

void TimingLogTest::benchmarkStepsSixWeeksAndBack()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    const QDateTime start = model.anchor();
    // Drops the lines of the first load; the spy below is likewise set up only after it, so it
    // counts the benchmark's steps alone.
    QFile::remove(Perf::path());
    QSignalSpy anchor(&model, &CalendarModel::anchorChanged);

    // Six seconds before the first step, a second and a half after each.
    bed.clock.advance(std::chrono::milliseconds(5900));
    // The start is tested from both sides: nothing at 5.9 seconds, the first step at 6.
    QCOMPARE(anchor.count(), 0);
    bed.clock.advance(std::chrono::milliseconds(100));
    bed.settle();
    QCOMPARE(anchor.count(), 1);
    QCOMPARE(model.anchor(), start.addDays(7));
    // Five more steps make six. The advance after the loop brings the closing line instead of a
    // seventh step. Settling each time lets a step's load end before the next one is due.
    for (int i = 0; i < 5; ++i) {
        bed.clock.advance(std::chrono::milliseconds(1500));
        bed.settle();
    }
    bed.clock.advance(std::chrono::milliseconds(1500));
    QVERIFY(test::waitUntil([] { return labels().contains(u"bench.done"_s); }));
    QCOMPARE(anchor.count(), 6);
    // Three weeks forward and three back, so the anchor ends where it began.
    QCOMPARE(model.anchor(), start);
    const QString up = u"bench.step(+1 week)"_s;
    const QString down = u"bench.step(-1 week)"_s;
    // The steps' own loads may write lines in between; only the benchmark's are compared.
    QStringList steps = labels().filter(u"bench."_s);
    QCOMPARE(steps, (QStringList{up, up, up, down, down, down, u"bench.done"_s}));

    // It runs once.
    bed.clock.advance(std::chrono::seconds(30));
    // Thirty seconds would hold twenty more steps at a second and a half each.
    bed.settle();
    QCOMPARE(anchor.count(), 6);
}

void TimingLogTest::benchmarkNeedsTheReadyPhase_data()
{
    QTest::addColumn<ModelTestBed::Start>("start");
    QTest::newRow("signed out") << ModelTestBed::Start::SignedOut;
    QTest::newRow("not configured") << ModelTestBed::Start::NotConfigured;
}

void TimingLogTest::benchmarkNeedsTheReadyPhase()
{
    QFETCH(ModelTestBed::Start, start);
    ModelTestBed bed(start);
    CalendarModel& model = bed.makeModel();
    QSignalSpy anchor(&model, &CalendarModel::anchorChanged);
    // A run takes 15 seconds from start to closing line, 6 before the first step and six times 1.5
    // after it, so 20 would show one.
    bed.clock.advance(std::chrono::seconds(20));
    bed.settle();
    QCOMPARE(anchor.count(), 0);
    QVERIFY(labels().isEmpty());
}

void TimingLogTest::logFileIsPrivate()
{
    Perf::log(u"one"_s, Perf::now());
    Perf::log(u"two"_s, Perf::now());
    QCOMPARE(labels(), (QStringList{u"one"_s, u"two"_s}));
    // Qt on Unix also reports the rights of the current user, which repeat the owner's here. With
    // those masked out, any right of the group or of others makes the comparison fail.
    QCOMPARE(QFileInfo(Perf::path()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A log left readable by an earlier version becomes private too.
    QVERIFY(QFile::setPermissions(Perf::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Perf::log(u"three"_s, Perf::now());
    // The file was narrowed in place: the two earlier lines are still there.
    QCOMPARE(labels().size(), 3);
    QCOMPARE(QFileInfo(Perf::path()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TimingLogTest::logFileThatIsALinkIsNotWritten()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"notes.txt"_s);
    {
        // The inner block closes the file, so its content is on disk before the log is written
        // through the link's name.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine\n");
    }
    // init() has removed the log, so its name is free for the link.
    QVERIFY(QFile::link(target, Perf::path()));
    Perf::log(u"one"_s, Perf::now());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "mine\n"_ba);
    // Removes the link, not its target, so that the log's name is free again.
    QFile::remove(Perf::path());
}

TESSALY_TEST_MAIN(TimingLogTest)
#include "TimingLogTest.moc"
