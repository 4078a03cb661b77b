/*
 * Calls the start-up hooks in turn until one refuses.
 */
#include "app/shell/StartupSequence.h"

namespace qz {

int runStartup(const StartupSteps &steps)
{
    if (steps.showSplash)
        steps.showSplash();
    // An unset hook counts as a refusal; the exit code is still 0.
    if (!steps.readServerConfig || !steps.readServerConfig())
        return 0;
    if (!steps.selectAccountSet || !steps.selectAccountSet())
        return 0;
    // Each entry must be set: calling an empty std::function throws.
    for (const auto &step : steps.afterSelection)
        if (!step())
            return 0;
    return steps.runMessageLoop ? steps.runMessageLoop() : 0;
}

} // namespace qz
