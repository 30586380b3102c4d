#pragma once

// Makes page tabs tell screen readers which one is selected (and select
// one when a reader presses it), and shows read-only rich text (the help
// pages) to them as a document they can read through. Call it once the
// application object exists; the window host and the help window do.
// Calling it again does no harm.
void installAccessibleInterfaces();
