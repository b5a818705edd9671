// The processors this process may run on.
#pragma once

// How many processors the system lets this process run on (its affinity); at least 1.
int ProcessorsAvailable();
