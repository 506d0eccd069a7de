#include "FactoryPresets.h"

namespace width
{
    std::vector<corvane::FactoryPreset> factoryPresets()
    {
        return {};
    }
}
