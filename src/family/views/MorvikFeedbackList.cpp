/*
 * Keeps a header, an empty hint and a scrolling column of rows in step with the client's sent
 * list. The constructor builds the fixed parts and calls rebuild() once; after that only the
 * client's sentChanged signal calls it, so the reload button merely asks the client and changes no
 * row itself. rebuild() replaces the rows and announces the new size. RowScroll turns the rows'
 * height into a capped hint, which the column adds up for sizeHint().
 */
#include "family/views/MorvikFeedbackList.h"

#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "family/MorvikFeedback.h"
#include "family/views/FeedbackLabels.h"
#include "family/views/MorvikFeedbackRow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

namespace {

// A scroll area as tall as its rows, up to a limit.
class RowScroll : public QScrollArea {
public:
    explicit RowScroll(int maxHeight)
        : m_maxHeight(maxHeight)
    {
    }
    // Wrapped text has no height until its width is known, so the layout is asked at 520 - 2 * 22
    // = 476 pixels. With a limit of 420, rows 300 tall give 300, and rows 900 tall give 420 and
    // scroll. Without content the hint is 0 by 0.
    QSize sizeHint() const override
    {
        QWidget* content = widget();
        if (!content || !content->layout())
            return {0, 0};
        // The rows span the list's width inside its margins.
        const int width = MorvikFeedbackList::fixedWidth - 2 * MorvikFeedbackList::margin;
        QLayout* l = content->layout();
        const int height = l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height();
        return {width, std::min(height, m_maxHeight)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_maxHeight;
};

} // namespace

MorvikFeedbackList::MorvikFeedbackList(MorvikFeedback& client, QWidget* parent)
    : QWidget(parent)
    , m_client(client)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    WrapLabel* title = feedbackLabel(u"送った要望"_s, 16, QFont::Bold);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_reload = textButton(u"読み直す"_s, ButtonLook::Secondary);
    connect(m_reload, &QPushButton::clicked, this, [this] { m_client.refresh(); });
    header->addWidget(m_reload, 0, Qt::AlignVCenter);
    m_new = textButton(u"新しく送る…"_s, ButtonLook::Secondary);
    connect(m_new, &QPushButton::clicked, this, [this] { m_client.showForm(); });
    header->addWidget(m_new, 0, Qt::AlignVCenter);
    for (QPushButton* small : {m_reload, m_new})
        small->setFont(OrbanaToolsDesign::font(11));
    column->addLayout(header);

    m_empty = mutedLabel(u"まだ送っていません。メニューの「要望・不具合を送る…」から送れます。"_s, 12);
    column->addWidget(m_empty);

    m_rows = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(8);
    m_scroll = new RowScroll(maxListHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_rows);
    m_scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns this fill on, so it has to be turned off after that call for the list's
    // own background to show through.
    m_rows->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    // In a window kept taller than the content, the content keeps to its top.
    column->addStretch(1);

    setAutoFillBackground(true);
    // The palette holds a fixed colour, so it is filled again whenever the appearance changes.
    const auto applyColours = [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, OrbanaToolsDesign::background());
        setPalette(p);
    };
    applyColours();
    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, applyColours);

    connect(&m_client, &MorvikFeedback::sentChanged, this, &MorvikFeedbackList::rebuild);
    rebuild();
}

QList<MorvikFeedbackRow*> MorvikFeedbackList::rows() const
{
    return m_rows->findChildren<MorvikFeedbackRow*>(Qt::FindDirectChildrenOnly);
}

void MorvikFeedbackList::rebuild()
{
    // Rows are deleted before the layout items, because deleting an item from takeAt() leaves its
    // widget alive. They go at once, so rows() finds only the new ones afterwards.
    for (MorvikFeedbackRow* row : rows())
        delete row;
    while (QLayoutItem* item = m_rowLayout->takeAt(0))
        delete item;
    for (const MorvikFeedbackSent& item : m_client.sent())
        m_rowLayout->addWidget(new MorvikFeedbackRow(item));
    m_rowLayout->addStretch(1);
    m_empty->setHidden(!m_client.sent().isEmpty());
    // RowScroll's hint depends on the rows, so the size cached by the column is dropped here. That
    // also posts the layout request on which a MorvikFeedbackWindow resizes itself.
    m_scroll->updateGeometry();
    updateGeometry();
}

QSize MorvikFeedbackList::sizeHint() const
{
    QLayout* l = layout();
    const int height = l->hasHeightForWidth() ? l->totalHeightForWidth(fixedWidth) : l->totalSizeHint().height();
    return {fixedWidth, height};
}

} // namespace tessaly
