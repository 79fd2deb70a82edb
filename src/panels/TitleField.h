#pragma once

#include <QTextEdit>

namespace tessaly {

// A borderless text field for a title that grows downwards onto further
// lines as the text wraps, instead of scrolling. Return (and Enter) does
// not break the line: it reports `submitted`. Plain text only.
class TitleField : public QTextEdit {
    Q_OBJECT
public:
    explicit TitleField(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Replaces the text, keeping the cursor at the same place as far as it
    // can; does not report `edited`.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void submitted();
    // The user changed the text.
    void edited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    bool m_settingText = false;
};

} // namespace tessaly
