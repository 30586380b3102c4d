#pragma once

class QPrinter;

// The printer the program's reports print on; "P&rint Setup..." sets it up.
// Created on first use, released when the application object goes away.
QPrinter &programPrinter();
