# The CLAP headers, from Debian's own sources through scripts/clap-sdk (or a directory given as
# VORNEL_CLAP_SDK), as the INTERFACE target clap_sdk: the CLAP client and anything that hosts it.
set(VORNEL_CLAP_SDK "" CACHE PATH "Directory holding clap/clap.h (empty: fetched by scripts/clap-sdk)")
if(NOT VORNEL_CLAP_SDK)
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/clap-sdk"
        OUTPUT_VARIABLE clap_sdk_output RESULT_VARIABLE clap_sdk_result)
    if(NOT clap_sdk_result EQUAL 0)
        message(FATAL_ERROR "scripts/clap-sdk could not provide the CLAP headers; give their directory as -DVORNEL_CLAP_SDK=<dir> or build with -DVORNEL_BUILD_CLAP=OFF")
    endif()
    string(STRIP "${clap_sdk_output}" clap_sdk_output)
    string(REGEX REPLACE "^.*\n" "" clap_sdk_output "${clap_sdk_output}")
    set(VORNEL_CLAP_SDK "${clap_sdk_output}" CACHE PATH "Directory holding clap/clap.h (empty: fetched by scripts/clap-sdk)" FORCE)
endif()
if(NOT EXISTS "${VORNEL_CLAP_SDK}/clap/clap.h")
    message(FATAL_ERROR "No clap/clap.h in VORNEL_CLAP_SDK (${VORNEL_CLAP_SDK})")
endif()
add_library(clap_sdk INTERFACE)
# Someone else's headers: system headers, so -Werror stays ours.
target_include_directories(clap_sdk SYSTEM INTERFACE "${VORNEL_CLAP_SDK}")
