// The setup job's inputs, set by start-up or the front end before a job runs.
#include "setup_job.h"

PathBuffer source_path;
int fan_pack_after_build = 0;
