/*
 * Builds ProblemBanner widgets from different problems, close callbacks and fixes, then checks
 * which controls exist, their order, what a click on them does and how text is shown and wrapped.
 * A control the banner has no use for is expected to be a null pointer, so a test may only click
 * or measure buttons its banner was built with. Two pieces of process-wide state are touched: the
 * UrlOpener handler, which cleanup() resets, and the clipboard, which the copy test fills itself
 * before clicking.
 */
#include "design/IconButton.h"
#include "design/OrbanaAppearance.h"
#include "design/ProblemBanner.h"
#include "design/WrapLabel.h"
#include "platform/UrlOpener.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QClipboard>
#include <QLayout>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

class ProblemBannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this after each test function and data row, even one that failed halfway. The
    // handler set in controlsRunTheirActions() captures a local list by reference, so it must not
    // stay installed once that test returns.
    void cleanup() { UrlOpener::setHandlerForTesting({}); }
    void bareProblemShowsOnlySignAndMessage();
    void copyButtonNeedsADetail_data();
    void copyButtonNeedsADetail();
    void copyReplacesClipboardWithTheDetail();
    void buttonsKeepTheirOrder();
    void controlsRunTheirActions();
    void textsAreVerbatim();
    void longMessageWrapsInsteadOfWidening();
};

void ProblemBannerTest::bareProblemShowsOnlySignAndMessage()
{
    ProblemBanner banner(Problem{u"読み込めませんでした。"_s, std::nullopt, std::nullopt});
    QVERIFY(!banner.fixButton());
    QVERIFY(!banner.actionButton());
    QVERIFY(!banner.copyButton());
    QVERIFY(!banner.closeButton());
    QVERIFY(banner.findChildren<QAbstractButton*>().isEmpty());
    QCOMPARE(banner.messageLabel()->text(), u"読み込めませんでした。"_s);
}

void ProblemBannerTest::copyButtonNeedsADetail_data()
{
    QTest::addColumn<std::optional<QString>>("detail");
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << std::optional<QString>() << false;
    // An optional that holds an empty string counts as no detail: the button depends on the text,
    // not just on has_value().
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    QTest::newRow("one character") << std::optional<QString>(u"x"_s) << true;
}

void ProblemBannerTest::copyButtonNeedsADetail()
{
    QFETCH(std::optional<QString>, detail);
    QFETCH(bool, shown);
    ProblemBanner banner(Problem{u"m"_s, detail, std::nullopt});
    QCOMPARE(banner.copyButton() != nullptr, shown);
    if (shown)
        QCOMPARE(banner.copyButton()->text(), u"詳細をコピー"_s);
}

void ProblemBannerTest::copyReplacesClipboardWithTheDetail()
{
    QGuiApplication::clipboard()->setText(u"before"_s);
    // The line break, quotes and tags would show up as a difference if copying trimmed, escaped or
    // reformatted the detail.
    const QString detail = u"HTTP 403\n{\"error\":{\"message\":\"<b>x</b>\"}}"_s;
    ProblemBanner banner(Problem{u"メッセージ"_s, detail, std::nullopt});
    QTest::mouseClick(banner.copyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), detail);
}

void ProblemBannerTest::buttonsKeepTheirOrder()
{
    // Detail, action, close callback and fix are all given, so all four buttons exist; x() below
    // dereferences each of them.
    ProblemBanner banner(Problem{u"m"_s, u"d"_s, Problem::Action{u"開く"_s, QUrl(u"https://example.com"_s)}},
                         [] {}, ProblemBanner::Fix{u"直す"_s, [] {}});
    banner.resize(700, 60);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    // Maps to banner coordinates, because a widget's own x() is relative to its direct parent and
    // could not be compared across nested containers.
    const auto x = [&](QWidget* w) { return w->mapTo(&banner, QPoint(0, 0)).x(); };
    QVERIFY(x(banner.messageLabel()) < x(banner.fixButton()));
    QVERIFY(x(banner.fixButton()) < x(banner.actionButton()));
    QVERIFY(x(banner.actionButton()) < x(banner.copyButton()));
    QVERIFY(x(banner.copyButton()) < x(banner.closeButton()));
    QCOMPARE(banner.closeButton()->symbol(), u"xmark"_s);
    QCOMPARE(banner.closeButton()->toolTip(), u"閉じる"_s);
    QCOMPARE(banner.closeButton()->size(), QSize(30, 28));
}

void ProblemBannerTest::controlsRunTheirActions()
{
    QList<QUrl> opened;
    UrlOpener::setHandlerForTesting([&](const QUrl& url) {
        opened << url;
        return true;
    });
    int closed = 0;
    int fixed = 0;
    const QUrl page(u"https://console.example.com/apis/calendar"_s);
    ProblemBanner banner(Problem{u"m"_s, std::nullopt, Problem::Action{u"有効にする"_s, page}}, [&] { ++closed; },
                         ProblemBanner::Fix{u"つなぎ直す"_s, [&] { ++fixed; }});
    banner.resize(600, 60);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    QTest::mouseClick(banner.fixButton(), Qt::LeftButton);
    QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
    QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
    QCOMPARE(fixed, 1);
    QCOMPARE(opened, QList<QUrl>{page});
    QCOMPARE(closed, 1);
}

void ProblemBannerTest::textsAreVerbatim()
{
    ProblemBanner banner(Problem{u"<b>太字</b> & more"_s, std::nullopt,
                                 Problem::Action{u"A & B"_s, QUrl(u"https://example.com"_s)}},
                         {}, ProblemBanner::Fix{u"<i>x</i>"_s, [] {}});
    QCOMPARE(banner.messageLabel()->text(), u"<b>太字</b> & more"_s);
    // "&" stays a character, not a shortcut marker.
    QCOMPARE(banner.actionButton()->text(), u"A && B"_s);
    // Qt derives a button's shortcut from a single "&" in its text; the doubled one gives none.
    QVERIFY(banner.actionButton()->shortcut().isEmpty());
    QCOMPARE(banner.fixButton()->text(), u"<i>x</i>"_s);
}

void ProblemBannerTest::longMessageWrapsInsteadOfWidening()
{
    // The 300 letters after the address offer no space to wrap at, so the label has to break
    // inside a word to stay within 480 pixels.
    const QString longMessage = u"Google カレンダーの読み込みに失敗しました。"_s.repeated(8)
        + u"https://example.com/"_s + u"a"_s.repeated(300);
    QWidget window;
    window.resize(480, 300);
    auto* banner = new ProblemBanner(Problem{longMessage, u"d"_s, std::nullopt}, [] {}, std::nullopt, &window);
    banner->setGeometry(0, 0, 480, banner->heightForWidth(480));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(banner->minimumSizeHint().width() <= 480);
    banner->adjustSize();
    // adjustSize() may have chosen another width, so 480 is set again with the height the layout
    // needs there. The events processed next let the layout settle before the label is measured.
    banner->resize(480, banner->layout()->totalHeightForWidth(480));
    QCoreApplication::processEvents();
    QVERIFY(banner->messageLabel()->width() < 480);
    QVERIFY(banner->messageLabel()->lines(banner->messageLabel()->width()).size() > 3);
    QVERIFY(banner->height() >= banner->messageLabel()->heightForWidth(banner->messageLabel()->width()));
}

TESSALY_TEST_MAIN(ProblemBannerTest)
#include "ProblemBannerTest.moc"
