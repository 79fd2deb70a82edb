// The toolbar with search results below the search field, over an empty
// main window: docs/screenshots/search.png (pass another path to change).

#include "ShotWorld.h"

#include "app/Toolbar.h"
#include "design/OrbanaToolsDesign.h"
#include "google/RawEvent.h"

#include <QJsonObject>
#include <QPainter>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots/search.png"_s;

    ShotWorld world;
    // The weekly meeting in the weeks around the demo week.
    for (int week : {-3, -2, -1, 1, 2, 3, 5}) {
        const QDate day = ShotWorld::monday.addDays(7 * week);
        world.google.calendar().addEvent(
            u"c_3k2j4h5g6f7d8s9a@group.calendar.google.com"_s,
            {{u"summary"_s, u"週次定例"_s},
             {u"start"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(QDateTime(day, QTime(16, 0)))}}},
             {u"end"_s, QJsonObject{{u"dateTime"_s, RawEvent::iso(QDateTime(day, QTime(17, 0)))}}}});
    }
    world.start();

    Backdrop window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new Toolbar(*world.model, *world.github);
    column->addWidget(bar);
    column->addStretch(1);
    window.resize(1180, 600);
    window.show();

    bar->setSearchText(u"定例"_s);
    world.clock.advance(CalendarModel::SearchPause);
    for (int i = 0; i < 200 && world.model->searching(); ++i)
        QTest::qWait(25);
    // One of the results is the selected event.
    if (const auto& results = world.model->searchResults(); results && results->size() > 1)
        world.model->setSelected(Selected(results->at(results->size() - 2)));
    return ShotWorld::save(window, out);
}
