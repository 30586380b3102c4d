#pragma once

// The library's messages: thin callers of the process's message service,
// asked on behalf of the active window. A "|" in a text starts a new line.
// When the library cannot go on it shows why and then calls
// programCannotGoOn with the short end text ("Disk Error", "Invalid File!").

#include "reportkit.h"

namespace ReportKit {

// Shows `text` under `title` with `buttons` (MessageAnswer values or-ed) and
// returns the button chosen; `defaultButton` is the preselected one.
MessageAnswer ask(const QString &title, const QString &text, int buttons, MessageAnswer defaultButton,
                  MessageIcon icon);

// Shows a message with a single OK button.
void inform(const QString &title, const QString &text, MessageIcon icon = MessageIcon::Exclamation);

} // namespace ReportKit
