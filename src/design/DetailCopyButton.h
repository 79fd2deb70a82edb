#pragma once

#include <QPushButton>

#include <optional>

namespace tessaly {

// "詳細をコピー" in the secondary look, beside a failure whose message asks
// the user to press it: puts the failure's detail on the clipboard. Shown
// only while there is a detail to copy.
class DetailCopyButton : public QPushButton {
    Q_OBJECT
public:
    explicit DetailCopyButton(QWidget* parent = nullptr);

    void setDetail(std::optional<QString> detail);
    const std::optional<QString>& detail() const { return m_detail; }

private:
    std::optional<QString> m_detail;
};

} // namespace tessaly
