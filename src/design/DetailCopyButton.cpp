/*
 * Keeps an optional text and ties the button's visibility to it, so setDetail() is what shows and
 * hides the button.
 */
#include "design/DetailCopyButton.h"

#include "design/SecondaryButtonStyle.h"
#include "platform/Pasteboard.h"

using namespace Qt::StringLiterals;

namespace tessaly {

DetailCopyButton::DetailCopyButton(QWidget* parent)
    : QPushButton(u"詳細をコピー"_s, parent)
{
    SecondaryButtonStyle::apply(this);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_detail)
            Pasteboard::setText(*m_detail);
    });
    // Hidden explicitly, so showing the parent does not reveal a button without a detail.
    hide();
}

void DetailCopyButton::setDetail(std::optional<QString> detail)
{
    // An empty detail counts as none.
    if (detail && detail->isEmpty())
        detail.reset();
    m_detail = std::move(detail);
    setVisible(m_detail.has_value());
}

} // namespace tessaly
