#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SectionLabel.h"
#include "model/ModelTestBed.h"
#include "panels/CalendarToggleRow.h"
#include "panels/MiniMonth.h"
#include "panels/Sidebar.h"
#include "support/Pixels.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;


namespace {

CalendarInfo sidebarCalendar(const QString& id, std::optional<QString> summary = std::nullopt,
                      std::optional<QString> shownAs = std::nullopt, std::optional<QString> colour = std::nullopt)
{
    CalendarInfo c;
    c.id = id;
    c.summary = std::move(summary);
    c.summaryOverride = std::move(shownAs);
    c.backgroundColor = std::move(colour);
    return c;
}

QStringList names(const Sidebar& sidebar)
{
    QStringList out;
    for (const CalendarToggleRow* row : sidebar.rows())
        out.append(CalendarToggleRow::shownName(row->calendar()));
    return out;
}

CalendarToggleRow* rowOf(const Sidebar& sidebar, const QString& id)
{
    for (CalendarToggleRow* row : sidebar.rows()) {
        if (row->calendar().id == id)
            return row;
    }
    return nullptr;
}

const CalendarInfo& infoOf(const CalendarModel& model, const QString& id)
{
    for (const CalendarInfo& c : model.calendars()) {
        if (c.id == id)
            return c;
    }
    qFatal("no calendar %s", qPrintable(id));
}

void showAndWait(QWidget& w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        qWarning("sidebar not exposed");
}

} // namespace

class SidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }

    void shownName_data();
    void shownName();
    void squareColour_data();
    void squareColour();
    void rowLooksFollowVisibility();

    void rowsFollowTheCalendarList();
    void emptyListShowsTheMonthAndTheHeading();
    void clickingARowTogglesAndPersists();
    void aClickAsksTheModelAfresh();
    void jumpingByTheSmallMonthMovesTheWeek();
    void manyCalendarsScrollTheWholeColumn();
    void theWindowShowsThrough();
};

void SidebarTest::shownName_data()
{
    QTest::addColumn<std::optional<QString>>("summary");
    QTest::addColumn<std::optional<QString>>("shownAs");
    QTest::addColumn<QString>("name");

    QTest::newRow("override") << std::optional(u"family"_s) << std::optional(u"家族"_s) << u"家族"_s;
    QTest::newRow("summary") << std::optional(u"仕事"_s) << std::optional<QString>() << u"仕事"_s;
    QTest::newRow("neither: the id") << std::optional<QString>() << std::optional<QString>() << u"cal@example.com"_s;
    QTest::newRow("override without summary") << std::optional<QString>() << std::optional(u"私"_s) << u"私"_s;
}

void SidebarTest::shownName()
{
    QFETCH(std::optional<QString>, summary);
    QFETCH(std::optional<QString>, shownAs);
    QFETCH(QString, name);

    const CalendarInfo c = sidebarCalendar(u"cal@example.com"_s, summary, shownAs);
    QCOMPARE(CalendarToggleRow::shownName(c), name);
    QCOMPARE(CalendarToggleRow::helpText(c, true), name + u"を隠す"_s);
    QCOMPARE(CalendarToggleRow::helpText(c, false), name + u"を出す"_s);
}

void SidebarTest::squareColour_data()
{
    QTest::addColumn<std::optional<QString>>("hex");
    QTest::addColumn<QColor>("colour");

    const QColor accent = OrbanaToolsDesign::accent();
    QTest::newRow("six digits") << std::optional(u"#42d692"_s) << QColor(0x42, 0xd6, 0x92);
    QTest::newRow("no colour") << std::optional<QString>() << accent;
    QTest::newRow("empty") << std::optional(u""_s) << accent;
    QTest::newRow("three digits") << std::optional(u"#abc"_s) << accent;
    QTest::newRow("not hex") << std::optional(u"#12345g"_s) << accent;
    QTest::newRow("a name") << std::optional(u"red"_s) << accent;
}

void SidebarTest::squareColour()
{
    QFETCH(std::optional<QString>, hex);
    QFETCH(QColor, colour);

    const CalendarInfo c = sidebarCalendar(u"c"_s, u"名前"_s, std::nullopt, hex);
    QCOMPARE(CalendarToggleRow::colour(c).rgb(), colour.rgb());

    // Drawn: a shown row fills the square with it.
    CalendarToggleRow row(c, true, {});
    row.resize(248, row.sizeHint().height());
    const QImage image = renderOnBackground(row);
    const QRectF square = row.squareRect();
    QVERIFY(near(image.pixelColor(QPointF(square.left() + 3, square.top() + 3).toPoint()), colour));
}

void SidebarTest::rowLooksFollowVisibility()
{
    const QColor tint(0xfa, 0x57, 0x3c);
    const CalendarInfo c = sidebarCalendar(u"c"_s, u"家族"_s, std::nullopt, u"#fa573c"_s);
    CalendarToggleRow row(c, true, {});
    row.resize(248, row.sizeHint().height());
    QCOMPARE(row.sizeHint().height(), std::max(14, row.fontMetrics().height()) + 10);
    QCOMPARE(row.squareRect(), QRectF(14, (row.height() - 14) / 2.0, 14, 14));

    // Shown: filled square with a check mark in the window colour, primary name.
    QCOMPARE(row.toolTip(), u"家族を隠す"_s);
    QCOMPARE(row.nameColour(), QColor(32, 38, 33));
    QImage image = renderOnBackground(row);
    const QPoint centre = row.squareRect().center().toPoint();
    const QPoint inside = (row.squareRect().topLeft() + QPointF(3, 3)).toPoint();
    QVERIFY(near(image.pixelColor(inside), tint));
    bool check = false;
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy)
            check = check || near(image.pixelColor(centre + QPoint(dx, dy)), OrbanaToolsDesign::background(), 20);
    }
    QVERIFY(check);

    // Hidden: an outline around an empty square, muted name.
    row.present(c, false);
    QCOMPARE(row.toolTip(), u"家族を出す"_s);
    QCOMPARE(row.nameColour(), QColor(108, 115, 108));
    image = renderOnBackground(row);
    QVERIFY(near(image.pixelColor(inside), OrbanaToolsDesign::background()));
    QVERIFY(near(image.pixelColor(centre), OrbanaToolsDesign::background()));
    const QPoint edge(int(row.squareRect().left()), int(row.squareRect().center().y()));
    QVERIFY(near(image.pixelColor(edge), tint, 60));

    // A name that looks like markup stays text in the tooltip.
    row.present(sidebarCalendar(u"x"_s, u"<b>太字</b>"_s), true);
    QVERIFY(!row.toolTip().contains(u"<b>"_s));
    QVERIFY(row.toolTip().contains(u"&lt;b&gt;太字&lt;/b&gt;を隠す"_s));
}

void SidebarTest::rowsFollowTheCalendarList()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    QCOMPARE(sidebar.width(), 248);
    QCOMPARE(sidebar.heading()->text(), u"カレンダー"_s);
    // The model's order, neither sorted nor filtered.
    QCOMPARE(names(sidebar), (QStringList{u"自分"_s, u"チーム"_s, u"日本の祝日"_s}));
    QCOMPARE(rowOf(sidebar, ModelTestBed::Primary)->shown(), true);
    QCOMPARE(rowOf(sidebar, ModelTestBed::Team)->shown(), true);
    QCOMPARE(rowOf(sidebar, ModelTestBed::Holidays)->shown(), false);
    QCOMPARE(rowOf(sidebar, ModelTestBed::Holidays)->toolTip(), u"日本の祝日を出す"_s);

    // A refreshed list with another calendar and a new name builds the rows afresh.
    bed.google.calendar().addCalendar({{u"id"_s, u"a@example.com"_s}, {u"summary"_s, u"追加"_s}});
    bed.google.calendar().removeCalendar(ModelTestBed::Team);
    bed.reload(true, false);
    QCOMPARE(names(sidebar), (QStringList{u"自分"_s, u"日本の祝日"_s, u"追加"_s}));
    // The rows sit between the heading and the end of the column, in order.
    QWidget* column = sidebar.widget();
    for (CalendarToggleRow* row : sidebar.rows())
        QCOMPARE(row->parentWidget(), column);
    sidebar.resize(Sidebar::Width, 700);
    showAndWait(sidebar);
    QVERIFY(sidebar.heading()->geometry().bottom() < sidebar.rows().first()->y());
    QVERIFY(sidebar.miniMonth()->geometry().bottom() < sidebar.heading()->y());
    for (qsizetype i = 1; i < sidebar.rows().size(); ++i)
        QVERIFY(sidebar.rows()[i - 1]->geometry().bottom() < sidebar.rows()[i]->y());
    QCOMPARE(sidebar.rows().first()->width(), sidebar.viewport()->width());
}

void SidebarTest::emptyListShowsTheMonthAndTheHeading()
{
    ModelTestBed bed(ModelTestBed::Start::SignedOut);
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    QVERIFY(sidebar.rows().isEmpty());
    QVERIFY(sidebar.miniMonth()->isVisible());
    QVERIFY(sidebar.heading()->isVisible());
    QCOMPARE(sidebar.findChildren<CalendarToggleRow*>().size(), 0);
    // The small month works without a sign-in too.
    QCOMPARE(sidebar.miniMonth()->grid().monthStart, QDate(2026, 12, 1));
}

void SidebarTest::clickingARowTogglesAndPersists()
{
    ModelTestBed bed;
    bed.addTimed(ModelTestBed::Team, u"チーム会議"_s, at(wednesday, 13), at(wednesday, 14));
    CalendarModel& model = bed.makeModel();
    QVERIFY(ModelTestBed::titles(model.weekEvents()).contains(u"チーム会議"_s));
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);

    QTest::mouseClick(rowOf(sidebar, ModelTestBed::Team), Qt::LeftButton);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), false);
    CalendarToggleRow* row = rowOf(sidebar, ModelTestBed::Team);
    QCOMPARE(row->shown(), false);
    QCOMPARE(row->toolTip(), u"チームを出す"_s);
    bed.settle();
    QVERIFY(!ModelTestBed::titles(model.weekEvents()).contains(u"チーム会議"_s));

    // Stored under "calendarVisibility": a restarted model reads it back.
    UserDefaults::standard().reload();
    const auto stored = UserDefaults::standard().object(u"calendarVisibility"_s);
    QVERIFY(stored);
    QCOMPARE(stored->value(ModelTestBed::Team).toBool(true), false);
    {
        CalendarModel restarted(bed.clock);
        CalendarInfo team = infoOf(model, ModelTestBed::Team);
        QCOMPARE(restarted.isVisible(team), false);
    }

    // A click on a hidden calendar's row shows it; a second click hides it
    // again: back where it began.
    QTest::mouseClick(rowOf(sidebar, ModelTestBed::Holidays), Qt::LeftButton);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), true);
    QCOMPARE(rowOf(sidebar, ModelTestBed::Holidays)->toolTip(), u"日本の祝日を隠す"_s);
    QTest::mouseClick(rowOf(sidebar, ModelTestBed::Holidays), Qt::LeftButton);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Holidays)), false);

    QTest::mouseClick(rowOf(sidebar, ModelTestBed::Team), Qt::LeftButton);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), true);
    bed.settle();
    QVERIFY(ModelTestBed::titles(model.weekEvents()).contains(u"チーム会議"_s));
    // The same rows throughout: a change of visibility rebuilds nothing.
    QCOMPARE(rowOf(sidebar, ModelTestBed::Team), row);
}

void SidebarTest::aClickAsksTheModelAfresh()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    CalendarToggleRow* row = rowOf(sidebar, ModelTestBed::Team);
    QCOMPARE(row->shown(), true);

    // Hidden elsewhere without the sidebar hearing of it: the row still
    // shows the old state, and a click flips the current one.
    {
        const QSignalBlocker quiet(&model);
        model.setVisible(infoOf(model, ModelTestBed::Team), false);
    }
    QCOMPARE(row->shown(), true);
    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(model.isVisible(infoOf(model, ModelTestBed::Team)), true);
    QCOMPARE(row->shown(), true);
    bed.settle();
}

void SidebarTest::jumpingByTheSmallMonthMovesTheWeek()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    showAndWait(sidebar);
    MiniMonth* mini = sidebar.miniMonth();
    QCOMPARE(mini->width(), sidebar.viewport()->width());

    QTest::mouseClick(mini->nextButton(), Qt::LeftButton);
    const QDate day(2027, 1, 20);
    QTest::mouseClick(mini, Qt::LeftButton, Qt::NoModifier, mini->cellRect(day).center());
    QCOMPARE(model.anchor(), day.startOfDay());
    QCOMPARE(model.weekRange().start, QDate(2027, 1, 17).startOfDay());
    bed.settle();
    QVERIFY(!bed.eventRequests(QDate(2027, 1, 17).startOfDay()).isEmpty());

    // The toolbar's next week: the small month follows.
    mini->leaf(5);
    model.move(2);
    QCOMPARE(mini->grid().monthStart, QDate(2027, 2, 1));
    bed.settle();
}

void SidebarTest::manyCalendarsScrollTheWholeColumn()
{
    ModelTestBed bed;
    for (int i = 0; i < 30; ++i)
        bed.google.calendar().addCalendar({{u"id"_s, u"c%1@example.com"_s.arg(i)},
                                           {u"summary"_s, u"カレンダー %1"_s.arg(i)}});
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 500);
    showAndWait(sidebar);
    QCOMPARE(sidebar.rows().size(), 33);
    QCOMPARE(sidebar.width(), 248);
    QVERIFY(sidebar.verticalScrollBar()->maximum() > 0);
    // The small month and the heading scroll with the rows.
    QCOMPARE(sidebar.miniMonth()->parentWidget(), sidebar.widget());
    QCOMPARE(sidebar.heading()->parentWidget(), sidebar.widget());
    sidebar.verticalScrollBar()->setValue(sidebar.verticalScrollBar()->maximum());
    QVERIFY(sidebar.miniMonth()->mapTo(&sidebar, QPoint()).y() < 0);
    // The column ends 12 pixels below the last row.
    QCOMPARE(sidebar.widget()->height() - sidebar.rows().last()->geometry().bottom() - 1, 12);
    // Nothing scrolls sideways.
    QVERIFY(sidebar.widget()->width() <= sidebar.viewport()->width());
}

void SidebarTest::theWindowShowsThrough()
{
    ModelTestBed bed;
    CalendarModel& model = bed.makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::Width, 600);
    for (const auto mode : {OrbanaAppearance::Mode::Dark, OrbanaAppearance::Mode::Light}) {
        OrbanaAppearance::instance()->setForced(mode);
        const QImage image = renderOnBackground(sidebar);
        // Below the last row and in the small month's margin: the window's own colour.
        QVERIFY(near(image.pixelColor(4, 590), OrbanaToolsDesign::background(), 1));
        QVERIFY(near(image.pixelColor(4, 4), OrbanaToolsDesign::background(), 1));
    }
}

TESSALY_TEST_MAIN(SidebarTest)

#include "SidebarTest.moc"
