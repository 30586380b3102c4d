#pragma once
// A platform header reaching up into a kit: the layer check must refuse it.
#include "querykit.h"
