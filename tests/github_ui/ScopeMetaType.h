#pragma once

// GitHubScope in QTest's data tables, declared once for the tests of the
// GitHub screen.

#include "github_ui/GitHubNavigator.h"

#include <QMetaType>

Q_DECLARE_METATYPE(tessaly::GitHubScope)
