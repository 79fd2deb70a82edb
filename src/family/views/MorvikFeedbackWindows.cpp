/*
 * Ties the feedback client's request signals to two windows. Each window gets a builder that makes
 * its content around the client, run at the window's first show().
 */
#include "family/views/MorvikFeedbackWindows.h"

#include "family/MorvikFeedback.h"
#include "family/views/MorvikFeedbackForm.h"
#include "family/views/MorvikFeedbackList.h"
#include "family/views/MorvikFeedbackWindow.h"

using namespace Qt::StringLiterals;

namespace tessaly {

MorvikFeedbackWindows::MorvikFeedbackWindows(MorvikFeedback& client, QObject* parent)
    : QObject(parent)
    , m_form(new MorvikFeedbackWindow(u"要望・不具合を送る"_s, [&client] { return new MorvikFeedbackForm(client); }, this))
    , m_list(new MorvikFeedbackWindow(u"送った要望"_s, [&client] { return new MorvikFeedbackList(client); }, this))
{
    // Connected to show() itself, so a repeated request raises the existing window instead of
    // making another.
    connect(&client, &MorvikFeedback::formRequested, m_form, &MorvikFeedbackWindow::show);
    connect(&client, &MorvikFeedback::listRequested, m_list, &MorvikFeedbackWindow::show);
}

MorvikFeedbackWindows::~MorvikFeedbackWindows() = default;

void MorvikFeedbackWindows::setOwner(QWidget* owner)
{
    m_form->setOwner(owner);
    m_list->setOwner(owner);
}

} // namespace tessaly
