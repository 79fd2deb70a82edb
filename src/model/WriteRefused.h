#pragma once

#include "core/ServiceError.h"

#include <QString>

namespace tessaly {

// A change the calendar model does not send, because on top of what Google
// has now it would not do what the user asked (an undo of a field changed
// again since, an own meeting URL where the place holds other text): the
// message says why. Nothing was sent.
class WriteRefused : public ServiceError {
public:
    explicit WriteRefused(QString message)
        : m_message(std::move(message))
    {
        setWhat(m_message);
    }

    QString message() const override { return m_message; }

private:
    QString m_message;
};

} // namespace tessaly
