/*
 * Keeps the skin override in one atomic int shared by all callers, so it can be read and set
 * without a lock.
 */
#include "ForcedSkin.h"

#include <atomic>

namespace corvane
{
    namespace
    {
        // -1 = none; lives as long as the module.
        std::atomic<int> forcedSkinValue { -1 };
    }

    std::optional<Skin> forcedSkin()
    {
        const auto value = forcedSkinValue.load();
        return value < 0 ? std::nullopt : std::optional<Skin> { (Skin) value };
    }

    void setForcedSkin (std::optional<Skin> skin)
    {
        forcedSkinValue.store (skin ? (int) *skin : -1);
    }
}
