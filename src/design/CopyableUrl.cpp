/*
 * Shows a URL in a field beside a button that copies the field's text and confirms it in its own
 * label. The constructor fills the field through setUrl(), the one place where the address
 * changes, so it does so after both widgets exist.
 */
#include "design/CopyableUrl.h"

#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "platform/Pasteboard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tessaly {

CopyableUrl::CopyableUrl(const QUrl& url, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit)
    , m_copy(textButton(u"URL をコピー"_s, ButtonLook::Secondary))
{
    m_field->setReadOnly(true);
    m_field->setFont(OrbanaToolsDesign::font(12));
    m_field->setAccessibleName(accessibleName);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        Pasteboard::setText(m_field->text());
        m_copy->setText(u"コピーしました"_s);
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    setUrl(url);
}

void CopyableUrl::setUrl(const QUrl& url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    // Setting the same URL again leaves the label alone, so a confirmation of its copy stays; a
    // new URL brings the original label back.
    if (m_field->text() == text)
        return;
    m_field->setText(text);
    // A long address shows its beginning, not its end.
    m_field->setCursorPosition(0);
    m_copy->setText(u"URL をコピー"_s);
}

} // namespace tessaly
