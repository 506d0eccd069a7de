#include "corvane/clap/ClapPlugin.h"
#include "corvane/clap/ClapProduct.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>

// JUCE's windows and resources belong to this module, not to the host's executable.
extern "C" BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        juce::Process::setCurrentModuleInstanceHandle (instance);

    return TRUE;
}
#endif

// The module's one exported symbol: the entry, its factory of the product's one plug-in.
namespace
{
    const clap_plugin_factory_t factory {
        [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
        {
            return index == 0 ? &corvane::clap::product().descriptor : nullptr;
        },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
        {
            const auto& descriptor = corvane::clap::product().descriptor;

            if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
                || ! clap_version_is_compatible (host->clap_version))
                return nullptr;

            // The host owns the instance from here; the plug-in's destroy deletes it.
            return std::make_unique<corvane::clap::Plugin> (host, descriptor).release()->clapPlugin();
        }
    };
}

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; }
};
