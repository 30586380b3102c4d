#include "pvdest.h"

DestinationReply QVR_REDIRECT(PreviewSession &, PreviewPageQueue &)
{
    return DestinationReply();
}
