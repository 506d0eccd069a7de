#pragma once

namespace corvane
{
    // Windows: keeps the graphics libraries loaded for the life of the process, so a host unloading and
    // reloading the module cannot pull them out from under a live window. Once per process; elsewhere a no-op.
    // Returns whether the pinning call was made.
    bool pinGraphicsLibraries();
}
