// A second program for the File Manager's tests.
//   maint_child hold <label> <stored name>   opens the data file beside others, prints
//                                             "ready <code>", closes on "close" or EOF
//   maint_child build|pack <label> <stored name> <n>
//                                             runs the action and at its n-th report from
//                                             inside the work prints "inside" and waits to be
//                                             killed; prints "finished <reports>" when the
//                                             work ends first
#include "dictionary/dictionary.h"
#include "runtime/storetable.h"
#include "varmain/core/maintenanceaction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string command = argv[1];
    const QString label = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    const TableDef *def = nullptr;
    for (const TableDef *d : {&productsDef(), &vendorsDef(), &customersDef(), &lookupDef(), &currencyDef()})
        if (d->label == label)
            def = d;
    if (!def)
        return 2;
    if (command == "hold") {
        StoreTable t(def);
        std::printf("ready %d\n", t.open(name, def->label, OpenMode::SharedReadWrite).code);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line) && line != "close") { }
        return 0;
    }
    const MaintenanceAction action = command == "build" ? MaintenanceAction::Build : MaintenanceAction::Pack;
    const int stopAt = argc > 4 ? std::atoi(argv[4]) : 1;
    int calls = 0;
    runMaintenanceAction(action, *def, name, [&](const QString &line, int percent) {
        // Reports from inside the work: the key lines of a rebuild below
        // 100%, the pack's steps that cannot say how far they are.
        const bool inside = action == MaintenanceAction::Build
                                ? line.startsWith(QStringLiteral("Key :")) && percent < 100
                                : percent < 0;
        if (inside && ++calls == stopAt) {
            std::printf("inside\n");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return true;
    });
    std::printf("finished %d\n", calls);
    std::fflush(stdout);
    return 0;
}
