#include "corvane/editor/PinGraphicsLibraries.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>

// Every test runs in its own process under CTest, so this is the process's first pinning call.
TEST (PinGraphicsLibraries, keepsTheLoadedGraphicsLibrariesForTheLifeOfTheProcessOnce)
{
    juce::DynamicLibrary direct2D, control;
    ASSERT_TRUE (direct2D.open ("d2d1.dll"));
    ASSERT_TRUE (control.open ("d3d10.dll")); // not one of the five

    EXPECT_TRUE (corvane::pinGraphicsLibraries());
    EXPECT_FALSE (corvane::pinGraphicsLibraries());

    direct2D.close();
    control.close();

    EXPECT_NE (GetModuleHandleW (L"d2d1.dll"), nullptr);
    EXPECT_EQ (GetModuleHandleW (L"d3d10.dll"), nullptr) << "an unpinned library unloads on its last close";
    // A library that was not loaded at the time is not loaded by the pinning.
    EXPECT_EQ (GetModuleHandleW (L"dcomp.dll"), nullptr);
}

#else

TEST (PinGraphicsLibraries, doesNothingOutsideWindows)
{
    EXPECT_FALSE (corvane::pinGraphicsLibraries());
    EXPECT_FALSE (corvane::pinGraphicsLibraries());
}

#endif
