// The labels that wrap their text (WrapLabel, SelectableLabel) keep their
// height at the widths asked for: asked again, they answer the same without
// laying the text out again, and without painting themselves again; a new
// text or font gives the new height.

#include "design/SelectableLabel.h"
#include "design/WrapLabel.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QtTest>

using namespace tessaly;
using namespace Qt::StringLiterals;

namespace {

// Counts the paints `widget` gets.
class PaintCount : public QObject {
public:
    // Counting starts here: paints the widget got earlier are not included.
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Lets the event go on to the widget, which still paints itself as usual.
        return false;
    }
};

const QString longText = u"予定の説明は長く、いくつかの行に折り返される。"_s.repeated(6);

} // namespace

class WrappingLabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapLabelFollowsTextAndFont();
    void selectableLabelFollowsTextAndFont();
    void askingAgainPaintsNothing();
};

void WrappingLabelsTest::wrapLabelFollowsTextAndFont()
{
    WrapLabel label(u"短い"_s);
    const int one = label.heightForWidth(200);
    QCOMPARE(label.heightForWidth(200), one);
    // The width asked for below stays 200, so a height kept from the short text would come back as
    // `one` and fail the check.
    label.setText(longText);
    const int many = label.heightForWidth(200);
    QVERIFY(many > 2 * one);
    QCOMPARE(label.heightForWidth(200), many);
    QVERIFY(label.heightForWidth(400) < many);
    QFont larger = label.font();
    larger.setPixelSize(30);
    label.setFont(larger);
    QVERIFY(label.heightForWidth(200) > many);
    // This label gets the long text and the larger font without ever having been asked for a
    // height, so it has no older answer to reuse. Equal heights show that the changed label kept
    // nothing stale.
    WrapLabel fresh(longText);
    fresh.setFont(larger);
    QCOMPARE(label.heightForWidth(200), fresh.heightForWidth(200));
    label.setContentsMargins(0, 10, 0, 10);
    // Only the top and bottom margins change, 10 pixels each. The text still wraps at 200 pixels,
    // so the height grows by exactly 20.
    QCOMPARE(label.heightForWidth(200), fresh.heightForWidth(200) + 20);
}

void WrappingLabelsTest::selectableLabelFollowsTextAndFont()
{
    SelectableLabel label(u"短い"_s);
    QVERIFY(label.wordWrap());
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QVERIFY(label.textInteractionFlags() & Qt::TextSelectableByMouse);
    const int one = label.heightForWidth(200);
    const QSize hint = label.sizeHint();
    label.setText(longText);
    const int many = label.heightForWidth(200);
    QVERIFY(many > 2 * one);
    QVERIFY(label.sizeHint() != hint);
    // What Qt's own label answers.
    QLabel stock(longText);
    // Format, wrapping and interaction flags must match those checked on `label` above, or the two
    // heights and size hints could differ for reasons other than the kept values.
    stock.setTextFormat(Qt::PlainText);
    stock.setWordWrap(true);
    stock.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QCOMPARE(label.heightForWidth(200), stock.heightForWidth(200));
    QCOMPARE(label.sizeHint(), stock.sizeHint());
    QFont larger = label.font();
    larger.setPixelSize(30);
    label.setFont(larger);
    QVERIFY(label.heightForWidth(200) > many);
    // Markup stays text.
    label.setText(u"<b>太字</b>"_s);
    QCOMPARE(label.text(), u"<b>太字</b>"_s);
    QCOMPARE(label.textFormat(), Qt::PlainText);
}

void WrappingLabelsTest::askingAgainPaintsNothing()
{
    QWidget window;
    auto* label = new SelectableLabel(longText, &window);
    label->setGeometry(0, 0, 200, label->heightForWidth(200));
    window.resize(220, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    (void)label->sizeHint();
    (void)label->minimumSizeHint();
    (void)label->heightForWidth(200);
    (void)label->heightForWidth(300);
    // Lets the paints caused by showing the window and by the first round of questions finish
    // before the counter is attached.
    QApplication::processEvents();
    PaintCount count(label);
    // The layouts around ask again and again, at the same widths.
    for (int i = 0; i < 5; ++i) {
        (void)label->sizeHint();
        (void)label->minimumSizeHint();
        (void)label->heightForWidth(200);
        (void)label->heightForWidth(300);
    }
    // A repaint requested through update() is delivered only when events are processed. Without
    // this call the count would be zero even if the questions had asked for one.
    QApplication::processEvents();
    QCOMPARE(count.paints, 0);
}

TESSALY_TEST_MAIN(WrappingLabelsTest)

#include "WrappingLabelsTest.moc"
