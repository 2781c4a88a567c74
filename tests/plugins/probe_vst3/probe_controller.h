#pragma once
// The edit side of the probe: IEditController, IMidiMapping, IConnectionPoint.

#include "travesty/base.h"

namespace velmora::probe {

// Creates a controller and asks it for `iid`, as the factory's createInstance
// does; *instance is null when the controller lacks that interface.
v3_result create_controller(const v3_tuid iid, void** instance);

}  // namespace velmora::probe
