#pragma once

#include <QByteArray>

#include <stdexcept>

namespace tessaly {

// The system's random source could not be read.
class SecureRandomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes from the kernel's cryptographically secure source (getrandom). A
// source that fails or answers short is an error, never a quietly weaker
// secret: bytes() throws SecureRandomError then.
namespace SecureRandom {

QByteArray bytes(int count);

// The function that fills a buffer, as getrandom(2) does: bytes written, or
// -1 with errno set. Tests put a failing one in place; nullptr restores
// getrandom.
using Source = long (*)(void* buffer, unsigned long length, unsigned int flags);
void setSourceForTesting(Source source);

} // namespace SecureRandom

} // namespace tessaly
