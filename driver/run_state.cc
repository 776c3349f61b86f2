#include "driver/run_state.h"

RunState Run;
