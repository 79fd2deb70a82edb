/*
 * Puts two small buttons at the left of one line and hands their clicks straight to the client. It
 * keeps no reference to the client and no state besides the buttons.
 */
#include "family/views/MorvikFeedbackSettings.h"

#include "design/OrbanaToolsDesign.h"
#include "design/TextButton.h"
#include "family/MorvikFeedback.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tessaly {

MorvikFeedbackSettings::MorvikFeedbackSettings(MorvikFeedback& client, QWidget* parent)
    : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    m_form = textButton(u"要望・不具合を送る…"_s, ButtonLook::Secondary);
    m_list = textButton(u"送った要望…"_s, ButtonLook::Secondary);
    for (QPushButton* b : {m_form, m_list}) {
        b->setFont(OrbanaToolsDesign::font(11));
        line->addWidget(b, 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    // The client is the receiver, so the connection ends with whichever of the two goes first.
    connect(m_form, &QPushButton::clicked, &client, &MorvikFeedback::showForm);
    connect(m_list, &QPushButton::clicked, &client, &MorvikFeedback::showList);
}

} // namespace tessaly
