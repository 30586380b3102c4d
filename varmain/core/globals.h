#pragma once

#include "appkit/appglobals.h"

#include <QList>
#include <QString>

// Process-wide values of the main program that several windows share
// (Glo::ini, the program's INI file "vrnhscrv.ini", is in appglobals.h).
namespace Glo {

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
