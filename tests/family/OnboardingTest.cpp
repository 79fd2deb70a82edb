/*
 * Drives the three introduction pages with clicks and keys, first as a bare MorvikOnboarding
 * inside Harness, then as CalendarOnboarding fills them with its own texts. Harness hands the view
 * callbacks that only record, so a test compares page numbers, label texts and call counts after
 * each step. The checkbox does not exist on the first page, so tests reach the last page before
 * they fetch it. Functions ending in _data supply rows to the test of the same name. Appearance
 * and application configuration are process-wide; init() and cleanup() reset them around each row.
 */
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/Symbol.h"
#include "design/SymbolMark.h"
#include "design/WrapLabel.h"
#include "family/ConsentGate.h"
#include "family/MorvikConsent.h"
#include "family/views/CalendarOnboarding.h"
#include "family/views/CalendarUsage.h"
#include "family/views/MorvikOnboarding.h"
#include "family/views/TintedCheckBox.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// A bare onboarding with its callbacks recorded.
struct Harness {
    // Pages in the order they were reported. The recorders stand before the window, so they are
    // destroyed after it and the callbacks holding this never outlive what they write to.
    QList<int> pageChanges;
    int starts = 0;
    int usageBuilt = 0;
    QWidget window;
    // Owned by the window above, its parent widget; never deleted here.
    MorvikOnboarding* view;

    // Without a consentNote the last page has no extra line. With tellPages false the view gets an
    // empty std::function instead of a recorder, and pageChanges then stays empty whatever
    // happens.
    explicit Harness(std::optional<QString> consentNote = std::nullopt, bool tellPages = true)
    {
        view = new MorvikOnboarding(
            u"APP"_s, u"一行の説明。"_s,
            {MorvikFeature{.symbol = u"flag"_s, .title = u"見出し"_s, .detail = u"説明"_s}}, consentNote,
            tellPages ? std::function<void(int)>([this](int page) { pageChanges << page; })
                      : std::function<void(int)>(),
            [this] {
                // Counts builds, not visits, so a test can tell a rebuilt page from a reused one.
                // The object name lets it find leftover copies in the widget tree.
                ++usageBuilt;
                auto* usage = new QWidget;
                usage->setObjectName(u"usage"_s);
                return usage;
            },
            [this] { ++starts; }, &window);
        window.resize(900, 600);
    }

    // Waits for activation, not just exposure, because Qt has a focus widget only while one of its
    // windows is active, and the key tests send their events there.
    void show()
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QPushButton* back() const { return view->backButton(); }
    QPushButton* forward() const { return view->forwardButton(); }
};

// findChildren walks the whole tree below root in child order, hidden labels included and root
// itself left out. The result says nothing about positions on screen; topToBottom() is for that.
QStringList texts(QWidget* root)
{
    QStringList out;
    for (WrapLabel* label : root->findChildren<WrapLabel*>())
        out << label->text();
    return out;
}

// Widgets in the order they stand from top to bottom.
QList<QWidget*> topToBottom(QList<QWidget*> widgets, QWidget* root)
{
    // Mapping each origin to root gives common coordinates even for widgets with different
    // parents. std::sort is not stable, so two widgets at the same height come out in no fixed
    // order.
    std::sort(widgets.begin(), widgets.end(), [root](QWidget* a, QWidget* b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    return widgets;
}

} // namespace

class OnboardingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. It keeps colours independent of the
    // desktop's setting and puts Light back after a row that forced Dark.
    void init() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    // Runs even when a test stops at a failed check, so a configured account domain cannot leak
    // into the next row.
    void cleanup() { AppInfo::setForTesting({}); }

    void firstDisplay();
    void pagingForwardAndBack();
    void withoutPageCallbackPagingStillWorks();
    void usageIsBuiltWhenItsPageIsShown();
    void checkboxGatesTheStartButton();
    void checkboxKeepsItsStateAcrossPages();
    void startCallsOnStartOnly();
    void returnPressesTheRightHandButton_data();
    void returnPressesTheRightHandButton();
    void returnPressesTheFocusedButtonFirst();
    void tabWalksTheConsentPage();
    void consentNoteStandsBetweenCheckboxAndRevocation_data();
    void consentNoteStandsBetweenCheckboxAndRevocation();
    void indicatorMarksTheCurrentPage_data();
    void indicatorMarksTheCurrentPage();

    void symbolsDrawInsideTheirBox_data();
    void symbolsDrawInsideTheirBox();
    void calendarTexts();
    void accountDomainFromConfiguration_data();
    void accountDomainFromConfiguration();
    void pagesFitTheirWidth_data();
    void pagesFitTheirWidth();
    void finishingRecordsConsent();
    void startMayRemoveThePagesAtOnce_data();
    void startMayRemoveThePagesAtOnce();
};

void OnboardingTest::firstDisplay()
{
    Harness h;
    h.show();
    QCOMPARE(h.view->page(), 0);
    // Consent reads as given although no checkbox exists yet, so the state is held by the view and
    // not by the box.
    QVERIFY(h.view->receives());
    QVERIFY(!h.back()->isVisible());
    QVERIFY(h.forward()->isVisible());
    QCOMPARE(h.forward()->text(), u"次へ"_s);
    QVERIFY(h.forward()->isEnabled());
    QCOMPARE(h.view->titleLabel()->text(), u"このアプリでできること"_s);
    QVERIFY(!h.view->receiveBox());
    QCOMPARE(texts(h.view->pageContent()), (QStringList{u"一行の説明。"_s, u"見出し"_s, u"説明"_s}));
    QCOMPARE(h.view->pageContent()->findChild<SymbolMark*>()->symbol(), u"flag"_s);
    // The first page is displayed without being reported: the callback tells of changes only, and
    // the usage page is not built ahead of time.
    QVERIFY(h.pageChanges.isEmpty());
    QCOMPARE(h.usageBuilt, 0);
    QCOMPARE(h.view->width(), 520);
}

void OnboardingTest::pagingForwardAndBack()
{
    Harness h;
    h.show();
    const QStringList titles{u"このアプリでできること"_s, u"基本の使い方"_s, u"はじめる前に"_s};

    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.view->page(), 1);
    QCOMPARE(h.view->titleLabel()->text(), titles[1]);
    QVERIFY(h.back()->isVisible());
    QCOMPARE(h.back()->text(), u"戻る"_s);
    QCOMPARE(h.forward()->text(), u"次へ"_s);

    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.view->page(), 2);
    QCOMPARE(h.view->titleLabel()->text(), titles[2]);
    QCOMPARE(h.forward()->text(), u"使い始める"_s);
    QVERIFY(h.back()->isVisible());
    QCOMPARE(h.pageChanges, (QList<int>{1, 2}));

    QTest::mouseClick(h.back(), Qt::LeftButton);
    QTest::mouseClick(h.back(), Qt::LeftButton);
    QCOMPARE(h.view->page(), 0);
    QCOMPARE(h.view->titleLabel()->text(), titles[0]);
    QVERIFY(!h.back()->isVisible());
    // Two steps forward and two back are reported as 1, 2, 1, 0: each report carries the page
    // arrived at, not the one left.
    QCOMPARE(h.pageChanges, (QList<int>{1, 2, 1, 0}));
    QCOMPARE(h.starts, 0);
}

// Calling an empty std::function throws std::bad_function_call, so the view has to test for a
// callback before it reports a page. Paging in both directions is tried, since each reports.
void OnboardingTest::withoutPageCallbackPagingStillWorks()
{
    Harness h(std::nullopt, false);
    h.show();
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.view->page(), 2);
    QTest::mouseClick(h.back(), Qt::LeftButton);
    QCOMPARE(h.view->page(), 1);
    QVERIFY(h.pageChanges.isEmpty());
}

void OnboardingTest::usageIsBuiltWhenItsPageIsShown()
{
    Harness h;
    h.show();
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.usageBuilt, 1);
    QCOMPARE(h.view->pageContent()->objectName(), u"usage"_s);
    QVERIFY(h.view->pageContent()->isVisible());
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QTest::mouseClick(h.back(), Qt::LeftButton);
    // The first visit built one usage page; going on to page 2 and back builds another. The object
    // name then shows that the earlier one is no longer in the tree.
    QCOMPARE(h.usageBuilt, 2);
    // Only the page on show exists.
    QCOMPARE(h.view->findChildren<QWidget*>(u"usage"_s).size(), 1);
}

void OnboardingTest::checkboxGatesTheStartButton()
{
    Harness h;
    h.show();
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    // Fetched only now, because receiveBox() gives null until the page that holds the box is
    // reached.
    TintedCheckBox* box = h.view->receiveBox();
    QVERIFY(box);
    QCOMPARE(box->text(), u"新しいツールとサービス情報を受け取る"_s);
    QVERIFY(box->isChecked());
    QVERIFY(h.forward()->isEnabled());

    // A click anywhere on the checkbox, label included, toggles it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    QVERIFY(!h.view->receives());
    QVERIFY(!h.forward()->isEnabled());
    // A disabled button ignores the mouse, so this click must leave the start count at 0. The same
    // click after ticking again brings it to 1.
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.starts, 0);

    // This click lands near the left edge, the earlier one 4 pixels from the right edge, so both
    // ends of the control are covered.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QVERIFY(h.view->receives());
    QVERIFY(h.forward()->isEnabled());
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.starts, 1);
}

void OnboardingTest::checkboxKeepsItsStateAcrossPages()
{
    Harness h;
    h.show();
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    // Unticked on page 2, then two pages back. The start gate must not disable the forward button
    // on page 0, and the box found on return has to take its tick from the view's state.
    h.view->receiveBox()->click();
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(h.back(), Qt::LeftButton);
    QCOMPARE(h.view->page(), 0);
    QVERIFY(h.forward()->isEnabled());
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(h.forward(), Qt::LeftButton);
    QVERIFY(!h.view->receives());
    QVERIFY(!h.view->receiveBox()->isChecked());
    QVERIFY(!h.forward()->isEnabled());
}

void OnboardingTest::startCallsOnStartOnly()
{
    Harness h;
    h.show();
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    // The third click is the start itself: two clicks lead to page 2, where the same button calls
    // the start action instead of paging.
    QTest::mouseClick(h.forward(), Qt::LeftButton);
    QCOMPARE(h.starts, 1);
    // The caller decides what follows: the pages stay as they are.
    QCOMPARE(h.view->page(), 2);
    QVERIFY(h.view->isVisible());
    QCOMPARE(h.pageChanges, (QList<int>{1, 2}));
}

void OnboardingTest::returnPressesTheRightHandButton_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pageAfter");
    // Expected count of start calls. Rows on pages 0 and 1 expect paging and no start; on page 2
    // the page stays and only the ticked row counts 1, since unticking disables the button.
    QTest::addColumn<int>("starts");
    QTest::newRow("page 0") << 0 << true << int(Qt::Key_Return) << 1 << 0;
    QTest::newRow("page 1") << 1 << true << int(Qt::Key_Return) << 2 << 0;
    QTest::newRow("page 1, keypad Enter") << 1 << true << int(Qt::Key_Enter) << 2 << 0;
    QTest::newRow("page 2 ticked") << 2 << true << int(Qt::Key_Return) << 2 << 1;
    QTest::newRow("page 2 unticked") << 2 << false << int(Qt::Key_Return) << 2 << 0;
    QTest::newRow("page 2 unticked, keypad Enter") << 2 << false << int(Qt::Key_Enter) << 2 << 0;
}

void OnboardingTest::returnPressesTheRightHandButton()
{
    QFETCH(int, page);
    QFETCH(bool, ticked);
    QFETCH(int, key);
    QFETCH(int, pageAfter);
    QFETCH(int, starts);
    Harness h;
    h.show();
    for (int i = 0; i < page; ++i)
        h.forward()->click();
    // Only rows for page 2 use ticked = false. On page 0 receiveBox() is null, so an unticked row
    // there would dereference it.
    if (!ticked)
        h.view->receiveBox()->click();
    // Sent to the focus widget, as a real key press would be, so a widget that swallows Return
    // makes the test fail. If nothing has the focus, the window gets the key.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &h.window, Qt::Key(key));
    QCOMPARE(h.view->page(), pageAfter);
    QCOMPARE(h.starts, starts);
}

void OnboardingTest::returnPressesTheFocusedButtonFirst()
{
    Harness h;
    h.show();
    // click() triggers the button without moving the keyboard focus, which a mouse press or Tab
    // could do. The next Return therefore has no focused button to meet.
    h.forward()->click();
    // No button shows the focus: Return is the window's "次へ".
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &h.window, Qt::Key_Return);
    QCOMPARE(h.view->page(), 2);
    // The button that shows the focus (reached by the keyboard) comes
    // first: Return presses it, as Space does.
    h.back()->setFocus(Qt::TabFocusReason);
    QVERIFY(h.back()->hasFocus());
    QTest::keyClick(h.back(), Qt::Key_Return);
    QCOMPARE(h.view->page(), 1);
    // The back button is still there on page 1, so Space takes the view from page 1 to page 0.
    QTest::keyClick(h.back(), Qt::Key_Space);
    QCOMPARE(h.view->page(), 0);
}

void OnboardingTest::tabWalksTheConsentPage()
{
    Harness h;
    h.show();
    h.forward()->click();
    h.forward()->click();
    TintedCheckBox* box = h.view->receiveBox();
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(!h.view->receives());
    QVERIFY(!h.forward()->isEnabled());
    // Ticked again before the walk because Tab passes over disabled widgets: with the box empty,
    // the forward button would be missing from the chain.
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(h.view->receives());

    // Each key goes to whichever widget holds the focus at that moment, so the walk follows the
    // real tab chain: checkbox, back, forward.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), h.back());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), h.forward());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(h.starts, 1);
}

void OnboardingTest::consentNoteStandsBetweenCheckboxAndRevocation_data()
{
    QTest::addColumn<std::optional<QString>>("note");
    QTest::newRow("absent") << std::optional<QString>();
    // std::optional deduces std::optional<QString> from the literal. The type has to match the
    // column's exactly, as QtTest checks it when the row is filled.
    QTest::newRow("present") << std::optional(u"<b>ニュースは月に一度</b>"_s);
}

void OnboardingTest::consentNoteStandsBetweenCheckboxAndRevocation()
{
    QFETCH(std::optional<QString>, note);
    Harness h(note);
    h.show();
    h.forward()->click();
    h.forward()->click();
    QWidget* content = h.view->pageContent();
    // Labels and checkbox go into one list and are sorted by height on the page, so the check is
    // about what the reader sees and not about the order of creation.
    QList<QWidget*> items;
    for (WrapLabel* label : content->findChildren<WrapLabel*>())
        items << label;
    items << h.view->receiveBox();
    QStringList order;
    for (QWidget* w : topToBottom(items, content)) {
        if (auto* label = qobject_cast<WrapLabel*>(w))
            order << label->text();
        else
            order << u"[checkbox]"_s;
    }
    // With a note the page reads as four entries: requirement, checkbox, note, revocation. Without
    // one there are three, and the comparison also fails on any extra label.
    QStringList expected{u"APPのご利用には、Morvikの新しいツールとオルバナのサービス情報を受け取ることへの同意が必要です。"_s,
                         u"[checkbox]"_s};
    if (note)
        expected << *note; // as plain text, tags and all
    expected << u"同意は、あとから設定で取り消せます（取り消すと利用を終えます）。"_s;
    QCOMPARE(order, expected);
}

void OnboardingTest::indicatorMarksTheCurrentPage_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("third") << 2;
}

void OnboardingTest::indicatorMarksTheCurrentPage()
{
    QFETCH(int, page);
    Harness h;
    h.show();
    for (int i = 0; i < page; ++i)
        h.forward()->click();
    QWidget* indicator = h.view->pageIndicator();
    QCOMPARE(indicator->size(), QSize(42, 6));
    const QImage image = indicator->grab().toImage();
    // Row 3 is the middle of the 6 pixel height, away from the rounded ends' top and bottom.
    // Coordinates are image pixels, which equal widget units at a device pixel ratio of 1.
    const auto at = [&](int x) { return image.pixelColor(x, 3).rgb(); };
    const QRgb accent = OrbanaToolsDesign::accent().rgb();
    const QRgb divider = OrbanaToolsDesign::divider().rgb();
    // Capsule i starts at 12 * i (narrow ones before it are 6 wide, 6 apart).
    for (int i = 0; i < 3; ++i) {
        // The current capsule is 18 wide and the others 6, so 18 + 6 + 6 and two gaps of 6 make
        // the 42 checked above. On page 1 they start at 0, 12 and 36.
        const int left = 12 * i;
        if (i == page) {
            // The first sample is the middle of the wide capsule. The second, at 15, lies beyond
            // the 6 pixels of a narrow one, so together they show that the current capsule really
            // is wide.
            QCOMPARE(at(left + 9), accent);
            QCOMPARE(at(left + 15), accent);
        } else {
            // A capsule after the current one is pushed right by the extra width, 18 - 6 = 12. On
            // page 1, capsule 2 is sampled at 24 + 3 + 12 = 39, the middle of 36 to 42.
            const int x = i < page ? left + 3 : left + 3 + 12;
            QCOMPARE(at(x), divider);
        }
    }
}

void OnboardingTest::symbolsDrawInsideTheirBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("pixels");
    // Three names at three sizes give nine rows, so a failure names both the symbol and the size.
    for (const QString& name : {u"calendar"_s, u"flag"_s, u"bell"_s}) {
        QTest::addRow("%s 12", qPrintable(name)) << name << qreal(12);
        QTest::addRow("%s 16", qPrintable(name)) << name << qreal(16);
        QTest::addRow("%s 64", qPrintable(name)) << name << qreal(64);
    }
}

void OnboardingTest::symbolsDrawInsideTheirBox()
{
    QFETCH(QString, name);
    QFETCH(qreal, pixels);
    QVERIFY(Symbol::known(name));
    // The image is larger than the area to draw in, leaving 50 transparent pixels on each side.
    // Ink that strays outside the area is then still on the image and gets caught.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF area(50, 50, 100, 100);
    {
        // The painter lives in its own block because it has to finish before the image's pixels
        // are read.
        QPainter painter(&image);
        Symbol::paint(painter, name, area, pixels, Qt::black);
    }
    const QSizeF size = Symbol::size(name, pixels);
    // The box is centred in the area, which is where the symbol is expected; its extent comes from
    // the size the symbol reports for itself at this pixel size.
    const QRectF box(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                     size.height());
    // Counts every pixel that is not fully transparent. The threshold at the end scales with the
    // box: a 12 by 12 symbol needs more than 21.6, so at least 22 pixels.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            ++inked;
            // Tests the pixel's centre, hence the 0.5. One pixel of tolerance on each side allows
            // for antialiased edges and for boxes that do not fall on whole pixels.
            QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)),
                     qPrintable(u"ink at %1,%2"_s.arg(x).arg(y)));
        }
    }
    // A recognisable drawing, not a dot.
    QVERIFY(inked > size.width() * size.height() * 0.15);
}

void OnboardingTest::calendarTexts()
{
    const QList<MorvikFeature>& rows = CalendarOnboarding::features();
    // Compares addresses: features() must hand out one lasting list, since a list built anew on
    // each call could not be returned by reference with stable ids.
    QCOMPARE(&rows, &CalendarOnboarding::features());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].symbol, u"calendar"_s);
    QCOMPARE(rows[1].symbol, u"flag"_s);
    QCOMPARE(rows[2].symbol, u"bell"_s);
    QCOMPARE(rows[0].title, u"Google カレンダーの予定を、週の表で"_s);
    QCOMPARE(rows[0].detail,
             u"Google アカウントでつなぐと、予定を週の表と小さな月で見られます。予定の作成・変更もここでできます。"_s);
    QCOMPARE(rows[1].title, u"GitHub のイシューの締め切りを、同じカレンダーに"_s);
    QCOMPARE(rows[2].title, u"予定の前と、締め切りの朝に知らせる"_s);
    QVERIFY(rows[0].id != rows[1].id && rows[1].id != rows[2].id && !rows[0].id.isNull());

    QList<QString> keys;
    for (const CalendarUsage::Step& step : CalendarUsage::steps())
        keys << step.key;
    QCOMPARE(keys, (QList<QString>{u"1"_s, u"2"_s, u"Ctrl+,"_s}));

    // Never shown in this test. click() works on the hidden buttons too, so the texts can be read
    // without waiting for a window.
    CalendarOnboarding onboarding([] {});
    MorvikOnboarding* view = onboarding.onboarding();
    QCOMPARE(view->parentWidget(), &onboarding);
    QCOMPARE(texts(view).first(), u"TESSALY"_s);
    QCOMPARE(texts(view->pageContent()).first(),
             u"Google カレンダーの予定と、GitHub のイシューの締め切りを、1つのカレンダーで見ます。"_s);
    view->forwardButton()->click();
    // The cast gives null if page 1 holds any other class, which the next check turns into a
    // failure instead of a crash.
    auto* usage = qobject_cast<CalendarUsage*>(view->pageContent());
    QVERIFY(usage);
    QCOMPARE(texts(usage).last(), u"通知はデスクトップの通知エリアに出ます。Tessaly を閉じているあいだも届きます。いらないときは設定（Ctrl+,）で切れます。"_s);
    // Without a configured domain the sentence names none.
    QVERIFY(texts(usage).contains(u"このあとの画面で、Google アカウントでログインします。"_s));
    view->forwardButton()->click();
    // No extra note: the revocation note follows the checkbox directly.
    QCOMPARE(texts(view->pageContent()).size(), 2);
    QCOMPARE(texts(view->pageContent()).first(),
             u"TESSALYのご利用には、Morvikの新しいツールとオルバナのサービス情報を受け取ることへの同意が必要です。"_s);
}

// Accepted text looks like a host name. Rows with a number, markup, no dot, a space or 304
// characters all expect the empty string, meaning the sentence names no domain.
void OnboardingTest::accountDomainFromConfiguration_data()
{
    QTest::addColumn<QJsonValue>("configured");
    QTest::addColumn<QString>("domain"); // empty: none
    QTest::newRow("absent") << QJsonValue() << QString();
    QTest::newRow("host name") << QJsonValue(u"corp.example.co.jp"_s) << u"corp.example.co.jp"_s;
    QTest::newRow("not text") << QJsonValue(5) << QString();
    QTest::newRow("markup") << QJsonValue(u"<b>x</b>.com"_s) << QString();
    QTest::newRow("no dot") << QJsonValue(u"localhost"_s) << QString();
    QTest::newRow("spaces") << QJsonValue(u"example.com は"_s) << QString();
    QTest::newRow("too long") << QJsonValue(u"a"_s.repeated(300) + u".com"_s) << QString();
}

void OnboardingTest::accountDomainFromConfiguration()
{
    QFETCH(QJsonValue, configured);
    QFETCH(QString, domain);
    QJsonObject info;
    if (!configured.isUndefined())
        info.insert(u"TessalyGoogleAccountDomain"_s, configured);
    AppInfo::setForTesting(info);
    // value_or() folds "no domain" into the empty string, so one column can describe both
    // outcomes.
    QCOMPARE(CalendarOnboarding::accountDomain().value_or(QString()), domain);
    // The rows run one after another in the same process, so steps() has to follow the
    // configuration now set and not keep a sentence made for an earlier row.
    QCOMPARE(CalendarUsage::steps().first().detail,
             domain.isEmpty() ? u"このあとの画面で、Google アカウントでログインします。"_s
                              : u"このあとの画面で、"_s + domain + u" の Google アカウントでログインします。"_s);
    // No placeholder domain anywhere.
    QVERIFY(!CalendarUsage::steps().first().detail.contains(u"orbana"_s));
}

void OnboardingTest::pagesFitTheirWidth_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("dark");
    for (int page = 0; page < 3; ++page) {
        QTest::addRow("page %d light", page) << page << false;
        QTest::addRow("page %d dark", page) << page << true;
    }
}

void OnboardingTest::pagesFitTheirWidth()
{
    QFETCH(int, page);
    QFETCH(bool, dark);
    // Forced before the widgets are made, so they are built and laid out under the mode being
    // tested.
    OrbanaAppearance::instance()->setForced(dark ? OrbanaAppearance::Mode::Dark : OrbanaAppearance::Mode::Light);
    CalendarOnboarding onboarding([] {});
    onboarding.resize(900, 520);
    onboarding.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onboarding));
    MorvikOnboarding* view = onboarding.onboarding();
    for (int i = 0; i < page; ++i)
        view->forwardButton()->click();
    // Changing the page only queues the new layout. Without this the geometry read below could
    // still belong to the page before.
    QCoreApplication::processEvents();

    // The minimum window holds the whole page, centred.
    QCOMPARE(view->width(), 520);
    QVERIFY(view->height() <= 520);
    // The view takes exactly the height its content needs at 520 wide, neither stretched to the
    // window nor cut.
    QCOMPARE(view->height(), view->heightForWidth(520));
    QCOMPARE(view->geometry().center().x(), QRect(0, 0, 900, 520).center().x());
    // The frame around the page content keeps at least 230 pixels, whichever page it holds.
    QVERIFY(view->pageContent()->parentWidget()->height() >= 230);

    // Every text lies inside the 464 pixels of content and shows all its lines.
    const QRect inner = view->rect().marginsRemoved(QMargins(28, 28, 28, 28));
    for (WrapLabel* label : view->findChildren<WrapLabel*>()) {
        // Hidden labels may not have been laid out, so their geometry would prove nothing.
        if (!label->isVisible())
            continue;
        const QRect box(label->mapTo(view, QPoint()), label->size());
        QVERIFY2(inner.contains(box), qPrintable(label->text()));
        // A wrapping label that is too low for its width loses its last lines without any error,
        // so the given height is compared with the needed one.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
    }
    // receiveBox() may be null and the back button is hidden on page 0; both cases are skipped
    // below. The width check catches captions that would be cut.
    for (QWidget* control : QList<QWidget*>{view->backButton(), view->forwardButton(), view->receiveBox()}) {
        if (!control || !control->isVisible())
            continue;
        QVERIFY(inner.contains(QRect(control->mapTo(view, QPoint()), control->size())));
        QVERIFY(control->width() >= control->sizeHint().width());
    }
    // The buttons end the page, "戻る" at the leading edge, the other at the trailing one.
    QCOMPARE(view->forwardButton()->mapTo(view, QPoint()).x() + view->forwardButton()->width(), 520 - 28);
    QCOMPARE(view->forwardButton()->mapTo(view, QPoint()).y() + view->forwardButton()->height(), view->height() - 28);
    if (page > 0)
        QCOMPARE(view->backButton()->mapTo(view, QPoint()).x(), 28);
}

void OnboardingTest::finishingRecordsConsent()
{
    QTemporaryDir dir;
    // Settings live in a temporary directory that is removed when the test ends, so the user's own
    // settings are never touched.
    UserDefaults defaults(dir.filePath(u"settings.json"_s));
    test::ManualClock clock;
    // The empty environment keeps variables of the machine running the test from having a say in
    // the gate.
    ConsentGate gate(defaults, QProcessEnvironment());
    QVERIFY(!gate.accepted());
    std::optional<QJsonObject> recordWhenOpened;
    // Copies the stored record at the very moment the gate reports its change. If the gate opened
    // before the record was saved, this would find none, and the later check would fail.
    connect(&gate, &ConsentGate::acceptedChanged, this,
            [&] { recordWhenOpened = defaults.object(MorvikConsent::key()); });

    // The main window's start action: record, then open the gate.
    CalendarOnboarding onboarding([&] {
        MorvikConsent::save(defaults, clock);
        gate.setAccepted(true);
    });
    onboarding.resize(900, 520);
    onboarding.show();
    onboarding.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&onboarding));
    // Three presses: page 0 to 1, page 1 to 2, then the start action, as the checkbox is ticked
    // from the outset.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&onboarding, Qt::Key_Return);

    QVERIFY(gate.accepted());
    QVERIFY(recordWhenOpened);
    QCOMPARE(recordWhenOpened->value("version"_L1), QJsonValue(1));
    // The time is stored as seconds with a fraction: a clock at 1500 milliseconds would be
    // recorded as 1.5.
    QCOMPARE(recordWhenOpened->value("at"_L1).toDouble(), clock.now().toMSecsSinceEpoch() / 1000.0);
    // A second UserDefaults on the same path reads the file afresh, so this shows that the consent
    // reached the disk and not just the first object's memory.
    QVERIFY(MorvikConsent::accepted(UserDefaults(dir.filePath(u"settings.json"_s))));
}

void OnboardingTest::startMayRemoveThePagesAtOnce_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("mouse") << false;
    QTest::newRow("Return") << true;
}

void OnboardingTest::startMayRemoveThePagesAtOnce()
{
    // The main window may drop the pages inside the start action itself.
    QFETCH(bool, byKey);
    QWidget window;
    window.resize(900, 520);
    // The lambda below holds this pointer by reference, because the object it deletes is assigned
    // only after the lambda has been made. It turns null on deletion, which is what the test
    // checks.
    QPointer<CalendarOnboarding> onboarding;
    // The delete runs inside the start callback, with the button's click handling still on the
    // call stack. Whatever the view or button does after the callback returns must not touch their
    // members.
    onboarding = new CalendarOnboarding([&] { delete onboarding.data(); }, &window);
    onboarding->resize(900, 520);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Dangles once the start action has run, so it is not used after the last press.
    MorvikOnboarding* view = onboarding->onboarding();
    view->forwardButton()->click();
    view->forwardButton()->click();
    if (byKey)
        QTest::keyClick(&window, Qt::Key_Return);
    else
        QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
    QVERIFY(onboarding.isNull());
    // Lets work queued by the press run inside this test, where a failure would be put down to the
    // right row.
    QCoreApplication::processEvents();
}

// As the test class is declared in this .cpp, its moc output has to be included after it.
TESSALY_TEST_MAIN(OnboardingTest)
#include "OnboardingTest.moc"
