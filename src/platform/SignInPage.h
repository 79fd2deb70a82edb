#pragma once

#include <QUrl>

namespace tessaly {

// The page a browser sign-in handed to the browser. It is offered to copy
// for as long as the sign-in waits, since xdg-open may report success and
// no browser appear; `browserFailed` is set once the opener has said that
// it could not open the page.
struct SignInPage {
    QUrl url;
    bool browserFailed = false;

    bool operator==(const SignInPage&) const = default;
};

} // namespace tessaly
