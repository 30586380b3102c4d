#include "pvarch.h"

quint8 QVR_CHECKARCHIVE(PreviewSession &)
{
    return 0;
}

bool exportAvailable()
{
    return true;
}
