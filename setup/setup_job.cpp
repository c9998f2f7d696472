// Temporary stand-in until the setup job is merged: the job fails at once.
#include "setup_job.h"

#include "status.h"

PathBuffer source_path;
int fan_pack_after_build;

int SDLCALL run_setup_job(void *)
{
    set_status("Could not set up the game", "the setup job is not part of this build");
    finish_job(0);
    return 0;
}
