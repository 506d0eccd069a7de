#pragma once

#include "corvane/look/Palette.h"

#include <optional>

namespace corvane
{
    // A product may force one skin for all its editors; the user's skin choice is then neither read nor offered.
    std::optional<Skin> forcedSkin();
    void setForcedSkin (std::optional<Skin> skin);
}
