/*
 * Defines the one process-wide ScanState that scan_state.h declares extern.
 */
#include "host_discovery/scan_state.h"

namespace host_discovery {

ScanState scanState;

}  // namespace host_discovery
