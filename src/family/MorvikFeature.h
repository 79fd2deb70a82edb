#pragma once

#include <QString>
#include <QUuid>

namespace tessaly {

// One row of the first-run features page: a symbol by name, a heading and
// an explanation. Each row made gets a new random id.
struct MorvikFeature {
    QUuid id = QUuid::createUuid();
    QString symbol;
    QString title;
    QString detail;

    bool operator==(const MorvikFeature&) const = default;
};

} // namespace tessaly
