/*
 * Pins graphics libraries already in the process by asking Windows for their module handles with
 * the pin flag, a call that finds only loaded modules and loads nothing.
 */
#include "PinGraphicsLibraries.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace corvane
{
    bool pinGraphicsLibraries()
    {
       #if JUCE_WINDOWS
        static std::atomic<bool> pinned { false };

        // exchange sets the flag and returns its old value in one step, so of two threads calling
        // at once only one goes on.
        if (pinned.exchange (true))
            return false;

        // GET_MODULE_HANDLE_EX_FLAG_PIN
        constexpr unsigned long pinFlag = 1;
        using GetModuleHandleExW = int (__stdcall*) (unsigned long, const wchar_t*, void**);

        juce::DynamicLibrary kernel;

        if (! kernel.open ("kernel32.dll"))
            return false;

        const auto getModuleHandleEx = reinterpret_cast<GetModuleHandleExW> (kernel.getFunction ("GetModuleHandleExW"));

        if (getModuleHandleEx != nullptr)
            for (auto* name : { L"d2d1.dll", L"d3d11.dll", L"dxgi.dll", L"dcomp.dll", L"dwrite.dll" })
            {
                void* module = nullptr;
                getModuleHandleEx (pinFlag, name, &module);
            }

        kernel.close();
        return getModuleHandleEx != nullptr;
       #else
        return false;
       #endif
    }
}
