// A walk with Tab through the event editor (the right panel editing the demo
// week's "設計レビュー") and through the settings, in the light and the dark
// appearance: each step's focused control with the window around it, the
// step's number beside it, in one sheet per view and appearance. Writes
// tab-walk-event-editor.png, tab-walk-settings.png and their -dark.png
// twins into docs/screenshots/ unless another folder is given.

#include "ShotWorld.h"

#include "app/SettingsView.h"
#include "design/FocusWatch.h"
#include "fakes/TestMeetings.h"
#include "family/MorvikFeedback.h"
#include "panels/RightPanel.h"
#include "update/MorvikUpdater.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QList>

#include <algorithm>
#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 14;      // window shown around the focused control
constexpr int cellWidth = 300;  // a step's picture, at most
constexpr int cellHeight = 110;
constexpr int columns = 4;
constexpr int labelWidth = 28;  // the step's number
constexpr int maxSteps = 40;

// What the control says of itself, for the caption.
QString nameOf(const QWidget* w)
{
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        return button->text().replace(u"&&"_s, u"&"_s);
    if (!w->toolTip().isEmpty())
        return w->toolTip();
    return QString::fromLatin1(w->metaObject()->className()).remove(u"tessaly::"_s);
}

// One step: the window painted with the focused control, cut around it.
struct Step {
    QImage picture;
    QString name;
};

QList<Step> walk(QWidget& window)
{
    QList<Step> steps;
    QWidget* first = nullptr;
    for (int i = 0; i < maxSteps; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
        QTest::qWait(60);
        focus = QApplication::focusWidget();
        if (!focus || focus == &window || focus == first)
            break;
        if (!first)
            first = focus;
        const QPixmap whole = window.grab();
        const qreal scale = whole.devicePixelRatio();
        QRect around(focus->mapTo(&window, QPoint(0, 0)), focus->size());
        around.adjust(-margin, -margin, margin, margin);
        around = around.intersected(window.rect());
        // Cells keep their size; a wide control is cut at its start.
        around.setWidth(std::min(around.width(), cellWidth));
        around.setHeight(std::min(around.height(), cellHeight));
        const QRect device(QPointF(around.topLeft() * scale).toPoint(), QSizeF(QSizeF(around.size()) * scale).toSize());
        QImage cut = whole.copy(device).toImage();
        cut.setDevicePixelRatio(scale);
        steps.append({cut, nameOf(focus)});
    }
    return steps;
}

int saveSheet(const QList<Step>& steps, const QString& path, qreal scale)
{
    const int rows = int((steps.size() + columns - 1) / columns);
    const QSize cell(labelWidth + cellWidth + 16, cellHeight + 30);
    QImage sheet((QSizeF(cell.width() * columns, cell.height() * rows + 8) * scale).toSize(), QImage::Format_ARGB32);
    sheet.setDevicePixelRatio(scale);
    sheet.fill(OrbanaToolsDesign::background());
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QPoint at(int(i % columns) * cell.width() + 8, int(i / columns) * cell.height() + 8);
        p.setPen(OrbanaToolsDesign::primary());
        p.setFont(OrbanaToolsDesign::font(14, QFont::Bold));
        p.drawText(QRect(at, QSize(labelWidth, 24)), Qt::AlignLeft | Qt::AlignTop, QString::number(i + 1));
        const QImage& picture = steps[i].picture;
        const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
        p.drawImage(QRectF(QPointF(at + QPoint(labelWidth, 0)), size), picture);
        p.setPen(OrbanaToolsDesign::divider());
        p.drawRect(QRectF(QPointF(at + QPoint(labelWidth, 0)), size).adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setPen(OrbanaToolsDesign::muted());
        p.setFont(OrbanaToolsDesign::font(11));
        const QRect caption(at + QPoint(labelWidth, cellHeight + 4), QSize(cellWidth, 18));
        p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(steps[i].name, Qt::ElideRight, caption.width()));
    }
    p.end();
    if (!sheet.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s (%d steps)\n", qPrintable(path), int(steps.size()));
    return 0;
}

// Shows the window, walks it in both appearances and saves both sheets.
int shoot(QWidget& window, const QString& path)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "the window did not become active\n");
    QTest::qWait(300);
    for (const bool dark : {false, true}) {
        OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
        QTest::qWait(200);
        // From the window itself, as it opened.
        window.setFocus(Qt::OtherFocusReason);
        const QList<Step> steps = walk(window);
        QString out = path;
        if (dark)
            out.replace(u".png"_s, u"-dark.png"_s);
        if (saveSheet(steps, out, window.devicePixelRatioF()) != 0)
            return 1;
    }
    OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TESSALY_SHOT_APPLICATION(argc, argv);
    FocusWatch::install();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    QDir().mkpath(folder);

    ShotWorld world(QDateTime(ShotWorld::monday, QTime(9, 0)));
    world.start();
    TestMeetings meetings;
    world.model->setZoom(&meetings);

    // The event editor on an event with guests.
    const std::optional<CalendarEvent> review = world.event(u"設計レビュー"_s);
    if (!review)
        return 1;
    world.model->setDraft(EventDraft(*review));
    {
        Backdrop window;
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RightPanel(*world.model, *world.github));
        window.resize(RightPanel::panelWidth, 820);
        if (shoot(window, folder + u"/tab-walk-event-editor.png"_s) != 0)
            return 1;
    }
    world.model->setDraft(std::nullopt);

    // The settings.
    QJsonObject info = AppInfo::all();
    info.insert(u"CFBundleShortVersionString"_s, u"0.1.0"_s);
    info.insert(u"CFBundleVersion"_s, 1);
    AppInfo::setForTesting(info);
    {
        SettingsView settings(*world.model, &MorvikFeedback::shared(), &MorvikUpdater::shared());
        if (shoot(settings, folder + u"/tab-walk-settings.png"_s) != 0)
            return 1;
    }
    world.model->setZoom(nullptr);
    return 0;
}
