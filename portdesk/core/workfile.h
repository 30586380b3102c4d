#pragma once

// The import/export program's work file "dorvad": its tables, keys and
// relations, and the declarations of the outside files the import wizards read.
