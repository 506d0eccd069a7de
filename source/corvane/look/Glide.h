#pragma once

#include <algorithm>
#include <cmath>

namespace corvane
{
    // A value that eases toward its target once per display frame.
    struct Glide
    {
        float current = 0.0f;
        float target = 0.0f;
        float timeMs = 50.0f;

        // Advances by one frame of dt seconds; returns whether the value moved.
        bool step (double dt) noexcept
        {
            if (current == target)
                return false;

            current += (float) (1.0 - std::exp (-dt * 1000.0 / (double) timeMs)) * (target - current);

            if (std::abs (target - current) < 0.0001f)
                current = target;

            return true;
        }

        void jumpTo (float value) noexcept { current = target = value; }
    };

    // Frame time between display refreshes: 1/60 s for the first frame, then the gap clamped to 0..0.1 s.
    class FrameClock
    {
    public:
        double advance (double nowSeconds) noexcept
        {
            const auto dt = hasFrame ? std::clamp (nowSeconds - lastSeconds, 0.0, 0.1) : 1.0 / 60.0;
            hasFrame = true;
            lastSeconds = nowSeconds;
            return dt;
        }

    private:
        bool hasFrame = false;
        double lastSeconds = 0.0;
    };
}
