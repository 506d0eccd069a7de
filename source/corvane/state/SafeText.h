#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Text and numbers that came from outside (files, host states, typed text, the command line), read without
// handing JUCE what its string code reads past (bytes that are not UTF-8, a lone byte order mark) or what its
// number parser overflows on (a huge exponent).
namespace corvane::text
{
    // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, and no NUL (a JUCE string
    // would end there, so what we read is not what we would write back).
    bool isValidUtf8 (const char* data, size_t size) noexcept;

    // Whether the bytes start with a UTF-16 byte order mark, either way round.
    bool hasUtf16ByteOrderMark (const void* data, size_t size) noexcept;

    // Bytes as text: UTF-8 with or without a byte order mark, or UTF-16 with one. Nothing when they are
    // neither; a lone byte order mark is empty text.
    std::optional<juce::String> decode (const void* data, size_t size);

    // A file read through decode; nothing when it cannot be read or is larger than maxBytes.
    std::optional<juce::String> readFile (const juce::File& file, juce::int64 maxBytes);

    // The number at the start of the text after white space ("-1.5", "2e3", ".5", "7 dB"), as JUCE's
    // getDoubleValue reads one but without its exponent arithmetic, which overflows. Beyond a double's
    // range it is an infinity, below it zero. Nothing when the text does not start with a number.
    std::optional<double> leadingNumber (const juce::String& text);

    // The whole text, white space around it aside, as such a number; nothing when anything else is left.
    std::optional<double> wholeNumber (const juce::String& text);

    // A stored value: a number as it is, a text read by leadingNumber. Nothing for anything else.
    std::optional<double> storedNumber (const juce::var& value);
}
