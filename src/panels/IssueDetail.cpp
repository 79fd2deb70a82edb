#include "panels/IssueDetail.h"

#include "design/BusyIndicator.h"
#include "design/FocusPlaces.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "design/SelectableLabel.h"
#include "design/WrapLabel.h"
#include "github/DueMarker.h"
#include "github/GitHubModel.h"
#include "issues/views/CloseIssueSheet.h"
#include "issues/views/MarkdownView.h"
#include "issues/views/ScrivelButton.h"
#include "panels/CommentView.h"
#include "panels/DetailLayout.h"
#include "panels/DetailLine.h"
#include "panels/DueLine.h"
#include "panels/GitHubLinkButton.h"
#include "panels/IssueBodyArea.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// The view's column stands 6 pixels further out than its text, so that the
// body's hover fill can reach beyond the text: everything else is placed
// `side` pixels in from it.
constexpr int issueReach = 6;

QString numberText(const GitHubIssue& issue, bool closed)
{
    QString text = issue.repo + u'#' + QString::number(issue.number);
    if (closed)
        text += u"（閉じています）"_s;
    return text;
}

QString numberSymbol(bool closed)
{
    return closed ? u"checkmark.circle.fill"_s : u"number"_s;
}

} // namespace

QString IssueDetail::emptyBodyText()
{
    return u"（本文はありません。押すと書けます）"_s;
}

QString IssueDetail::editorNote()
{
    return u"Markdown で書けます。欄を離れると GitHub に送ります。"_s;
}

QString IssueDetail::normalised(const QString& body)
{
    QString text = body;
    text.replace(u"\r\n"_s, u"\n"_s);
    return DueMarker::write(text, std::nullopt);
}

IssueDetail::IssueDetail(GitHubModel& github, GitHubIssue issue, std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_github(&github)
    , m_issue(std::move(issue))
    , m_done(std::move(done))
    , m_title(new SelectableLabel)
    , m_number(new DetailLine(numberSymbol(m_issue.closed.value_or(false)),
                              numberText(m_issue, m_issue.closed.value_or(false))))
    , m_dueLine(new DueLine(std::nullopt, false, [this](std::optional<QDateTime> day) { setDue(std::move(day)); },
                            github.clock()))
    , m_labels(new DetailLine(u"tag"_s, QString()))
    , m_milestone(new DetailLine(u"flag"_s, QString()))
    , m_close(textButton(u"イシューを閉じる…"_s, ButtonLook::Secondary))
    , m_closeProgress(new BusyIndicator(BusyIndicator::Size::Mini))
    , m_scrivel(new ScrivelButton(current()))
    , m_link(new GitHubLinkButton(detailview::webAddress(m_issue.url), u"GitHub で開く"_s, 15))
    , m_failureLabel(detailview::label(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::red(); }))
    , m_bodyProgress(new BusyIndicator(BusyIndicator::Size::Mini))
    , m_hint(detailview::label(u"押すと直せます"_s, 11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); }))
    , m_loading(new BusyIndicator(BusyIndicator::Size::Small))
    , m_loadFailureLabel(detailview::label(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::red(); }))
    , m_editBox(new QWidget)
    , m_editor(new QPlainTextEdit)
    , m_bodyArea(new IssueBodyArea)
    , m_commentsBox(new QWidget)
    , m_commentsColumn(detailview::columnOf(m_commentsBox, 14))
    , m_commentsHeading(detailview::label(QString(), 12, QFont::DemiBold, [] { return OrbanaToolsDesign::muted(); }))
    , m_more(detailview::label(QString(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); }))
{
    // A long body makes the view grow at its bottom a batch at a time:
    // what is in sight above is not painted again for that.
    setAttribute(Qt::WA_StaticContents);

    // 1. The title.
    m_title->setFont(OrbanaToolsDesign::font(18, QFont::Bold));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // 2. The facts.
    auto* facts = new QWidget;
    auto* factsColumn = detailview::columnOf(facts, 6);
    factsColumn->addLayout(detailview::inset(m_number, issueReach));
    // The due line's own fill reaches 4 beyond its symbol.
    factsColumn->addLayout(detailview::inset(m_dueLine, issueReach - 4));
    factsColumn->addLayout(detailview::inset(m_labels, issueReach));
    factsColumn->addLayout(detailview::inset(m_milestone, issueReach));

    // 3. The actions.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(issueReach, 0, issueReach, 0);
    actions->setSpacing(8);
    actions->addWidget(m_close, 0, Qt::AlignVCenter);
    actions->addWidget(m_closeProgress, 0, Qt::AlignVCenter);
    actions->addWidget(m_scrivel, 0, Qt::AlignVCenter);
    actions->addWidget(m_link, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    connect(m_close, &QPushButton::clicked, this, &IssueDetail::openCloseSheet);

    // 5. The body heading.
    auto* bodyHeading = new QHBoxLayout;
    bodyHeading->setContentsMargins(issueReach, 0, issueReach, 0);
    bodyHeading->setSpacing(6);
    bodyHeading->addWidget(detailview::insetTop(DetailLine::section(u"本文"_s), 4), 0, Qt::AlignVCenter);
    bodyHeading->addWidget(detailview::insetTop(m_bodyProgress, 4), 0, Qt::AlignVCenter);
    bodyHeading->addStretch(1);
    bodyHeading->addWidget(detailview::insetTop(m_hint, 4), 0, Qt::AlignVCenter);
    m_hint->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    // 6. The body: loading, its failure, the editor or the rendered text.
    m_editor->setFont(OrbanaToolsDesign::font(13));
    m_editor->setMinimumHeight(200);
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(u"本文"_s);
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { m_editorTouched = true; });
    auto* editColumn = detailview::columnOf(m_editBox, 6);
    editColumn->addWidget(m_editor);
    editColumn->addWidget(detailview::label(editorNote(), 11.5, QFont::Normal, [] { return OrbanaToolsDesign::muted(); }));
    connect(m_bodyArea, &IssueBodyArea::clicked, this, [this] { startEditing(); });
    connect(m_bodyArea, &IssueBodyArea::pressedByKeys, this, [this] { startEditing(true); });
    // The body and its editor take each other's place, and the focus with
    // it; Escape in the editor ends the edit (and only that).
    FocusPlaces::setNext(this, [this](const QWidget* going) -> QWidget* {
        if (going != m_bodyArea && going != m_editBox && !(going && m_editBox->isAncestorOf(going)))
            return nullptr;
        return m_editing ? static_cast<QWidget*>(m_editor) : m_bodyArea;
    });
    FocusPlaces::setEscape(m_editor, [this] {
        if (!m_editing)
            return false;
        commitBody();
        return true;
    });

    // 7. The comments.
    m_commentsColumn->addWidget(detailview::insetTop(m_commentsHeading, 4));
    m_commentsColumn->addWidget(m_more);

    auto* column = detailview::columnOf(this, 14, QMargins(14 - issueReach, 14, 14 - issueReach, 14));
    column->addLayout(detailview::inset(m_title, issueReach));
    column->addWidget(facts);
    column->addLayout(actions);
    column->addLayout(detailview::inset(m_failureLabel, issueReach));
    column->addLayout(bodyHeading);
    column->addLayout(detailview::inset(m_loading, issueReach, Qt::AlignLeft));
    column->addLayout(detailview::inset(m_loadFailureLabel, issueReach));
    column->addLayout(detailview::inset(m_editBox, issueReach));
    column->addWidget(m_bodyArea);
    column->addLayout(detailview::inset(m_commentsBox, issueReach));
    column->addStretch(1);

    auto recolour = [this] {
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, OrbanaToolsDesign::primary());
        palette.setColor(QPalette::Text, OrbanaToolsDesign::primary());
        m_title->setPalette(palette);
        QColor outline = OrbanaToolsDesign::accent();
        outline.setAlphaF(0.6);
        m_editor->setStyleSheet(
            u"QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; padding: 4px; }"_s
                .arg(OrbanaToolsDesign::surface().name(QColor::HexArgb), OrbanaToolsDesign::primary().name(QColor::HexArgb),
                     outline.name(QColor::HexArgb)));
    };
    recolour();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, recolour);

    // The due day shown first is the store's.
    m_due = current().due;
    m_wasListed = listed();
    connect(&github, &GitHubModel::issuesChanged, this, &IssueDetail::followStore);
    connect(&github, &GitHubModel::closingChanged, this, [this](const QString& id) {
        if (id == m_issue.id)
            refresh();
    });
    refresh();
    load();
}

IssueDetail::~IssueDetail()
{
    // The editor's focus changes while the view goes are no leaving of it;
    // an edit still open is sent all the same.
    m_editor->removeEventFilter(this);
    m_leaving = true;
    commitBody();
    if (m_sheet)
        m_sheet->deleteLater();
    // A long body's editor text goes in a later pass, not in the one that
    // shows the next item (the editor is gone by then).
    for (QTextDocument* text : findChildren<QTextDocument*>(Qt::FindDirectChildrenOnly)) {
        text->setParent(nullptr);
        text->deleteLater();
    }
}

GitHubIssue IssueDetail::current() const
{
    if (m_github) {
        if (std::optional<GitHubIssue> stored = m_github->issue(m_issue.id))
            return *stored;
    }
    return m_issue;
}

bool IssueDetail::closed() const
{
    return m_issue.closed.value_or(false) || current().closed.value_or(false);
}

bool IssueDetail::listed() const
{
    if (!m_github)
        return false;
    const QList<GitHubIssue>& open = m_github->issues();
    return std::any_of(open.cbegin(), open.cend(), [&](const GitHubIssue& it) { return it.id == m_issue.id; });
}

bool IssueDetail::editable() const
{
    // An issue the store never listed (one of a milestone's, say) is taken
    // as given; one it listed and no longer does was closed or went.
    return m_github && !closed() && (listed() || !m_wasListed);
}

QString IssueDetail::draft() const
{
    return m_editor->toPlainText();
}

MarkdownView* IssueDetail::bodyView() const
{
    return qobject_cast<MarkdownView*>(m_bodyArea->content());
}

bool IssueDetail::hintShown() const
{
    return !m_hint->isHidden();
}

bool IssueDetail::bodyProgressShown() const
{
    return !m_bodyProgress->isHidden();
}

bool IssueDetail::closeProgressShown() const
{
    return !m_closeProgress->isHidden();
}

CloseIssueSheet* IssueDetail::closeSheet() const
{
    return m_sheet;
}

QList<CommentView*> IssueDetail::comments() const
{
    return m_commentsBox->findChildren<CommentView*>(Qt::FindDirectChildrenOnly);
}

void IssueDetail::followStore()
{
    m_wasListed = m_wasListed || listed();
    // The store's due day, unless a due change of this view is on its way
    // (its end decides what is shown).
    if (m_dueSaves == 0)
        m_due = current().due;
    refresh();
}

void IssueDetail::refresh()
{
    if (m_leaving)
        return;
    const GitHubIssue now = current();
    const bool isClosed = closed();
    const bool canEdit = editable();
    m_title->setText(now.title);
    m_number->setSymbol(numberSymbol(isClosed));
    m_number->setValue(numberText(now, isClosed));
    m_close->setVisible(canEdit);
    m_closeProgress->setVisible(canEdit && m_github->closing(m_issue.id));
    m_dueLine->setDue(m_due);
    m_dueLine->setSaving(savingDue());
    m_dueLine->setEnabled(canEdit);
    const bool hasLabels = now.labels && !now.labels->isEmpty();
    m_labels->setVisible(hasLabels);
    m_labels->setValue(hasLabels ? now.labels->join(u'・') : QString());
    m_milestone->setVisible(now.milestone.has_value());
    m_milestone->setValue(now.milestone.value_or(QString()));
    m_scrivel->setIssue(now);
    showFailure();
    showBody();
}

void IssueDetail::showFailure()
{
    m_failureLabel->setText(m_failure.value_or(QString()));
    m_failureLabel->setVisible(m_failure.has_value());
}

void IssueDetail::showBody()
{
    const bool loaded = m_detail.has_value();
    m_bodyProgress->setVisible(savingBody());
    m_hint->setVisible(loaded && !m_editing && editable());
    m_loading->setVisible(!loaded && !m_loadFailure);
    m_loadFailureLabel->setVisible(!loaded && m_loadFailure);
    m_loadFailureLabel->setText(m_loadFailure.value_or(QString()));
    if (loaded && !m_editing) {
        // The editor goes before the body comes: shown beside the editor of
        // its own text, a long body took seconds and hundreds of megabytes
        // to come. The focus the editor had goes to the body.
        const QWidget* focus = QApplication::focusWidget();
        const bool hadFocus = focus && (focus == m_editBox || m_editBox->isAncestorOf(focus));
        m_editBox->setVisible(false);
        m_bodyArea->setVisible(true);
        if (hadFocus)
            FocusPlaces::handTo(m_bodyArea);
    } else {
        // The one that comes first, then the one that goes (its focus goes
        // to the one that came: see the next place).
        m_editBox->setVisible(loaded && m_editing);
        m_bodyArea->setVisible(false);
    }
    m_commentsBox->setVisible(loaded);
    if (!loaded || m_shownBody == m_original)
        return;
    m_shownBody = m_original;
    if (m_original.isEmpty()) {
        m_bodyArea->setContent(detailview::label(emptyBodyText(), 13, QFont::Normal, [] { return OrbanaToolsDesign::muted(); }));
        return;
    }
    // A long body was read aside when it was loaded.
    MarkdownView* view = nullptr;
    if (m_readBody && m_readBody->first == m_original)
        view = new MarkdownView(m_readBody->second);
    else
        view = new MarkdownView(m_original, m_issue.repo);
    m_readBody.reset();
    connect(view, &MarkdownView::linkClicked, this, &IssueDetail::openLink);
    m_bodyArea->setContent(view);
    // The editor's text of a long body is made aside at once, so that it is
    // ready by the time a click asks for it (the passes that make the body's
    // blocks keep to their time whatever else runs).
    prepareEditorText();
}

void IssueDetail::showComments()
{
    for (CommentView* old : comments())
        delete old;
    if (!m_detail)
        return;
    const IssueDetailData& data = *m_detail;
    m_commentsHeading->setText(data.commentCount == 0 ? u"コメントはありません"_s
                                                      : u"コメント（"_s + QString::number(data.commentCount) + u"）"_s);
    int at = 1; // after the heading
    for (const IssueComment& comment : data.comments) {
        auto* view = new CommentView(comment, m_issue.repo);
        connect(view->text(), &MarkdownView::linkClicked, this, &IssueDetail::openLink);
        m_commentsColumn->insertWidget(at++, view);
    }
    const qint64 rest = data.commentCount - data.comments.size();
    m_more->setVisible(rest > 0);
    m_more->setText(u"ほか "_s + QString::number(rest) + u" 件は GitHub で見てください"_s);
}

void IssueDetail::openLink(const QUrl& url)
{
    // Bodies are written by anyone: web and mail links only, never a
    // hand-off to another application.
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
        UrlOpener::open(url);
}

} // namespace tessaly
