#pragma once

#include "inifile.h"

#include <QList>
#include <QString>

// Process-wide values of the main program that several windows share.
namespace Glo {

// The program's INI file "vrnhscrv.ini" in the start-up folder: window
// positions, "Path Settings", the browses' filter states. Set at start-up.
extern IniFile ini;

// Report hand-over: a browse's Reports button leaves its column format here
// for the report it calls; the order and description are always blank.
extern QString reportformat;
extern QString reportorder;
extern QString reportdesc;
// Only cleared at start; the custom reports take it as their query when set.
extern QString reportquery;
extern QString reportquerydesc;

struct State
{
    QString code; // two letters
    QString desc; // the state's or province's name
};
// The states and provinces offered by the vendor and customer forms, sorted
// by code.
extern QList<State> states;

} // namespace Glo

// Fills Glo::states with its 63 rows in code order.
void fillStates();

// Writes the calculator and calendar kits' option files "GCALC.INI" and
// "GCAL.INI" (section "Options") into `folder`. Failures are not reported:
// the files only carry the kits' options.
void writeKitOptionFiles(const QString &folder);
