#include "design/ConfirmDialog.h"

#include "design/CloseKeys.h"
#include "design/DestructiveButtonStyle.h"
#include "design/OrbanaAppearance.h"
#include "design/OrbanaToolsDesign.h"
#include "design/SecondaryButtonStyle.h"
#include "design/TextButton.h"
#include "design/WrapLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tessaly {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& message, QList<Button> buttons,
                             std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent)
    , m_title(title)
    , m_message(new WrapLabel(message))
    , m_answers(std::move(buttons))
    , m_onDismiss(std::move(onDismiss))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);

    auto* heading = new WrapLabel(title);
    heading->setFont(OrbanaToolsDesign::font(14, QFont::Bold));
    heading->setColour([] { return OrbanaToolsDesign::primary(); });
    m_message->setFont(OrbanaToolsDesign::font(13));
    m_message->setColour([] { return OrbanaToolsDesign::muted(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    column->addWidget(heading);
    column->addWidget(m_message);
    column->addSpacing(8);

    // One button a line, the width of the dialog, as the desktop's
    // confirmation sheets have them; the cancelling one comes last.
    for (qsizetype i = 0; i < m_answers.size(); ++i) {
        const Button& choice = m_answers.at(i);
        auto* b = new QPushButton(verbatim(choice.text), this);
        if (choice.role == Role::Destructive)
            DestructiveButtonStyle::apply(b);
        else
            SecondaryButtonStyle::apply(b);
        // Return must not answer on the user's behalf.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, [this, i] { answer(int(i)); });
        column->addWidget(b);
        m_buttons.append(b);
    }
    setFixedWidth(380);
    CloseKeys::install(this);

    connect(OrbanaAppearance::instance(), &OrbanaAppearance::changed, this, qOverload<>(&QWidget::update));
}

QString ConfirmDialog::message() const
{
    return m_message->text();
}

QPushButton* ConfirmDialog::button(const QString& text) const
{
    for (qsizetype i = 0; i < m_answers.size(); ++i)
        if (m_answers.at(i).text == text)
            return m_buttons.at(i);
    return nullptr;
}

QStringList ConfirmDialog::buttonTexts() const
{
    QStringList out;
    for (const Button& b : m_answers)
        out << b.text;
    return out;
}

ConfirmDialog::Role ConfirmDialog::role(const QString& text) const
{
    for (const Button& b : m_answers)
        if (b.text == text)
            return b.role;
    return Role::Plain;
}

void ConfirmDialog::answer(int index)
{
    if (m_done)
        return;
    // Decided now: whatever the action changes (it may withdraw the very
    // question shown here), the dismissal does not run after it.
    m_done = true;
    const std::function<void()> action = m_answers.at(index).action;
    if (action)
        action();
    done(QDialog::Accepted);
}

void ConfirmDialog::reject()
{
    if (!m_done) {
        m_done = true;
        if (m_onDismiss)
            m_onDismiss();
    }
    QDialog::reject();
}

void ConfirmDialog::closeQuietly()
{
    m_done = true;
    QDialog::reject();
}

void ConfirmDialog::showEvent(QShowEvent* event)
{
    // A window does not follow the height its wrapped text needs at its
    // width by itself: the title and the message would be cut off behind
    // the buttons. Set once it is polished, before it is on screen.
    setFixedHeight(layout()->totalHeightForWidth(width()));
    QDialog::showEvent(event);
}

void ConfirmDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrbanaToolsDesign::background());
}

} // namespace tessaly
