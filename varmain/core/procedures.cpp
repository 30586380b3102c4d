#include "procedures.h"

#include <QHash>

namespace {

QHash<QString, ProcedureFactory> &factories()
{
    static QHash<QString, ProcedureFactory> table;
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
