#pragma once

#include "framework/framework_export.h"

class QLineEdit;
class QPlainTextEdit;

// Length limits of entries and text boxes, counted as fields count their
// widths (runtime/textwidth.h: UTF-16 code units). In place of
// QLineEdit::setMaxLength, which cuts what is typed, pasted or dropped
// anywhere, even between the halves of a surrogate pair: of the text that
// comes in, the whole characters that fit are taken and the rest is left
// out, and the text that was there before is never touched. A box keeps no
// character it could not store as the user sees it.

// Limits `edit` to `units` code units, cutting a text it holds that is
// longer; 0 takes the limit away. The limit is the entry's validator: an
// entry that needs another validator cannot have it too.
FRAMEWORK_EXPORT void limitLength(QLineEdit *edit, int units);
// The limit limitLength() set; 0 for none.
FRAMEWORK_EXPORT int lengthLimit(const QLineEdit *edit);

// The same for a multi-line box (a memo): `units` 0 takes the limit away.
FRAMEWORK_EXPORT void limitLength(QPlainTextEdit *box, int units);
