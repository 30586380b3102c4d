#pragma once

// The preview's page actions: the marks (the session's TNQUEUE, kept in page
// order), marking by range, deleting the page shown or every unmarked page,
// and removing a report's page files (the purge), each long one with its
// small progress window.

#include "pvbase/pvbase.h"

#include <QWidget>

// Whether page `page` is marked.
bool isMarked(const PreviewSession &s, qint32 page);
// Marks page `page` (its file from `pages`) unless it is marked already.
void addMark(PreviewSession &s, const PreviewPageQueue &pages, qint32 page);
// Marks the page when it is not marked, else unmarks it. Pages locked or
// not are toggled alike; the caller offers the toggle only where allowed.
void toggleMark(PreviewSession &s, const PreviewPageQueue &pages, qint32 page);

// Removes one page file, unless the report keeps its page files. True when
// the file is gone or kept on purpose; false when it could not be removed.
[[nodiscard]] bool removePageFile(const PreviewPageQueue &pages, const QString &file);

// Marks pages by range: "RANGE" asks for the range (and whether to delete
// every page outside it), "ALL" marks every page. Returns the first page of
// the range, 1 after deleting the others, 0 when nothing was done.
qint32 markByRange(PreviewSession &s, PreviewPageQueue &pages, const QString &how, QWidget *parent = nullptr);

// Deletes every page that is not marked, with the "Deleting Pages" window;
// the marked pages become pages 1 to n. With locked pages only the marks go;
// without marks nothing happens. Esc stops the work: the marked pages and the
// unmarked pages not removed yet stay, their marks following their pages.
void deleteUnmarkedPages(PreviewSession &s, PreviewPageQueue &pages, QWidget *parent = nullptr);

// Deletes page `current` (1-based): its file, its mark and its entry; later
// marks move up one page. Returns false (nothing changed) when the file could
// not be removed. Afterwards `current` is the page to show (the last page when
// the deleted one was last); the queue may be empty.
bool deleteShownPage(PreviewSession &s, PreviewPageQueue &pages, qint32 &current);

// Removes the report's page files and empties the queue. With `ask` the user
// is asked "Cancel report and exit?" first (unless the report says not to
// ask); with `progress` the "Purging Report" window shows. Returns 1 when done
// (or nothing to do, or the files are kept on purpose: the queue then keeps
// its entries), 0 when the user answered No.
qint32 purgePages(PreviewSession &s, PreviewPageQueue &pages, bool ask, bool progress, QWidget *parent = nullptr);
