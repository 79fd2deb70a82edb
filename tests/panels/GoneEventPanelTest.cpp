// An event deleted on another device while the right panel shows it, as the
// user meets it: the refresh brings the day's overview back, or, with the
// user's own text in the panel or the editor, says that the event is gone,
// keeps the text and sends nothing; and an edit typed before the refresh is
// not reported as saved.

#include "github/GitHubModel.h"
#include "model/WriteHelpers.h"
#include "panels/DetailPanel.h"
#include "panels/EventDetail.h"
#include "panels/RightPanel.h"
#include "design/IconButton.h"
#include "design/WrapLabel.h"
#include "panels/TitleField.h"
#include "platform/Pasteboard.h"
#include "support/TestHome.h"
#include "support/Typing.h"
#include "week/EventEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tessaly;
using namespace tessaly::test;
using namespace Qt::StringLiterals;

namespace {

// Two events today in the primary calendar; the right panel with the detail
// panel in it, as the calendar tab has them.
struct GoneWorld {
    ModelTestBed bed;
    CalendarModel* model = nullptr;
    std::unique_ptr<GitHubModel> github;
    std::unique_ptr<RightPanel> right;
    DetailPanel* detail = nullptr;

    GoneWorld()
    {
        addEvent(bed, ModelTestBed::Primary, u"設計レビュー"_s, at(wednesday, 13), at(wednesday, 14));
        addEvent(bed, ModelTestBed::Primary, u"昼会"_s, at(wednesday, 12), at(wednesday, 13));
        model = &bed.makeModel();
        github = std::make_unique<GitHubModel>(bed.clock);
        right = std::make_unique<RightPanel>(*model, *github);
        detail = new DetailPanel(*model, *github);
        right->setDetailPanel(detail);
        right->resize(RightPanel::panelWidth, 800);
        right->show();
        QVERIFY(QTest::qWaitForWindowExposed(right.get()));
    }
    ~GoneWorld()
    {
        right.reset();
        github.reset();
    }
    void select(const QString& title) { model->setSelected(Selected(shown(*model, title))); }
    void deleteElsewhere(const CalendarEvent& event) { test::deleteElsewhere(bed, event); }
    // The refresh button.
    void refresh() { bed.reload(true, true); }
    int writes(const CalendarEvent& event) const { return int(writesTo(bed, event).size()); }
};

} // namespace

class GoneEventPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refreshShowsTheOverviewInsteadOfAGoneEvent();
    void textTypedIntoAGoneEventIsKeptAndNotSent();
    void titleSentToAGoneEventIsNotReportedSaved();
    void editorOfAGoneEventKeepsItsTextAndSavesNothing();
    void titleSentAsThePanelClosedGoesToTheClipboard();
};

void GoneEventPanelTest::refreshShowsTheOverviewInsteadOfAGoneEvent()
{
    GoneWorld w;
    const CalendarEvent event = shown(*w.model, u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    QCOMPARE(w.right->state(), RightPanel::State::Detail);
    w.deleteElsewhere(event);

    w.refresh();
    QCOMPARE(ModelTestBed::titles(w.model->weekEvents()), QStringList{u"昼会"_s});
    QCOMPARE(w.right->state(), RightPanel::State::Overview);
    QVERIFY(!w.detail->eventDetail());
    QCOMPARE(w.writes(event), 0);
    QVERIFY(!w.model->problem());
}

void GoneEventPanelTest::textTypedIntoAGoneEventIsKeptAndNotSent()
{
    GoneWorld w;
    const CalendarEvent event = shown(*w.model, u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    EventDetail* detail = w.detail->eventDetail();
    QVERIFY(detail);
    QPlainTextEdit* notes = detail->notesField();
    notes->setFocus();
    commitText(notes, u"議題: 画面の並び"_s);
    w.deleteElsewhere(event);

    w.refresh();
    // The panel stays with the user's text, says that the event is gone.
    QCOMPARE(w.right->state(), RightPanel::State::Detail);
    QCOMPARE(w.detail->eventDetail(), detail);
    QVERIFY(detail->goneShown());
    QCOMPARE(detail->goneLabel()->text(),
             u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されたか、ほかの週へ動かされたようです）。"
             "入力した内容は送らずに残してあります。選んでコピーできます。"_s);
    QCOMPARE(notes->toPlainText(), u"議題: 画面の並び"_s);
    QVERIFY(notes->isReadOnly());
    QVERIFY(notes->isEnabled());
    QVERIFY(notes->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QVERIFY(!detail->deleteButton()->isVisibleTo(detail));

    // Leaving the field and closing the panel, as a user would: nothing goes.
    detail->titleField()->setFocus();
    QTest::mouseClick(w.detail->closeButton(), Qt::LeftButton);
    QCOMPARE(w.right->state(), RightPanel::State::Overview);
    w.bed.settle();
    QCOMPARE(w.writes(event), 0);
    QVERIFY(w.model->undoStack().isEmpty());
}

void GoneEventPanelTest::titleSentToAGoneEventIsNotReportedSaved()
{
    // The week still shows the event: Google answers the patch with the
    // deleted event, which is no success.
    GoneWorld w;
    const CalendarEvent event = shown(*w.model, u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    w.deleteElsewhere(event);
    EventDetail* detail = w.detail->eventDetail();
    TitleField* title = detail->titleField();
    title->setFocus();
    title->selectAll();
    commitText(title, u"設計レビュー（延期）"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return w.model->problem().has_value(); }));
    w.bed.settle();

    QCOMPARE(w.model->problem()->message,
             u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されています）。"
             "変更は保存されていません。"_s);
    QVERIFY(!w.model->changeNotice());
    QVERIFY(w.model->undoStack().isEmpty());
    QCOMPARE(w.writes(event), 1);
    QVERIFY(!isShown(*w.model, u"設計レビュー"_s));
    // What was typed stays, in a panel that says the event is gone.
    QCOMPARE(w.detail->eventDetail(), detail);
    QVERIFY(detail->goneShown());
    QCOMPARE(title->text(), u"設計レビュー（延期）"_s);
    QTest::keyClick(title, Qt::Key_Return);
    w.bed.settle();
    QCOMPARE(w.writes(event), 1);
}

void GoneEventPanelTest::editorOfAGoneEventKeepsItsTextAndSavesNothing()
{
    GoneWorld w;
    const CalendarEvent event = shown(*w.model, u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    w.model->setDraft(EventDraft(event));
    EventEditor* editor = w.right->editor();
    QVERIFY(editor);
    editor->titleField()->setFocus();
    editor->titleField()->selectAll();
    commitText(editor->titleField(), u"設計レビュー（第2回）"_s);
    w.deleteElsewhere(event);

    w.refresh();
    QCOMPARE(w.right->state(), RightPanel::State::Editing);
    QCOMPARE(w.right->editor(), editor);
    QVERIFY(editor->eventGone());
    QVERIFY(editor->goneLabel()->isVisibleTo(editor));
    QVERIFY(!editor->saveButton()->isEnabled());
    QCOMPARE(editor->titleField()->text(), u"設計レビュー（第2回）"_s);

    // Return in the title and Ctrl+Return save nothing.
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    QTest::keyClick(editor->titleField(), Qt::Key_Return, Qt::ControlModifier);
    w.bed.settle();
    QCOMPARE(w.writes(event), 0);
    QVERIFY(!editor->isSaving());
    QVERIFY(w.model->undoStack().isEmpty());
}

void GoneEventPanelTest::titleSentAsThePanelClosedGoesToTheClipboard()
{
    // Typed, then the panel closed at once: the title goes out as it
    // closes, Google answers with the deleted event, and no editor is left
    // to show the text in.
    GoneWorld w;
    const CalendarEvent event = shown(*w.model, u"設計レビュー"_s);
    w.select(u"設計レビュー"_s);
    w.deleteElsewhere(event);
    Pasteboard::setText(QString());
    TitleField* title = w.detail->eventDetail()->titleField();
    title->setFocus();
    title->selectAll();
    commitText(title, u"設計レビュー（延期）"_s);
    QTest::mouseClick(w.detail->closeButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.model->problem().has_value(); }));
    w.bed.settle();

    QCOMPARE(Pasteboard::text(), u"設計レビュー（延期）"_s);
    QCOMPARE(w.model->problem()->message,
             u"この予定は Google カレンダーにもうありません（ほかの端末などで削除されています）。"
             "変更は保存されていません。入力した内容はクリップボードにコピーしてあります。"_s);
    QVERIFY(!w.model->changeNotice());
    QCOMPARE(w.right->state(), RightPanel::State::Overview);
    QCOMPARE(w.writes(event), 1);
}

TESSALY_TEST_MAIN(GoneEventPanelTest)
#include "GoneEventPanelTest.moc"
