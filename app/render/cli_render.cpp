#include "app/render/cli_render.h"

namespace velmora {

// The render joins once render jobs exist; until then every call, whatever
// its arguments, gets the usage text.
Result<void> run_cli_render(const std::vector<std::string>& /*args*/) { return fail(kCliRenderUsage); }

}  // namespace velmora
