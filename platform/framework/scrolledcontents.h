#pragma once

#include "framework/framework_export.h"

class QAbstractButton;
class QWidget;

// Gives `window` (a procedure window in its subwindow, or a top-level
// dialog) scroll bars of its own, for a window that needs more room than
// its workspace or screen has: everything its layout holds moves, as it
// stands, into a scroll area that fills the window, except its row of
// buttons, which stays outside the scrolled part, below it (a column of
// buttons: beside it), so that those buttons are always in view. The row is
// the layout of buttons, or the QDialogButtonBox, that holds the window's
// Cancel (cancelButtonOf with `cancel`), else its default button, else its
// "Close" or its "Help"; a window without such a row has all of its
// contents scrolled. A least size set on
// the window goes with its contents, so the scroll area shows them at that
// size at least.
// Returns false, changing nothing, for a window without a layout; true when
// its contents scroll (also when they already did).
FRAMEWORK_EXPORT bool scrollContents(QWidget *window, QAbstractButton *cancel = nullptr);
