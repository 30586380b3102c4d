#pragma once

#include "framework/framework_export.h"

#include <QString>

class QWidget;

// Gives the controls inside `root` the accessible names a user sees, where
// the window's code gave none: an entry gets its label's text (the label
// whose buddy it is), a button its caption (or its tool tip when it shows
// only an icon), a group box its title, a tab page its tab's text. Mnemonic
// marks and a trailing colon are dropped. A tab widget without a name is
// named after its window ("<title> tabs"). Lists and other controls without
// visible text keep what their window's code gave them. The window host
// runs it on every window it opens.
FRAMEWORK_EXPORT void applyAccessibleNames(QWidget *root);

// A caption as a screen reader should say it: "&Save:" -> "Save".
FRAMEWORK_EXPORT QString accessibleText(const QString &caption);
