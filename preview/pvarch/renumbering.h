#pragma once

// Page numbers written into the page files in place of the placeholder a
// report printed where the number belongs ("n" or "n of m"), with exactly
// as many bytes as the placeholder has, and written back after printing.

#include "pvbase/pvbase.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include "pvarch/pvarch_export.h"

class ProgressWindow;

// The text written over the page-number placeholder: "n" or, with the
// connector form wanted and a connector given, "n <connector> mmmmm" (the
// count cut or blank-padded to five characters).
PVARCH_EXPORT QString PageNumberText(qint32 n, qint32 m, bool pageOfPage, const QString &connector);

// The placeholder's bytes in a page file: `text` without its surrounding
// blanks, in the page's character set.
PVARCH_EXPORT QByteArray placeholderBytes(const QString &text);

// Overwrites the bytes at `position` (1-based) of `file` with `bytes`, only
// when they lie inside the file and still hold `expected` (as long as
// `bytes`). False when nothing was written.
PVARCH_EXPORT bool overwritePageBytes(QFile &file, qint64 position, const QByteArray &expected,
                                      const QByteArray &bytes);

// The renumbering modes of QVR_TEXTSEARCH ("R", "X", "1"): the placeholder
// is the first 30 characters of `group`; `oneEntry` numbers the pages from
// entry `position` + 1 on as a document of their own. Each number written
// is recorded in RENUMQUEUE. `window` shows the progress. Returns 1.
qint32 renumberPages(PreviewSession &s, PreviewPageQueue &pages, QChar mode, const QString &group, qint32 position,
                     bool oneEntry, ProgressWindow *window);
