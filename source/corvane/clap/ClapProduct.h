#pragma once

#include <clap/clap.h>
#include <clap/ext/draft/remote-controls.h>

#include <array>

// What a product declares of itself for its CLAP build; the framework's client does the rest.
namespace corvane::clap
{
    struct Product
    {
        clap_plugin_descriptor_t descriptor;
        // The page a host's controller shows: its name and up to eight JUCE parameter IDs.
        const char* remotePageName;
        std::array<const char*, CLAP_REMOTE_CONTROLS_COUNT> remoteControls;
    };

    // Defined by the product.
    const Product& product();
}
