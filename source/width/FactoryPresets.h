#pragma once

#include "corvane/presets/FactoryPreset.h"

namespace width
{
    // The imager's compiled-in preset table, in browser order.
    std::vector<corvane::FactoryPreset> factoryPresets();
}
