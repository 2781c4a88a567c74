#pragma once
// The values the UI thread shares with the audio output and render jobs.
// Each is held through a shared handle so another thread can keep it alive.

#include <memory>
#include <vector>

#include "app/live/locked.h"
#include "app/model/master_comp.h"
#include "app/model/node_route.h"

namespace velmora {

struct EngineHandles {
    std::shared_ptr<Locked<MasterCompSettings>> master_comp =
        std::make_shared<Locked<MasterCompSettings>>(default_master_comp_settings());
    // The master compressor's running gain.
    std::shared_ptr<Locked<float>> master_gain = std::make_shared<Locked<float>>(1.0f);
    // The copy of the project's routes that the mix reads.
    std::shared_ptr<Locked<std::vector<NodeRouteLink>>> engine_routes =
        std::make_shared<Locked<std::vector<NodeRouteLink>>>();
};

}  // namespace velmora
