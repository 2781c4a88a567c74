#pragma once
// The audio side of the probe: IComponent, IAudioProcessor, IConnectionPoint.

#include "travesty/base.h"

namespace velmora::probe {

// Creates a component and asks it for `iid`, as the factory's createInstance
// does; *instance is null when the component lacks that interface.
v3_result create_component(const v3_tuid iid, void** instance);

}  // namespace velmora::probe
