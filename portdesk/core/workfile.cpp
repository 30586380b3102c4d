#include "workfile.h"
