#pragma once

class ProcedureWindow;

// The report procedures of the main program. Each is a "Progress..." window
// (see ReportRun) that the frame or a browse opens by procedure name.
ProcedureWindow *RPTFullDescProduct();
ProcedureWindow *RPTFullDescVendors();
ProcedureWindow *RPTFullDescCustomers();
ProcedureWindow *RPTPaths();

// Registers the report procedures by name, so that the frame's Reports menu
// and toolbar and the browses' Reports buttons offer them. They are
// registered only when a preview manager is installed (they have nowhere to
// send their pages otherwise).
void registerReportProcedures();
