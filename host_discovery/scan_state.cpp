#include "host_discovery/scan_state.h"

ScanState scanState;
