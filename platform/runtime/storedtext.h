#pragma once

// Internal to the runtime: how the text of a value is read from the bytes
// SQLite holds, and from the UTF-8 of outside files (CodePage::fromUtf8).
// Built into the shell extension too, which has no code pages.

#include <QString>

// UTF-8 text as it is stored, every character kept: a leading U+FEFF is
// part of the text, where QString::fromUtf8 would take it for a byte-order
// mark and drop it.
QString textAsStored(const char *utf8, qsizetype bytes);
