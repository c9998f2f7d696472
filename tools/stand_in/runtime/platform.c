/* Stand-in for the platform library the game links with. */
int standin_platform_ready;

void standin_platform_init(void) { standin_platform_ready = 1; }
