// The real-time promise through the CLAP: the built file's process call, every parameter automated and
// every continuous one modulated at sample offsets inside each block, its editor open, takes no lock and
// no allocation of ours.
#include "clap/ClapEditorWindow.h"
#include "clap/ClapHost.h"
#include "support/AllocationTrap.h"
#include "support/SandboxHome.h"
#include "support/SignalFixture.h"
#include "support/TrappedCallers.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

TEST (ClapRealTimeSafety, automatingAndModulatingEveryParameterInsideProcessTakesNoLockAndNoAllocationOfOurs)
{
    testing_support::SandboxHome home;
    clapHost::Library library;
    ASSERT_TRUE (library.isLoaded()) << clapHost::pluginPath();
    clapHost::Host h (library);
    ASSERT_NE (h.plugin, nullptr);
    constexpr int blockSize = 256;
    ASSERT_TRUE (h.activate (48000.0, 1, blockSize));

    clapHost::EditorWindow window;
    const auto* gui = h.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_TRUE (gui != nullptr && gui->create (h.plugin, clapHost::windowApi, false));
    const auto parent = window.window();
    ASSERT_TRUE (gui->set_parent (h.plugin, &parent) && gui->show (h.plugin));
    h.pump (300);

    // Three passes over the parameters, one block each: to the top of each range, to the bottom, and
    // between; each block also moves every other parameter and modulates the continuous ones.
    const auto params = h.params();
    std::vector<std::pair<int64_t, clapHost::Event>> events;
    std::map<clap_id, double> lastValue;
    int block = 0;

    for (const auto position : { 1.0, 0.0, 0.37 })
        for (size_t target = 0; target < params.size(); ++target, ++block)
            for (size_t i = 0; i < params.size(); ++i)
            {
                const auto& info = params[i].info;
                const auto start = (int64_t) block * blockSize;
                const auto value = info.min_value + (i == target ? position : 0.5 * (double) ((block + (int) i) % 3)) * (info.max_value - info.min_value);
                events.push_back ({ start + (int64_t) ((i * 37) % blockSize), clapHost::valueEvent (info.id, value) });
                lastValue[info.id] = value;

                if ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0)
                    events.push_back ({ start + (int64_t) ((i * 59 + 11) % blockSize),
                                        clapHost::modEvent (info.id, (block % 2 == 0 ? 0.25 : -0.25) * (info.max_value - info.min_value)) });
            }

    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    const auto input = fixture::programme (2, block * blockSize, 48000.0);
    long allocations = 0, locks = 0;
    std::vector<allocationTrap::Event> trapped;
    trapped.reserve (4096);
    std::optional<allocationTrap::Scope> armed;

    clapHost::Host::Render job;
    job.input = &input;
    job.blockSizes = { blockSize };
    job.events = events;
    job.aroundProcess = [&] (bool before)
    {
        if (before)
        {
            armed.emplace (true);
            return;
        }

        armed.reset();
        const auto counts = allocationTrap::counts();
        allocations += counts.allocations;
        locks += counts.locks;
        const auto seen = allocationTrap::events();
        trapped.insert (trapped.end(), seen.begin(), seen.end());
    };

    const auto output = h.render (job);
    h.pump (100);

    const auto ours = trappedCallers::ours (juce::File (clapHost::pluginPath()), trapped);
    EXPECT_TRUE (ours.isEmpty()) << ours.joinIntoString ("\n") << "\n(" << locks << " locks and " << allocations
                                 << " allocations in all, JUCE's own included)";

    // The changes reached the plug-in and the sound, and nothing broke on the way.
    for (const auto& p : params)
        if ((p.info.flags & CLAP_PARAM_IS_STEPPED) == 0)
        {
            EXPECT_NEAR (h.value (p.name()), lastValue[p.info.id], 1.0e-3 * (p.info.max_value - p.info.min_value)) << p.name();
        }
    EXPECT_FALSE (fixture::bitIdentical (output, input));
    EXPECT_TRUE (h.faults().isEmpty()) << h.faults().joinIntoString ("\n");

    gui->destroy (h.plugin);
    h.pump (50);
}
