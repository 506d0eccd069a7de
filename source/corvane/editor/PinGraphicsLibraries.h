#pragma once

namespace corvane
{
    // Windows: keeps the Direct2D, Direct3D 11, DXGI, DirectComposition and DirectWrite libraries that are
    // loaded now in memory for the life of the process, so a host that unloads and reloads the module
    // does not tear down the graphics stack under windows that still use it. Acts once per process and
    // returns true only for the call that pinned; elsewhere it does nothing and returns false.
    bool pinGraphicsLibraries();
}
