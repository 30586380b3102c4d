#pragma once

class ProcedureWindow;

// The column reports the browses' Reports buttons call: the list's columns
// as the browse shows them, or a saved layout, printed one line per record
// with the groups, subtotals and totals of the layout.
ProcedureWindow *RPTProducts();
ProcedureWindow *RPTProductsQL();
ProcedureWindow *RPTVendors();
ProcedureWindow *RPTCustomers();

// The custom reports of the frame's Reports menu and toolbar: always a saved
// layout, chosen in the custom-reports chooser.
ProcedureWindow *RPTProductsMain();
ProcedureWindow *RPTVendorsMain();
ProcedureWindow *RPTCustomersMain();
