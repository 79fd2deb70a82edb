// A body in the Markdown view as a screen reader reads it: one object per
// block in reading order (headings as headings, list items with their mark
// and box, code, table rows, quoted blocks described as quoted), each link
// after its block as a link that is pressed like a click, and the whole
// text, also the parts of a long body not made of widgets yet.

#include "design/OrbanaAppearance.h"
#include "issues/views/MarkdownView.h"
#include "support/AccessibleTree.h"
#include "support/TestHome.h"

#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// "role|name|description|states" of every object the view reads out.
QStringList spokenBody(QAccessibleInterface* view)
{
    QStringList out;
    for (QAccessibleInterface* child : accessibleChildren(view)) {
        QString role;
        switch (child->role()) {
        case QAccessible::Heading: role = u"heading"_s; break;
        case QAccessible::Paragraph: role = u"paragraph"_s; break;
        case QAccessible::ListItem: role = u"item"_s; break;
        case QAccessible::StaticText: role = u"text"_s; break;
        case QAccessible::Link: role = u"link"_s; break;
        case QAccessible::Separator: role = u"rule"_s; break;
        default: role = QString::number(child->role()); break;
        }
        const QString states = accessibleStates(child);
        out << role + u'|' + accessibleName(child) + u'|' + child->text(QAccessible::Description)
                + (states.isEmpty() ? QString() : u'|' + states);
    }
    return out;
}

} // namespace

class MarkdownAccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OrbanaAppearance::instance()->setForced(OrbanaAppearance::Mode::Light); }
    void blocksInReadingOrder_data();
    void blocksInReadingOrder();
    void pressingALinkReportsIt();
    void aLongBodyIsReadWhole();
};

void MarkdownAccessibilityTest::blocksInReadingOrder_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("spoken");

    QTest::newRow("heading and paragraph")
        << u"## やること\n\n帯からはみ出します。"_s
        << QStringList{u"heading|やること|見出し2"_s, u"paragraph|帯からはみ出します。|"_s};
    QTest::newRow("a link after its paragraph")
        << u"詳しくは [手順書](https://example.com/docs) を参照。"_s
        << QStringList{u"paragraph|詳しくは 手順書 を参照。|"_s,
                       u"link|手順書|https://example.com/docs|focusable"_s};
    QTest::newRow("an issue reference links to the issue")
        << u"#12 と同じ"_s
        << QStringList{u"paragraph|#12 と同じ|"_s, u"link|#12|https://github.com/acme/widgets/issues/12|focusable"_s};
    // A number is read; a bullet is only drawn.
    QTest::newRow("list items with their numbers")
        << u"- 一つ目\n- 二つ目\n\n1. 最初\n2. 次"_s
        << QStringList{u"item|一つ目|"_s, u"item|二つ目|"_s, u"item|1. 最初|"_s, u"item|2. 次|"_s};
    QTest::newRow("task boxes")
        << u"- [x] 済み\n- [ ] まだ"_s
        << QStringList{u"item|済み||checkable checked"_s, u"item|まだ||checkable"_s};
    QTest::newRow("code") << u"```\nint x = 1;\n```"_s << QStringList{u"text|int x = 1;|コード"_s};
    QTest::newRow("table rows")
        << u"| 名前 | 期日 |\n| --- | --- |\n| 設計 | 12/9 |"_s
        << QStringList{u"text|名前、期日|表の見出し"_s, u"text|設計、12/9|表の行"_s};
    QTest::newRow("a quote's blocks")
        << u"> 引用した文\n>\n> - その中の項目"_s
        << QStringList{u"paragraph|引用した文|引用"_s, u"item|その中の項目|引用"_s};
    QTest::newRow("a rule") << u"上\n\n---\n\n下"_s
                            << QStringList{u"paragraph|上|"_s, u"rule||"_s, u"paragraph|下|"_s};
}

void MarkdownAccessibilityTest::blocksInReadingOrder()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, spoken);
    AccessibleEvents screenReader;
    MarkdownView view(markdown, u"acme/widgets"_s);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QAccessibleInterface* iface = accessibleOf(&view);
    QCOMPARE(iface->role(), QAccessible::Section);
    QCOMPARE(spokenBody(iface), spoken);
}

void MarkdownAccessibilityTest::pressingALinkReportsIt()
{
    AccessibleEvents screenReader;
    MarkdownView view(u"前の文。\n\n詳しくは [手順書](https://example.com/docs) を参照。"_s, std::nullopt);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(&view, &MarkdownView::linkClicked);
    QAccessibleInterface* link = findAccessible(accessibleOf(&view), u"手順書"_s);
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(accessibleActions(link), QStringList{pressAction()});
    QVERIFY(doAccessibleAction(link, pressAction()));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toUrl(), QUrl(u"https://example.com/docs"_s));
    // It stands where its paragraph is drawn.
    QVERIFY(QRect(view.mapToGlobal(QPoint(0, 0)), view.size()).intersects(link->rect()));
}

void MarkdownAccessibilityTest::aLongBodyIsReadWhole()
{
    // Far more blocks than a first batch makes, in a scroll area that makes
    // widgets of those near sight only.
    QStringList paragraphs;
    for (int i = 1; i <= 400; ++i)
        paragraphs << u"段落 %1"_s.arg(i);
    AccessibleEvents screenReader;
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* view = new MarkdownView(paragraphs.join(u"\n\n"_s), std::nullopt);
    area.setWidget(view);
    area.resize(500, 300);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QAccessibleInterface* iface = accessibleOf(view);
    QCOMPARE(iface->childCount(), 400);
    QCOMPARE(accessibleName(iface->child(0)), u"段落 1"_s);
    QCOMPARE(accessibleName(iface->child(399)), u"段落 400"_s);
    // The first block is in sight, the last far below it.
    QVERIFY(!iface->child(0)->state().offscreen);
    QTRY_VERIFY(view->complete());
    QVERIFY(iface->child(399)->state().offscreen);
}

TESSALY_TEST_MAIN(MarkdownAccessibilityTest)
#include "MarkdownAccessibilityTest.moc"
