/*
 * Builds the application context from the program's embedded assets.
 */
#include "app/context.hpp"
#include "app/embedded_assets.hpp"

namespace vantoli::app {

shell::AppContext create_app_context() {
  return build_app_context(embedded_assets());
}

} // namespace vantoli::app
