#pragma once

// Printing on both sides in two passes on a printer that cannot do it
// itself: the backs first, then, after the user has put the stack back,
// the fronts, in the order the printer's paper handling needs.

#include "pvbase/pvbase.h"

#include <QList>
#include <QString>

#include <functional>

// The four answers kept per printer ("1" yes, "0" no, in this order).
struct DuplexAnswers
{
    bool faceUp = false;     // a printed page comes out face up
    bool manualFeed = false; // the second pass is fed one sheet at a time
    bool traySideUp = false; // the printer prints on the side facing up in the tray
    bool confirmed = true;   // the printer is known to print duplex reports correctly

    // From the four characters; a character other than "1" is no.
    static DuplexAnswers fromString(const QString &four);
};

// The two passes over a list of `n` entries (already even, or 1): entry
// indices of the first pass (the backs) and of the second (the fronts), in
// print order; `silentPrompt` when the re-insert prompt names no pages (the
// fronts run reversed and are fed automatically).
struct DuplexPasses
{
    QList<int> first;
    QList<int> second;
    bool silentPrompt = false;
};
DuplexPasses duplexPasses(int n, const DuplexAnswers &answers);

// The pages the k-th re-insert prompt names: "2k" for pages, "4k-1 - 4k"
// for 2-up sheets, "8k-3 - 8k" for 4-up sheets.
QString duplexPromptPages(int perSheet, int k);

enum class DuplexOutcome {
    Printed,           // both passes went out
    CancelledAtPrompt, // the user cancelled the rest at a re-insert prompt
    Stopped,           // a job was cancelled or failed
};

// Runs the two passes: `job` prints the entries of one job (indices of the
// list) and answers false when it was cancelled or failed; the re-insert
// prompts go through QVR_DUPLEXPROMPT, one per pass change and, when fed by
// hand, one before each further front. An automatically fed run of a
// printer not yet confirmed ends with the closing question.
DuplexOutcome runDuplexPasses(PreviewSession &s, int n, int perSheet, const DuplexAnswers &answers,
                              const std::function<bool(const QList<int> &)> &job);
