#pragma once

// A whole export run by a test: the pass created, run and committed.

#include "portdesk/export/exportpass.h"

#include <QStringLiteral>

// Creates the pass's output, runs it and replaces the target. Ok when every
// record was written and the target replaced; otherwise the first failure,
// and a run that found no record or was cancelled as a failure saying so.
inline Result<void, ExportError> exportThrough(ExportPass &pass)
{
    if (Result<void, ExportError> created = pass.create(); !created)
        return created;
    const Result<ExportPass::Outcome, ExportError> ran = pass.run();
    if (!ran)
        return ran.error();
    if (*ran != ExportPass::Outcome::Completed)
        return ExportError{ExportError::Kind::ReadError,
                           {},
                           *ran == ExportPass::Outcome::NoRecords ? QStringLiteral("no record was exported")
                                                                  : QStringLiteral("the export was cancelled")};
    return pass.commit();
}
