// The programs that run the engine under Node (the bench) have no host to
// call while it searches: their search's polls find nothing to do.
extern "C" void qb_host_poll(void) {}
