#pragma once

#include "update/swap/SwapOutcome.h"

#include <QString>

namespace tessaly {

// The sentence that tells the user, at the start after a swap that left the
// new version out, what could not be written and where, and that the
// application stays as it was.
namespace SwapFailureText {
QString message(const SwapFailure& failure);
// Why the install lock could not be taken (what stands at its path), as
// the end of a sentence: "…がフォルダになっていて、開けませんでした".
QString lockReason(const SwapFailure& failure);
} // namespace SwapFailureText

} // namespace tessaly
