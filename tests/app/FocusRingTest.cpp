// Every control of the application's own looks shows the focus ring when
// Tab brings the keyboard focus to it, in the light and the dark appearance
// and at twice the scale: the accent along its edge with a line of the
// background inside, so that it stands out also on an accent fill. It shows
// none before, and none once a click has taken the focus elsewhere.

#include "app/SearchResultsPanel.h"
#include "app/WebsiteLink.h"
#include "core/Clock.h"
#include "design/DestructiveButtonStyle.h"
#include "design/FocusRing.h"
#include "design/FocusWatch.h"
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SegmentedPicker.h"
#include "design/SwitchToggle.h"
#include "design/TextButton.h"
#include "design/TextLinkStyle.h"
#include "family/views/TintedCheckBox.h"
#include "issues/views/DueChip.h"
#include "panels/CalendarToggleList.h"
#include "platform/AppInfo.h"
#include "support/Pixels.h"
#include "support/TestHome.h"
#include "week/ChipLabel.h"
#include "week/ReminderPicker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Makes a control in `column`; gives the one that takes the focus.
using Make = std::function<QWidget*(QVBoxLayout* column)>;

QWidget* add(QVBoxLayout* column, QWidget* control)
{
    column->addWidget(control, 0, Qt::AlignLeft);
    return control;
}

QMap<QString, Make> controls()
{
    return {
        {u"primary button"_s, [](QVBoxLayout* c) { return add(c, textButton(u"作る"_s, ButtonLook::Primary)); }},
        {u"secondary button"_s, [](QVBoxLayout* c) { return add(c, textButton(u"やめる"_s, ButtonLook::Secondary)); }},
        {u"destructive button"_s,
         [](QVBoxLayout* c) {
             auto* b = new QPushButton(u"削除"_s);
             DestructiveButtonStyle::apply(b);
             return add(c, b);
         }},
        {u"icon button"_s, [](QVBoxLayout* c) { return add(c, new IconButton(u"xmark"_s, u"やめる（Esc）"_s, {})); }},
        {u"due chip"_s,
         [](QVBoxLayout* c) {
             GitHubIssue issue;
             issue.id = u"I_kwDOissue42"_s;
             issue.repo = u"acme/widgets"_s;
             issue.number = 42;
             issue.title = u"ログイン画面を直す"_s;
             issue.due = u"2026-12-15"_s;
             auto* chip = new DueChip({}, Deadline(issue), false, false, std::nullopt, {}, Clock::system());
             chip->setFixedWidth(240);
             return add(c, chip);
         }},
        // Tab reaches the chosen segment only; with none chosen, the first
        // (drawn as not chosen).
        {u"segmented picker, none chosen"_s,
         [](QVBoxLayout* c) {
             auto* picker = new SegmentedPicker({{u"日曜"_s, 1}, {u"月曜"_s, 2}});
             add(c, picker);
             return picker->segment(0);
         }},
        {u"segmented picker, the last chosen"_s,
         [](QVBoxLayout* c) {
             auto* picker = new SegmentedPicker({{u"日曜"_s, 1}, {u"月曜"_s, 2}});
             picker->setValue(2);
             add(c, picker);
             return picker->segment(1);
         }},
        {u"chosen segment"_s,
         [](QVBoxLayout* c) {
             auto* picker = new SegmentedPicker({{u"日曜"_s, 1}, {u"月曜"_s, 2}});
             picker->setValue(1);
             add(c, picker);
             return picker->segment(0);
         }},
        {u"switch off"_s, [](QVBoxLayout* c) { return add(c, new SwitchToggle); }},
        {u"switch on"_s,
         [](QVBoxLayout* c) {
             auto* s = new SwitchToggle;
             s->setChecked(true);
             return add(c, s);
         }},
        {u"chip"_s, [](QVBoxLayout* c) { return add(c, new ChipLabel(u"12月9日（水）"_s)); }},
        {u"calendar toggle row"_s,
         [](QVBoxLayout* c) {
             CalendarInfo calendar;
             calendar.id = u"team@example.com"_s;
             calendar.summary = u"チーム"_s;
             calendar.backgroundColor = u"#4285f4"_s;
             auto* rows = new CalendarToggleList({});
             rows->setCalendars({calendar}, {true});
             c->addWidget(rows);
             return rows;
         }},
        {u"checkbox"_s, [](QVBoxLayout* c) { return add(c, new TintedCheckBox(u"受け取る"_s)); }},
        {u"reminder picker"_s,
         [](QVBoxLayout* c) {
             auto* picker = new ReminderPicker(std::nullopt);
             c->addWidget(picker);
             return picker->button();
         }},
        {u"search result row"_s,
         [](QVBoxLayout* c) {
             CalendarEvent event;
             event.title = u"設計レビュー"_s;
             auto* row = new SearchResultRow(event, u"12/9（水） 13:00"_s);
             c->addWidget(row);
             return row;
         }},
        {u"website link"_s, [](QVBoxLayout* c) { return add(c, new WebsiteLink(11, 9, 6)); }},
        {u"text link"_s,
         [](QVBoxLayout* c) {
             auto* b = new QPushButton(u"イシューを開く"_s);
             b->setFocusPolicy(Qt::TabFocus);
             TextLinkStyle::applyAccent(b);
             return add(c, b);
         }},
    };
}

QImage shot(QWidget* control, qreal scale)
{
    QImage image((QSizeF(control->size()) * scale).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(OrbanaToolsDesign::background());
    control->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The ring's top edge: some row near the top, at the middle, holds the
// accent, and two (logical) pixels further down the background.
bool ringed(const QImage& image, qreal scale)
{
    const int x = image.width() / 2;
    const int step = int(2 * scale);
    for (int y = 0; y <= int(3 * scale) && y + step < image.height(); ++y) {
        if (near(image.pixelColor(x, y), OrbanaToolsDesign::accent(), 10)
            && near(image.pixelColor(x, y + step), OrbanaToolsDesign::background(), 10))
            return true;
    }
    return false;
}

} // namespace

class FocusRingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The footer link is shown only for a configured site.
        AppInfo::setForTesting({{u"TessalyWebsite"_s, u"https://example.com"_s}});
    }
    void cleanup() { OrbanaAppearance::instance()->setForced(std::nullopt); }

    void ringOnTabOnly_data();
    void ringOnTabOnly();
};

void FocusRingTest::ringOnTabOnly_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("scale");
    for (const QString& control : controls().keys())
        for (const bool dark : {false, true})
            for (const qreal scale : {1.0, 2.0})
                QTest::addRow("%s, %s, %gx", qPrintable(control), dark ? "dark" : "light", scale)
                    << control << dark << scale;
}

void FocusRingTest::ringOnTabOnly()
{
    QFETCH(QString, control);
    QFETCH(bool, dark);
    QFETCH(qreal, scale);
    OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QPushButton* before = textButton(u"前"_s, ButtonLook::Secondary);
    column->addWidget(before, 0, Qt::AlignLeft);
    QWidget* target = controls().value(control)(column);
    auto* field = new QLineEdit;
    column->addWidget(field);
    window.resize(360, 240);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Opened, the window focuses nothing it does not show.
    QVERIFY(!FocusRing::shown(target));
    const QImage unfocused = shot(target, scale);
    QVERIFY(!ringed(unfocused, scale));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), before);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(FocusRing::shown(target));
    QVERIFY(ringed(shot(target, scale), scale));

    // A click gives the focus to the field: no ring is left.
    QTest::mouseClick(field, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(!ringed(shot(target, scale), scale));
}

TESSALY_TEST_MAIN(FocusRingTest)
#include "FocusRingTest.moc"
