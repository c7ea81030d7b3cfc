// The commands an administrator runs on the BMC server itself, through the
// update library and the BMC transport of $OSM_IPMI (no engine involved):
// rewriting the SDR repository or the FRU area from a description file, and
// flashing the BMC's firmware with a progress bar.
#pragma once

#include "ctl_options.h"

namespace osm::ctl {

int sdrCommand(const CtlOptions& options);       // sdr update FILE
int fruCommand(const CtlOptions& options);       // fru update FILE
int firmwareCommand(const CtlOptions& options);  // firmware flash IMAGE

}  // namespace osm::ctl
