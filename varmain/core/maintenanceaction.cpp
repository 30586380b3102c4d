#include "maintenanceaction.h"

#include "kits/fileconversion.h"
#include "runtime/storecursor.h"
#include "runtime/storeschema.h"
#include "runtime/storetable.h"

QString maintenanceActionWord(MaintenanceAction action)
{
    switch (action) {
    case MaintenanceAction::Build: return QStringLiteral("Build");
    case MaintenanceAction::Pack: return QStringLiteral("Pack");
    case MaintenanceAction::Release: return QStringLiteral("Release");
    case MaintenanceAction::Fix: return QStringLiteral("Fix");
    case MaintenanceAction::Info: return QStringLiteral("Info");
    }
    return {};
}

namespace {

void fail(MaintenanceOutcome &out, const StoreError &e)
{
    out.code = e.code;
    out.errorText = e.message();
    out.cancelled = e.code == StoreCode::Cancelled;
}

} // namespace

MaintenanceOutcome runMaintenanceAction(MaintenanceAction action, const TableDef &def, const QString &storedName,
                                        const MaintenanceReport &progress)
{
    MaintenanceOutcome out;
    const auto report = [&](const QString &line, int percent) { return !progress || progress(line, percent); };
    StoreTable file(&def);
    StoreError e;
    const int mode = action == MaintenanceAction::Info ? OpenMode::SharedRead : OpenMode::Exclusive;
    const int code = ds_FileOpen(file, storedName, mode, &e);
    const bool acceptStaleKeys = action == MaintenanceAction::Build || action == MaintenanceAction::Pack;
    if (code != StoreCode::Ok && !(acceptStaleKeys && code == StoreCode::KeysNeedRebuilding)) {
        fail(out, e);
        return out;
    }
    out.opened = true;
    out.storedName = file.storedName();

    switch (action) {
    case MaintenanceAction::Build: {
        if (!report(QStringLiteral("Building File"), 0)) {
            fail(out, StoreError(StoreCode::Cancelled));
            break;
        }
        e = file.rebuildKeys([&](int key, int percent) {
            const QString line = key < def.keys.size() ? QStringLiteral("Key :") + def.keys.at(key).name
                                                       : QStringLiteral("Building File");
            return report(line, percent);
        });
        if (!e.ok())
            fail(out, e);
        for (const QString &object : file.leftOut())
            out.summary += (out.summary.isEmpty() ? QString() : QStringLiteral(" ")) + StoreSchema::leftOutLine(object);
        break;
    }
    case MaintenanceAction::Pack:
        if (!report(QStringLiteral("Packing File"), 0)) {
            fail(out, StoreError(StoreCode::Cancelled));
            break;
        }
        e = file.pack([&] { return report(QStringLiteral("Packing File"), -1); });
        if (e.ok())
            report(QStringLiteral("Packing File"), 100);
        else
            fail(out, e);
        break;
    case MaintenanceAction::Release: {
        // Held records die with the open that held them, so no record is left
        // held here: the scan reads every record in record order, showing how
        // far it is, and changes nothing.
        const Result<qint64> counted = file.records();
        if (!counted) {
            fail(out, counted.error());
            break;
        }
        const qint64 total = *counted;
        report(QString(), 0);
        StoreCursor cursor(file, -1);
        Record rec;
        qint64 count = 0;
        while (cursor.next(rec)) {
            ++count;
            if (!report(QString(), int(total > 0 ? count * 100 / total : 100))) {
                fail(out, StoreError(StoreCode::Cancelled));
                break;
            }
        }
        if (!out.cancelled && !cursor.error().ok())
            fail(out, cursor.error());
        break;
    }
    case MaintenanceAction::Info:
        if (const Result<qint64> counted = file.records(); !counted)
            fail(out, counted.error());
        break;
    case MaintenanceAction::Fix: break;
    }
    out.records = file.records().valueOr(-1);
    (void)file.close(); // maintenance writes no bulk: nothing to report
    return out;
}
