/*
 * Checks how the timing log is switched on, formats a line, creates its file and appends to it,
 * and puts off its render lines. The set-up sets the environment variable and lets the
 * application's configuration give the log its folder, so it has to run before the slots that
 * touch the file. Those slots share one file in the test home and remove it first, so each starts
 * from a missing log.
 */
#include "app/TessalyApp.h"
#include "core/Perf.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class PerfTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Present with an empty value still switches the log on.
        qputenv("TESSALY_PERF", "");
        QVERIFY(Perf::enabled());
        QVERIFY(!Perf::bench());
        // The application hands the log its folder as it starts.
        TessalyApp::configure(*qApp);
    }

    void lineFormat_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounds down") << 12.345 << u"12.3"_s;
        QTest::newRow("rounds up") << 0.06 << u"0.1"_s;
        QTest::newRow("whole") << 250.0 << u"250.0"_s;
    }

    void lineFormat()
    {
        QFETCH(double, ms);
        QFETCH(QString, text);
        QCOMPARE(Perf::line(u"2026-12-09T08:37:57Z"_s, u"google.calendarList"_s, ms),
                 u"2026-12-09T08:37:57Z\tgoogle.calendarList\t"_s + text + u"\n"_s);
    }

    void firstLineCreatesThenAppends()
    {
        QFile::remove(Perf::path());
        QCOMPARE(Perf::path(), qEnvironmentVariable("XDG_DATA_HOME") + u"/Tessaly/perf.log"_s);
        Perf::log(u"one"_s, Perf::now());
        // The mark lies half a second in the past, so the span comes out at 500 ms or more without
        // a sleep; marks are in seconds, the logged number in milliseconds.
        Perf::log(u"two words(3 events)"_s, Perf::now() - 0.5);
        QFile file(Perf::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // Two lines that both end in a line break split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.last(), QString());
        static const QRegularExpression shape(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\t[^\\t]+\\t\\d+\\.\\d$"_s);
        QVERIFY2(shape.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY(lines[1].contains(u"\ttwo words(3 events)\t"_s));
        const double ms = lines[1].section(u'\t', 2).toDouble();
        QVERIFY(ms >= 500.0 && ms < 5000.0);
    }

    void renderLogWaitsForTheEventLoop()
    {
        QFile::remove(Perf::path());
        Perf::logRender(u"render.week(3 events)"_s, Perf::now());
        // Looked at before control returns to the event loop; QTRY_VERIFY then runs the loop until
        // the line is written.
        QVERIFY(!QFile::exists(Perf::path()));
        QTRY_VERIFY(QFile::exists(Perf::path()));
    }
};

TESSALY_TEST_MAIN(PerfTest)
#include "PerfTest.moc"
