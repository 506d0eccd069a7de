#pragma once

namespace width
{
    // One stereo sample pair for the vectorscope.
    struct ScopePoint
    {
        float left = 0.0f;
        float right = 0.0f;
    };
}
