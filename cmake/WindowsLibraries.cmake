# Windows (MinGW-w64) only: Debian's JUCE leaves out the libraries it normally bundles, so link static
# builds of them from the prefix made by scripts/windows-deps, and link every runtime statically so the
# plug-in and the programs load on a machine that has none of MinGW's DLLs.
if(NOT VORNEL_WINDOWS_DEPS)
    message(FATAL_ERROR "Set VORNEL_WINDOWS_DEPS to the prefix printed by scripts/windows-deps (scripts/build-windows does)")
endif()

add_link_options(-static)
# What ships carries no symbol tables (about half the size).
add_link_options($<$<CONFIG:Release>:-s>)

add_library(VornelSystemLibraries INTERFACE)
target_include_directories(VornelSystemLibraries SYSTEM INTERFACE "${VORNEL_WINDOWS_DEPS}/include")
# The FLAC headers default to DLL imports.
target_compile_definitions(VornelSystemLibraries INTERFACE FLAC__NO_DLL JUCE_USE_DIRECTWRITE=0)

# Link order: users before what they use.
foreach(name png16 jpeg FLAC vorbisenc vorbisfile vorbis ogg fftw3f)
    find_library(VORNEL_LIB_${name} NAMES lib${name}.a PATHS "${VORNEL_WINDOWS_DEPS}/lib" NO_DEFAULT_PATH REQUIRED)
    target_link_libraries(VornelSystemLibraries INTERFACE "${VORNEL_LIB_${name}}")
endforeach()
target_link_libraries(VornelSystemLibraries INTERFACE /usr/x86_64-w64-mingw32/lib/libz.a)
