#include "PinGraphicsLibraries.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace corvane
{
    bool pinGraphicsLibraries()
    {
       #if JUCE_WINDOWS
        static std::atomic<bool> attempted { false };

        if (attempted.exchange (true))
            return false;

        juce::DynamicLibrary kernel;
        if (! kernel.open ("kernel32.dll"))
            return false;

        using GetModuleHandleExW = int (__stdcall*) (unsigned long, const wchar_t*, void**);
        auto* getModule = reinterpret_cast<GetModuleHandleExW> (kernel.getFunction ("GetModuleHandleExW"));

        if (getModule != nullptr)
        {
            constexpr unsigned long pinFlag = 1;

            for (const auto* name : { L"d2d1.dll", L"d3d11.dll", L"dxgi.dll", L"dcomp.dll", L"dwrite.dll" })
            {
                void* module = nullptr;
                getModule (pinFlag, name, &module);
            }
        }

        kernel.close();
        return getModule != nullptr;
       #else
        return false;
       #endif
    }
}
