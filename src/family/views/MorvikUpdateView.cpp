#include "family/views/MorvikUpdateView.h"

#include "design/BusyIndicator.h"
#include "design/FocusPlaces.h"
#include "design/FocusRing.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/PrimaryButtonStyle.h"
#include "design/SecondaryButtonStyle.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"
#include "family/views/FeedbackLabels.h"
#include "update/MorvikUpdater.h"
#include "update/ReleaseText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

constexpr int notesPadding = 10;
constexpr int progressSteps = 1000;

// The notes' backdrop: a rounded rectangle in the text colour at 5 %.
class NotesBox : public QWidget {
public:
    NotesBox()
    {
        connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = OrbanaToolsDesign::primary();
        fill.setAlphaF(0.05f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, fill);
        // The notes scroll by keys: the box shows when they have the focus.
        const QWidget* focus = QApplication::focusWidget();
        if (focus && isAncestorOf(focus) && FocusRing::shown(focus))
            FocusRing::paint(p, QRectF(rect()), 6);
    }
};

// The notes box: shows the notes with each line isolated, and copies them
// without the isolating marks.
class NotesText : public QTextEdit {
protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QTextEdit::focusInEvent(event);
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTextEdit::focusOutEvent(event);
        parentWidget()->update();
    }
    QMimeData* createMimeDataFromSelection() const override
    {
        QString text = textCursor().selection().toPlainText();
        text.remove(QChar(0x2068));
        text.remove(QChar(0x2069));
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    }
};

QString releaseTitle(const MorvikRelease& release, const QString& what)
{
    return ReleaseText::line(release.name) + u' ' + ReleaseText::line(release.version) + what;
}

QString versionWithBuild()
{
    return u"いまの版："_s + MorvikUpdater::currentVersion() + u"（"_s
         + QString::number(MorvikUpdater::currentBuild().value_or(0)) + u"）"_s;
}

} // namespace

MorvikUpdateView::MorvikUpdateView(MorvikUpdater& updater, QWidget* parent)
    : QWidget(parent)
    , m_updater(updater)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);

    m_title = feedbackLabel({}, 14, QFont::DemiBold);
    column->addWidget(m_title);
    m_detail = mutedLabel({}, 12);
    column->addWidget(m_detail);
    m_refusal = mutedLabel({}, 12);
    m_refusal->setAccessibleName(u"入れ替えられない理由"_s);
    column->addWidget(m_refusal);
    m_spinner = new BusyIndicator(BusyIndicator::Size::Small);
    column->addWidget(m_spinner, 0, Qt::AlignLeft);

    m_notesBox = new NotesBox;
    auto* notesLayout = new QVBoxLayout(m_notesBox);
    notesLayout->setContentsMargins(notesPadding, notesPadding, notesPadding, notesPadding);
    m_notes = new NotesText;
    m_notes->setReadOnly(true);
    m_notes->setAcceptRichText(false);
    // Selectable with the mouse and copied with Ctrl+C; no text caret, which
    // would promise editing (keyboard selection would draw one).
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notes->setCursorWidth(0);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->setFont(OrbanaToolsDesign::font(12));
    m_notes->document()->setDocumentMargin(0);
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_notes->viewport()->setAutoFillBackground(false);
    m_notes->setAccessibleName(u"新しい版の説明"_s);
    notesLayout->addWidget(m_notes);
    column->addWidget(m_notesBox);

    m_progress = new QProgressBar;
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    m_buttons = new QWidget;
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // One row in a fixed order; each state shows its own buttons of it.
    m_close = textButton(u"閉じる"_s, ButtonLook::Secondary);
    m_later = textButton(u"あとで"_s, ButtonLook::Secondary);
    m_atQuit = textButton(u"次に終了したときに"_s, ButtonLook::Secondary);
    m_retry = textButton(u"もう一度"_s, ButtonLook::Primary);
    m_update = textButton(u"更新する"_s, ButtonLook::Primary);
    m_restart = textButton(u"開き直して更新"_s, ButtonLook::Primary);
    for (QPushButton* b : {m_close, m_later, m_atQuit, m_retry, m_update, m_restart})
        row->addWidget(b, 0, Qt::AlignVCenter);
    column->addWidget(m_buttons);
    // In a window kept taller than the content, the content keeps to its top.
    column->addStretch(1);

    // The window this view is in, whatever window it is.
    connect(m_close, &QPushButton::clicked, this, [this] { window()->close(); });
    connect(m_later, &QPushButton::clicked, &m_updater, &MorvikUpdater::later);
    connect(m_atQuit, &QPushButton::clicked, this, [this] { m_updater.install(false); });
    connect(m_retry, &QPushButton::clicked, this, [this] { m_updater.check(true); });
    connect(m_update, &QPushButton::clicked, &m_updater, &MorvikUpdater::download);
    connect(m_restart, &QPushButton::clicked, this, [this] { m_updater.install(true); });

    setAutoFillBackground(true);
    const auto applyColours = [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, OrbanaToolsDesign::background());
        setPalette(p);
        QPalette notes = m_notes->palette();
        notes.setColor(QPalette::Base, Qt::transparent);
        notes.setColor(QPalette::Text, OrbanaToolsDesign::primary());
        m_notes->setPalette(notes);
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);

    // A button that goes with the focus hands it to the one Return
    // presses, else to the first that can be pressed; without any, the
    // window keeps it (no button it cannot see is pressed by Space).
    FocusPlaces::setNext(this, [this](const QWidget*) -> QWidget* {
        if (FocusPlaces::canHold(m_default))
            return m_default;
        for (QPushButton* b : shownButtons())
            if (FocusPlaces::canHold(b))
                return b;
        return nullptr;
    });
    connect(&m_updater, &MorvikUpdater::stateChanged, this, &MorvikUpdateView::follow);
    follow();
}

void MorvikUpdateView::follow()
{
    using Kind = UpdateState::Kind;
    const UpdateState& state = m_updater.state();
    QString title;
    QString detail;
    QList<QPushButton*> buttons;
    switch (state.kind) {
    case Kind::Idle:
    case Kind::Checking:
        title = u"新しい版を確かめています…"_s;
        break;
    case Kind::UpToDate:
        title = MorvikUpdater::appName() + u" は最新です"_s;
        detail = versionWithBuild();
        buttons = {m_close};
        break;
    case Kind::Available:
        title = releaseTitle(state.release, u" があります"_s);
        detail = u"いまの版："_s + MorvikUpdater::currentVersion();
        buttons = {m_later, m_update};
        break;
    case Kind::Downloading:
        // Once the archive is here, it is checked and unpacked: no bar then,
        // which would stand full for as long as that takes.
        title = releaseTitle(state.release,
                             state.isUnpacking ? u" を確かめて、広げています"_s : u" を取ってきています"_s);
        // Puts the release off and stops its download.
        buttons = {m_later};
        break;
    case Kind::Ready:
        title = releaseTitle(state.release, u" の準備ができました"_s);
        detail = u"取ってきたものの署名と中身を確かめました。開き直すと新しい版になります（チャットや設定はそのまま）。"_s;
        buttons = {m_atQuit, m_restart};
        break;
    case Kind::Failed:
        title = u"更新できませんでした"_s;
        detail = state.message;
        buttons = {m_close, m_retry};
        break;
    }

    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setHidden(detail.isEmpty());
    const bool unpacking = state.kind == Kind::Downloading && state.isUnpacking;
    m_spinner->setVisible(state.kind == Kind::Idle || state.kind == Kind::Checking || unpacking);
    const bool available = state.kind == Kind::Available;
    if (available && (m_notesBox->isHidden() || m_notesFor != state.release.notes))
        setNotes(state.release.notes);
    m_notesBox->setVisible(available);
    m_progress->setVisible(state.kind == Kind::Downloading && !unpacking);
    if (state.kind == Kind::Downloading)
        m_progress->setValue(int(std::lround(std::clamp(state.progress, 0.0, 1.0) * progressSteps)));

    // Return never stops a download.
    m_default = buttons.isEmpty() || state.kind == Kind::Downloading ? nullptr : buttons.last();
    // A build tree, or a folder that is not an installed application, is
    // never swapped: its install buttons are off, and a line says why.
    const std::optional<QString> refusal = state.kind == Kind::Ready ? m_updater.swapRefusal() : std::nullopt;
    m_atQuit->setEnabled(!refusal);
    m_restart->setEnabled(!refusal);
    m_refusal->setText(refusal.value_or(QString()));
    m_refusal->setHidden(!refusal);
    if (refusal && m_default == m_restart)
        m_default = nullptr;
    // The state's buttons come before the others go, so that a focused
    // button that goes hands the keyboard to one that is there (the next
    // place, above).
    if (!buttons.isEmpty())
        m_buttons->show();
    for (QPushButton* b : {m_close, m_later, m_atQuit, m_retry, m_update, m_restart})
        if (buttons.contains(b))
            b->show();
    for (QPushButton* b : {m_close, m_later, m_atQuit, m_retry, m_update, m_restart})
        if (!buttons.contains(b))
            b->hide();
    m_buttons->setHidden(buttons.isEmpty());
    // "閉じる" is the main action when it is the only one.
    const bool closeIsMain = buttons == QList<QPushButton*>{m_close};
    if (closeIsMain != m_closeIsMain) {
        m_closeIsMain = closeIsMain;
        if (closeIsMain)
            PrimaryButtonStyle::apply(m_close);
        else
            SecondaryButtonStyle::apply(m_close);
    }
    updateGeometry();
}

void MorvikUpdateView::setNotes(const QString& notes)
{
    m_notesFor = notes;
    const QString shown = ReleaseText::lines(notes);
    m_notes->setPlainText(shown);
    // As tall as the text at the box's width, up to the limit; longer notes
    // scroll inside the box.
    QTextDocument measure;
    measure.setDefaultFont(m_notes->font());
    measure.setDocumentMargin(0);
    measure.setPlainText(shown);
    measure.setTextWidth(fixedWidth - 2 * margin - 2 * notesPadding);
    const int height = int(std::ceil(measure.size().height()));
    m_notes->setFixedHeight(std::min(height, notesMaxHeight));
}

QList<QPushButton*> MorvikUpdateView::shownButtons() const
{
    QList<QPushButton*> shown;
    for (QPushButton* b : {m_close, m_later, m_atQuit, m_retry, m_update, m_restart})
        if (!b->isHidden() && !m_buttons->isHidden())
            shown.append(b);
    return shown;
}

QSize MorvikUpdateView::sizeHint() const
{
    QLayout* l = layout();
    const int height = l->hasHeightForWidth() ? l->totalHeightForWidth(fixedWidth) : l->totalSizeHint().height();
    return {fixedWidth, height};
}

void MorvikUpdateView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default) {
        m_default->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QAbstractButton* MorvikUpdateView::closingButton() const
{
    const QList<QPushButton*> shown = shownButtons();
    for (QPushButton* b : {m_later, m_close})
        if (shown.contains(b))
            return b;
    return nullptr;
}

} // namespace tessaly
