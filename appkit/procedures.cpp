#include "procedures.h"

#include "runtime/stockmessages.h"

#include <QHash>

namespace {

QHash<QString, ProcedureFactory> &factories()
{
    static QHash<QString, ProcedureFactory> table;
    return table;
}

QHash<QString, RecordProcedureFactory> &recordFactories()
{
    static QHash<QString, RecordProcedureFactory> table;
    return table;
}

} // namespace

void registerProcedure(const QString &name, ProcedureFactory factory)
{
    if (factory)
        factories().insert(name, std::move(factory));
    else
        factories().remove(name);
}

bool hasProcedure(const QString &name) { return factories().contains(name); }

ProcedureWindow *createProcedure(const QString &name)
{
    const auto it = factories().constFind(name);
    return it == factories().constEnd() ? nullptr : (*it)();
}

void registerRecordProcedure(const QString &name, RecordProcedureFactory factory)
{
    if (factory)
        recordFactories().insert(name, std::move(factory));
    else
        recordFactories().remove(name);
}

bool hasRecordProcedure(const QString &name) { return recordFactories().contains(name); }

ProcedureWindow *createRecordProcedure(const QString &name, int request, const Record &record)
{
    const auto it = recordFactories().constFind(name);
    return it == recordFactories().constEnd() ? nullptr : (*it)(request, record);
}

void reportProcedureNotDefined(const QString &name)
{
    ErrorContext ctx;
    ctx.message = name;
    messages().throwMessage(Msg::ProcedureNotDefined, ctx);
}

ProcedureWindow *openRecordProcedure(const QString &name, int request, const Record &record)
{
    ProcedureWindow *w = createRecordProcedure(name, request, record);
    if (!w)
        reportProcedureNotDefined(name);
    return w;
}
