/*
 * Builds the form's editing and thank-you pages and keeps them in step with the client's form
 * state. Data runs in a circle: what the user does is written to m_state, its change signals call
 * follow(), and follow() brings the widgets to what the state holds. Sending also goes through
 * m_state, so the widgets hold no result of their own. Both pages must exist before follow() first
 * runs, since it uses widgets from each.
 */
#include "family/views/MorvikFeedbackForm.h"

#include "design/FocusPlaces.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SegmentedPicker.h"
#include "design/SymbolMark.h"
#include "design/TextButton.h"
#include "design/WidgetAccessible.h"
#include "design/WrapLabel.h"
#include "family/FeedbackFormState.h"
#include "family/MorvikFeedback.h"
#include "family/views/FeedbackLabels.h"
#include "design/OutlinedTextEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// Both pages share these margins and this spacing, so the content starts at the same place when
// one replaces the other.
QVBoxLayout* pageLayout(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    return column;
}

} // namespace

// The client and its form state are kept by reference, so both must outlive this widget.
MorvikFeedbackForm::MorvikFeedbackForm(MorvikFeedback& client, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
    , m_state(client.form())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_editing = makeEditingPage();
    m_done = makeDonePage();
    column->addWidget(m_editing);
    column->addWidget(m_done);
    // In a window kept taller than the content, the content keeps to its top.
    column->addStretch(1);
    setAutoFillBackground(true);
    // The background is filled from the palette, so a repaint alone would keep the old colour: the
    // palette has to be set anew, once now and again at each change of appearance.
    const auto applyColours = [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, OrbanaToolsDesign::background());
        setPalette(p);
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);

    // The keyboard of a page that goes goes to the page that comes: the
    // thank-you page's "閉じる", the form's text. A button that turns off
    // while sending hands it to the form's nearest control.
    FocusPlaces::setNext(this, [this](const QWidget* going) -> QWidget* {
        if (going == m_editing || going == m_done)
            return m_state.done() ? static_cast<QWidget*>(m_close) : m_text;
        return nullptr;
    });
    // The braced list deduces a single type, so a signal added here must have the same signature
    // as the others. Each one leads to the same full refresh, which is why follow() compares
    // before it changes text or pages.
    for (auto signal : {&FeedbackFormState::kindChanged, &FeedbackFormState::textChanged,
                        &FeedbackFormState::nameChanged, &FeedbackFormState::sendingChanged,
                        &FeedbackFormState::problemChanged, &FeedbackFormState::doneChanged,
                        &FeedbackFormState::canSendChanged})
        connect(&m_state, signal, this, &MorvikFeedbackForm::follow);
    // The state may already hold text or a finished send from an earlier window, and no signal
    // announces that, so it is brought in here.
    follow();
}

QWidget* MorvikFeedbackForm::makeEditingPage()
{
    auto* page = new QWidget;
    QVBoxLayout* column = pageLayout(page);
    column->addWidget(feedbackLabel(MorvikFeedback::appName() + u" への要望・不具合"_s, 16, QFont::Bold));
    column->addWidget(mutedLabel(u"ペモが読んで、取り入れるものは開発のやることに入れます。"_s, 12));

    QList<QPair<QString, int>> segments;
    const QStringList kinds = FeedbackFormState::kinds();
    // A segment's value is its place in kinds(). The handler below turns it back into a kind and
    // follow() does the reverse, so both depend on the order staying the same.
    for (int i = 0; i < kinds.size(); ++i)
        segments.append({kinds[i], i});
    m_kind = new SegmentedPicker(segments);
    m_kind->setAccessibleName(u"種類"_s);
    connect(m_kind, &SegmentedPicker::chosen, this, [this](int index) {
        const QStringList kinds = FeedbackFormState::kinds();
        if (index >= 0 && index < kinds.size())
            m_state.setKind(kinds[index]);
    });
    column->addWidget(m_kind, 0, Qt::AlignLeft);

    column->addWidget(mutedLabel(u"内容"_s, 12));
    m_text = new OutlinedTextEdit;
    m_text->setFont(OrbanaToolsDesign::font(13));
    m_text->setMinimumHeight(130);
    m_text->setFixedHeight(130);
    // Tab moves on to the next control instead of typing a tab character into the text.
    m_text->setTabChangesFocus(true);
    m_text->setAccessibleName(u"内容"_s);
    // textChanged also comes when the program sets the text, so follow() blocks the editor's
    // signals while it does so.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_state.setText(m_text->toPlainText()); });
    column->addWidget(m_text);

    column->addWidget(mutedLabel(u"送る人（任意）"_s, 12));
    m_name = new QLineEdit;
    m_name->setPlaceholderText(u"名前（書かなくても送れます）"_s);
    m_name->setFont(OrbanaToolsDesign::font(13));
    // Read by its label, as the text above it is.
    m_name->setAccessibleName(u"送る人（任意）"_s);
    // textEdited comes only from the user's typing, not from setText(), so follow() can fill this
    // field without blocking its signals.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) { m_state.setName(name); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { m_state.send(); });
    column->addWidget(m_name);

    column->addWidget(mutedLabel(u"一緒に送るもの：アプリの名前と版（"_s + MorvikFeedback::appName() + u' '
                                     + MorvikFeedback::version() + u"）・"_s + MorvikFeedback::osVersion()
                                     + u"・送った日時。ファイルや画面の中身は送りません。"_s,
                                 11));
    // Whatever the service said, as plain text.
    m_problem = feedbackLabel({}, 12, QFont::Normal, [] { return OrbanaToolsDesign::warning(); });
    column->addWidget(m_problem);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = textButton(u"やめる"_s, ButtonLook::Secondary);
    connect(m_cancel, &QPushButton::clicked, this, &MorvikFeedbackForm::closeWindow);
    buttons->addWidget(m_cancel);
    m_send = textButton(u"送る"_s, ButtonLook::Primary);
    connect(m_send, &QPushButton::clicked, this, [this] { m_state.send(); });
    buttons->addWidget(m_send);
    column->addLayout(buttons);
    return page;
}

QWidget* MorvikFeedbackForm::makeDonePage()
{
    auto* page = new QWidget;
    // What a screen reader says as it appears: the sent state.
    WidgetAccessible::setRole(page, QAccessible::AlertMessage, u"送りました"_s);
    QVBoxLayout* column = pageLayout(page);
    column->addWidget(new SymbolMark(u"checkmark.circle.fill"_s, 34, [] { return OrbanaToolsDesign::accent(); }, 40),
                      0, Qt::AlignLeft);
    column->addWidget(feedbackLabel(u"送りました"_s, 16, QFont::Bold));
    column->addWidget(mutedLabel(u"ありがとうございます。ペモが読んでから、開発のやることに入れます。"
                                 u"送った要望は、メニューの「送った要望…」で、受け付け中・取り入れた・見送った が見られます。"_s,
                                 12));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_showList = textButton(u"送った要望を見る"_s, ButtonLook::Secondary);
    // m_client is read after the close, so the window must not delete this widget within close();
    // Qt's own delete-on-close puts the deletion off until later.
    connect(m_showList, &QPushButton::clicked, this, [this] {
        closeWindow();
        m_client.showList();
    });
    buttons->addWidget(m_showList);
    buttons->addStretch(1);
    m_another = textButton(u"もう1つ送る"_s, ButtonLook::Secondary);
    // The order matters: while the editing page is hidden the editor cannot take the focus, so the
    // state has to bring the page back first.
    connect(m_another, &QPushButton::clicked, this, [this] {
        m_state.startAnother();
        m_text->setFocus();
    });
    buttons->addWidget(m_another);
    m_close = textButton(u"閉じる"_s, ButtonLook::Primary);
    // The only button that calls finish(). "送った要望を見る" closes the window without it, so the state
    // is left as it was.
    connect(m_close, &QPushButton::clicked, this, [this] {
        m_state.finish();
        closeWindow();
    });
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    return page;
}

void MorvikFeedbackForm::follow()
{
    const bool done = m_state.done();
    // isHidden() is about the page's own flag, so the test also holds while the window is not
    // shown, when isVisible() would be false for both pages. Testing both pages also catches the
    // first call, when they have not yet been set against each other.
    if (m_editing->isHidden() != done || m_done->isHidden() == done) {
        // The page that comes first, then the one that goes (whose focus
        // goes to the one that came, the next place above).
        QWidget* comes = done ? m_done : m_editing;
        QWidget* goes = done ? m_editing : m_done;
        comes->show();
        goes->hide();
        // sizeHint() measures the page that is showing, so the layout around this widget has to
        // ask for it again.
        updateGeometry();
        // Sent: the thank-you page is told as it appears.
        if (done)
            tellShown(m_done);
    }
    {
        // The picker only mirrors the state here and must not report it back as the user's choice.
        // A kind that is not in kinds() arrives as -1.
        const QSignalBlocker block(m_kind);
        m_kind->setValue(int(FeedbackFormState::kinds().indexOf(m_state.kind())));
    }
    // Each typed letter comes back here through textChanged and the state. Setting the same text
    // again would put the cursor at the start and drop the undo history, so the editor is touched
    // only when the two differ.
    if (m_text->toPlainText() != m_state.text()) {
        const QSignalBlocker block(m_text);
        m_text->setPlainText(m_state.text());
    }
    // Compared for the same reason: setText() would move the cursor to the end while the user
    // types in the middle of the name.
    if (m_name->text() != m_state.name())
        m_name->setText(m_state.name());
    m_send->setText(m_state.sending() ? u"送っています…"_s : u"送る"_s);
    m_send->setEnabled(m_state.canSend());
    const QString problem = m_state.problem().value_or(QString());
    // Both the text and the visibility are compared, so the size is measured again only when the
    // label changes. Without a problem the label is hidden and takes no room in the column.
    if (m_problem->text() != problem || m_problem->isHidden() != problem.isEmpty()) {
        m_problem->setText(problem);
        m_problem->setHidden(problem.isEmpty());
        updateGeometry();
    }
}

void MorvikFeedbackForm::closeWindow()
{
    window()->close();
}

QSize MorvikFeedbackForm::sizeHint() const
{
    QLayout* l = layout();
    // The wrapping labels know their height only for a given width, so the layout is asked for its
    // height at the fixed 480. The plain size hint serves a layout whose height does not depend on
    // its width.
    const int height = l->hasHeightForWidth() ? l->totalHeightForWidth(fixedWidth) : l->totalSizeHint().height();
    return {fixedWidth, height};
}

void MorvikFeedbackForm::keyPressEvent(QKeyEvent* event)
{
    // Return presses the default button: "閉じる" on the thank-you page,
    // "送る" while editing (the text editor keeps Return for new lines).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() runs the button's own handler, so Return both finishes the form and closes the
        // window, as the mouse does.
        if (m_state.done())
            m_close->click();
        else
            m_state.send();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MorvikFeedbackForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // On the thank-you page the editor is hidden, so the focus is left where it is.
    if (!m_state.done())
        m_text->setFocus(Qt::OtherFocusReason);
}

QAbstractButton* MorvikFeedbackForm::closingButton() const
{
    // "やめる" keeps what was typed. "閉じる" of the thank-you page also
    // empties the form, which a key should not do on the user's behalf.
    return m_state.done() ? nullptr : m_cancel;
}

} // namespace tessaly
