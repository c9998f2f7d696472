// Temporary stand-in until the fan-pack job is merged: the job fails at once.
#include "fan_pack.h"

#include "status.h"

int SDLCALL fan_pack_thread(void *)
{
    set_status("Could not add the fan pack", "the fan-pack job is not part of this build");
    finish_job(0);
    return 0;
}
