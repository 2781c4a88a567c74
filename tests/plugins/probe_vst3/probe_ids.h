#pragma once
// Class ids of the probe and readable names for interface ids in the log.

#include <string>

#include "travesty/base.h"

namespace velmora::probe {

extern const v3_tuid kComponentClassId;
extern const v3_tuid kControllerClassId;

// "IComponent", "IAudioProcessor", ... for the interfaces travesty declares;
// 32 hex digits for any other id.
std::string iid_name(const v3_tuid iid);

}  // namespace velmora::probe
