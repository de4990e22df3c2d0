// The library's one exported symbol, run by the host once its plug-ins are registered.

#include "engine/app_entry.h"
#include "main.h"

extern "C" Q_DECL_EXPORT void tavrel_app_main(const engine::EngineContext *context)
{
    if (!context || context->abiVersion != engine::kAbiVersion)
        return;
    startApp(*context);
}
