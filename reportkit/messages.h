#pragma once

// The library's access to the message service the host installed, and the
// texts of its messages.

#include "reportkit.h"

namespace ReportKit {

// The installed service (the default one when none is). Never null.
ReportKitMessages &messages();

// Shows a message with a single OK button.
void showMessage(const QString &title, const QString &text, MessageIcon icon = MessageIcon::Exclamation);

} // namespace ReportKit
