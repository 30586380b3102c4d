#include "rwfile.h"

#include "messages.h"

#include "runtime/stockmessages.h"
#include "runtime/storecursor.h"
#include "runtime/storeopen.h"
#include "runtime/storetable.h"

#include <limits>

namespace ReportKit {

namespace {

// An add that fails this many times in a row asks the user whether to go on.
constexpr int AddAttemptsBeforeAsking = 3;
// How long an open refused by another program's unfinished work waits before
// its one further try, in ms.
constexpr int OpenRecoverWaitMs = 500;

StoreTable &table()
{
    static StoreTable t(&rwTableDef());
    return t;
}

// Shows a failure after which the program cannot go on, and says so.
void fatal(const QString &title, const QString &text, const QString &reason)
{
    inform(title, text, MessageIcon::Critical);
    programCannotGoOn(reason);
}

// A write whose transaction could not begin (nothing to roll back then).
quint8 framingError(bool isDelete, const StoreError &error)
{
    const QString text = isDelete ? QStringLiteral("Error: (%1) attempting to frame the delete transaction on "
                                                   "RWReport.  Delete transaction cancelled.")
                                  : QStringLiteral("Error: (%1) attempting to frame the update transaction on "
                                                   "RWReport.  Update transaction cancelled.");
    inform(QStringLiteral("Transaction Framing Error"), text.arg(rwErrorDescription(error)));
    return RwFailed;
}

// The first open of the file: creates it when missing, recovers from a
// refused open once, offers to rebuild damaged keys. True when open.
bool openFile(const QString &path)
{
    StoreOpenPlan plan;
    plan.create = true;
    // Another program may be closing or finishing its work on the file.
    plan.retryWaitMs = OpenRecoverWaitMs;
    plan.retryWhenLocked = true;
    plan.confirmRebuild = [&path](const StoreError &) {
        return ask(QStringLiteral("Invalid Key"),
                   QStringLiteral("%1 key file is invalid.  Do you want to rebuild the key?").arg(path),
                   MessageAnswer::Yes | MessageAnswer::No, MessageAnswer::Yes, MessageIcon::Question)
               == MessageAnswer::Yes;
    };
    const StoreOpenResult r = openStoreTable(table(), path, RwTableName.toString(), plan);
    if (r.ok())
        return true;
    const StoreError &e = r.error;
    if (r.step == StoreOpenStep::Create)
        fatal(QStringLiteral("File Creation Error"),
              QStringLiteral("Error: (%1) creating %2.  Press OK to end this application.")
                  .arg(rwErrorDescription(e), path),
              QStringLiteral("File Creation Error!"));
    else if (r.step == StoreOpenStep::RebuildDeclined)
        programCannotGoOn(QStringLiteral("Invalid Key!"));
    else if (r.step == StoreOpenStep::Rebuild)
        fatal(QStringLiteral("Key Rebuild Error"),
              QStringLiteral("Error: (%1) repairing key for %2.  Press OK to end this application.")
                  .arg(rwErrorDescription(e), path),
              QStringLiteral("Error Rebuilding Key!"));
    else if (e.code == StoreCode::InvalidRecordDeclaration)
        fatal(QStringLiteral("Invalid File"),
              QStringLiteral("Error: (%1) accessing %2.  Press OK to end this application.")
                  .arg(rwErrorDescription(e), path),
              QStringLiteral("Invalid File!"));
    else
        fatal(QStringLiteral("File Access Error"),
              QStringLiteral("File (%1) could not be opened.  Error: %2.").arg(path, rwErrorDescription(e)),
              QStringLiteral("Disk Error"));
    return false;
}

} // namespace

QString rwErrorDescription(const StoreError &error)
{
    const QString text
        = error.code == StoreCode::FileSystemError && !error.detail.isEmpty() ? error.detail : error.text();
    return QStringLiteral("%1 (%2)").arg(text).arg(error.code);
}

std::optional<QString> rwFilePath(const QString &fileName)
{
    QString name = clipped(fileName);
    if (name.isEmpty())
        name = DefaultFileName.toString();
    // The main program joins its data path and "/RWReport.tps"; with no path
    // chosen that leaves a separator and the file name alone. (A data path
    // ends with its separator, so a real one doubles it, which the store's
    // resolution collapses.)
    if (name.startsWith(u'/') && name.indexOf(u'/', 1) < 0)
        return std::nullopt;
    return StoreTable::resolvedPath(name);
}

bool OpenReportStore()
{
    RwState &s = rwState();
    if (s.RwFileUses == 0) {
        const std::optional<QString> path = rwFilePath(s.RwFileName);
        if (!path) {
            // Nothing is created before the user has chosen where the data lives.
            inform(QStringLiteral("File Access Error"),
                   QStringLiteral("File (%1) could not be opened.  Error: No data path has been "
                                  "chosen yet.")
                       .arg(s.RwFileName));
            return false;
        }
        if (!openFile(*path))
            return false;
    }
    ++s.RwFileUses;
    return true;
}

void CloseReportStore()
{
    RwState &s = rwState();
    if (s.RwFileUses <= 0)
        return;
    if (--s.RwFileUses == 0)
        (void)table().close(); // no bulk write to end: nothing to report
}

StoreTable &reportTable() { return table(); }

AllocateOutcome AllocateReportId()
{
    RwState &s = rwState();
    StoreTable &t = table();
    RwRecord prepared = s.record;
    int attempts = 0;
    for (;;) {
        StoreError added;
        qint64 newId = 1;
        {
            StoreCursor byId(t, RW::K__);
            Record last(&rwTableDef());
            if (byId.previous(last)) {
                newId = last.number(RW::SYSID) + 1;
            } else if (!byId.error().ok()) {
                inform(QStringLiteral("Record Retrieval Error"),
                       QStringLiteral("Error: (%1) attempting to access a record from the RWReport file.  "
                                      "Returning to previous window.")
                           .arg(rwErrorDescription(byId.error())));
                return AllocateOutcome::GivenUp;
            }
        }
        prepared.SYSID = qint32(qMin<qint64>(newId, std::numeric_limits<qint32>::max()));
        prepared.rowId = 0;
        prepared.version = 0;
        s.record = prepared;
        if (newId > std::numeric_limits<qint32>::max()) {
            added = StoreError(StoreCode::DuplicateKey, t.keyName(RW::K__), RW::K__);
        } else {
            StoreTransaction tx(t, RwTransactionWaitMs);
            Record rec = toStoreRecord(prepared);
            added = tx.isActive() ? t.insert(rec) : tx.error();
            if (added.ok())
                added = tx.commit();
            if (added.ok()) {
                s.record = fromStoreRecord(rec);
                return AllocateOutcome::Added;
            }
        }
        if (++attempts < AddAttemptsBeforeAsking)
            continue;
        const auto answer
            = ask(QStringLiteral("Auto Increment Error"),
                  QStringLiteral("Attempts to automatically number this record have failed.  Error: %1.")
                      .arg(rwErrorDescription(added)),
                  MessageAnswer::Retry | MessageAnswer::Cancel, MessageAnswer::Cancel, MessageIcon::Exclamation);
        if (answer != MessageAnswer::Retry)
            return AllocateOutcome::GivenUp;
        attempts = 0;
    }
}

quint8 RwUpdateRecord(quint8 quiet)
{
    RwState &s = rwState();
    StoreTable &t = table();
    StoreTransaction tx(t, RwTransactionWaitMs);
    if (!tx.isActive())
        return framingError(false, tx.error());
    const qint64 position = s.record.rowId;
    Record rec = toStoreRecord(s.record);
    StoreError e = t.update(rec);
    if (e.ok())
        e = tx.commit();
    if (e.ok()) {
        s.record.version = rec.version();
        return RwWritten;
    }
    tx.rollback();
    if (e.code == StoreCode::RecordChanged) {
        // The framework's forms say the same words when they meet a change.
        const StockMessage told
            = expandedStockMessage(quiet ? Msg::ChangedRecordShown : Msg::ChangedByAnotherStation, ErrorContext());
        inform(told.title, told.text);
        // Show the other station's version, and watch it for the next write.
        Record theirs(&rwTableDef());
        if (t.fetchRow(position, theirs).ok()) {
            s.record = fromStoreRecord(theirs);
            return RwChangedElsewhere;
        }
        return RwFailed; // deleted there: there is no other version to show
    }
    inform(QStringLiteral("Update Operation Error"),
           QStringLiteral("An error (%1) was experienced when attempting to update a record from the "
                          "file.  Probable Cause: RWReport.")
               .arg(rwErrorDescription(e)));
    return RwFailed;
}

quint8 RwDeleteRecord()
{
    RwState &s = rwState();
    StoreTable &t = table();
    const qint64 position = s.record.rowId;
    StoreTransaction tx(t, RwTransactionWaitMs);
    if (!tx.isActive())
        return framingError(true, tx.error());
    Record current(&rwTableDef());
    StoreError e = t.fetchRow(position, current);
    if (e.ok())
        e = t.remove(current);
    if (e.ok())
        e = tx.commit();
    if (e.ok())
        return RwWritten;
    tx.rollback();
    inform(QStringLiteral("Delete Operation Error"),
           QStringLiteral("An error (%1) was experienced when attempting to delete a record from the file "
                          "RWReport.")
               .arg(rwErrorDescription(e)));
    return RwFailed;
}

int RwFetchById(qint32 sysId)
{
    Record key(&rwTableDef());
    key.setNumber(RW::SYSID, sysId);
    Record found(&rwTableDef());
    const StoreError e = table().fetch(RW::K__, key, found);
    if (e.ok())
        rwState().record = fromStoreRecord(found);
    return e.code;
}

} // namespace ReportKit
