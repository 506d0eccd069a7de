/*
 * Walks XML text once with a small recursive-descent recogniser and hands it to juce::parseXML
 * only when the whole text was accepted. The file and host blob readers first make a juce::String,
 * then go through that same parse. The recogniser's methods share one cursor: each moves it past
 * what it accepts, and the first refusal ends the walk. No element is built on the way, so JUCE
 * reads an accepted text a second time.
 */
#include "SafeXml.h"

#include "SafeText.h"

#include <cstring>

namespace corvane::xml
{
    namespace
    {
        constexpr int maxDepth = 64;
        constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
        constexpr juce::uint32 hostBlobMagic = 0x21324356;

        // The characters JUCE's tokeniser takes into a tag or attribute name.
        bool isTokenChar (juce::juce_wchar c)
        {
            if (c < 160)
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '_' || c == '-' || c == ':' || c == '.';

            return juce::CharacterFunctions::isLetterOrDigit (c);
        }

        // Points into the caller's text instead of copying it, so the text must outlive it. The
        // cursor is not rewound, so one instance serves one document call.
        class Screen
        {
        public:
            explicit Screen (const juce::String& text) : p (text.getCharPointer()) {}

            bool document()
            {
                // Each step starts where the one before left the cursor, so the order is fixed.
                // The '<' is tested here because element steps over it without looking. A second
                // root or stray text after the first leaves p short of the end, and the text is
                // refused.
                return skipMisc() && *p == '<' && element (0) && skipMisc() && p.isEmpty();
            }

        private:
            bool startsWith (const char* s) const
            {
                return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (s), (int) std::strlen (s)) == 0;
            }

            void skipSpace()
            {
                while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
                    ++p;
            }

            bool skipPast (const char* terminator)
            {
                // Index and step both count characters, not bytes, so multi-byte text before the
                // terminator is stepped over whole. With " a --> " ahead the index is 3 and p
                // moves 6, to just after the '>'.
                const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

                if (index < 0)
                    return false;

                p += index + (int) std::strlen (terminator);
                return true;
            }

            // unterminated is kept apart from notHere so that callers refuse the text instead of
            // trying it as something else.
            enum class Skip { notHere, done, unterminated };

            // A comment, processing instruction or CDATA section starting here.
            Skip skipDelimited (const char* open, const char* close)
            {
                if (! startsWith (open))
                    return Skip::notHere;

                // The opener is passed first so that its own dashes cannot serve the closer:
                // "<!-->" is still an open comment.
                p += (int) std::strlen (open);
                return skipPast (close) ? Skip::done : Skip::unterminated;
            }

            // White space, comments and processing instructions (the XML declaration) around the root.
            bool skipMisc()
            {
                for (;;)
                {
                    skipSpace();
                    auto skip = skipDelimited ("<!--", "-->");

                    if (skip == Skip::notHere)
                        skip = skipDelimited ("<?", "?>");

                    // Ending with notHere is success, even when there was nothing to skip; an
                    // unterminated piece is the one failure.
                    if (skip != Skip::done)
                        return skip == Skip::notHere;
                }
            }

            bool name (juce::String& result)
            {
                const auto start = p;

                while (isTokenChar (*p))
                    ++p;

                // The run may hold characters that cannot begin a name, such as the digit in "7a",
                // so JUCE's own check decides; it refuses an empty run as well.
                result = juce::String (start, p);
                return juce::XmlElement::isValidXmlName (result);
            }

            // At '&': the five named entities and numeric references to real characters.
            bool entity()
            {
                ++p;

                // The semicolon is part of each name, so "&ampx;" matches none and fails at the
                // '#' test below.
                for (auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                {
                    if (startsWith (named))
                    {
                        p += (int) std::strlen (named);
                        return true;
                    }
                }

                if (*p != '#')
                    return false;

                ++p;
                const auto hex = *p == 'x';

                if (hex)
                    ++p;

                juce::int64 code = 0;
                int digits = 0;

                for (; *p != ';'; ++p)
                {
                    const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                           : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);

                    // The text's closing zero is no digit, so the loop ends there too. Seven
                    // digits, leading zeros included, are enough for 0x10ffff in either base and
                    // keep code far from overflow.
                    if (digit < 0 || ++digits > 7)
                        return false;

                    code = code * (hex ? 16 : 10) + digit;
                }

                ++p;
                // "&#x41;" gives 4 * 16 + 1 = 65 and passes. "&#;" has no digits, leaves code at 0
                // and is refused like "&#0;".
                return code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
            }

            bool quotedValue()
            {
                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return false;

                ++p;

                while (*p != quote)
                {
                    if (*p == 0)
                        return false;

                    if (*p == '&')
                    {
                        if (! entity())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }

                ++p;
                return true;
            }

            bool element (int depth)
            {
                // element and content call each other, so this limit also bounds the stack that a
                // deeply nested text can use.
                if (depth > maxDepth)
                    return false;

                ++p; // '<'
                juce::String tag;

                if (! name (tag))
                    return false;

                for (;;)
                {
                    skipSpace();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        return true;
                    }

                    if (*p == '>')
                    {
                        ++p;
                        return content (tag, depth);
                    }

                    juce::String attribute;

                    if (! name (attribute))
                        return false;

                    skipSpace();

                    if (*p != '=')
                        return false;

                    ++p;
                    skipSpace();

                    if (! quotedValue())
                        return false;
                }
            }

            bool content (const juce::String& tag, int depth)
            {
                for (;;)
                {
                    if (*p == 0)
                        return false;

                    if (*p == '&')
                    {
                        if (! entity())
                            return false;

                        continue;
                    }

                    if (*p != '<')
                    {
                        ++p;
                        continue;
                    }

                    // Comments and CDATA must be tried before a child, since element would look
                    // for a name at the '!' and refuse them. Their insides are skipped unread, so
                    // a bare '<' or '&' is accepted there.
                    auto skip = skipDelimited ("<!--", "-->");

                    if (skip == Skip::notHere)
                        skip = skipDelimited ("<![CDATA[", "]]>");

                    if (skip == Skip::unterminated)
                        return false;

                    if (skip == Skip::done)
                        continue;

                    if (startsWith ("</"))
                    {
                        p += 2;
                        juce::String closing;

                        if (! name (closing) || closing != tag)
                            return false;

                        skipSpace();

                        if (*p != '>')
                            return false;

                        ++p;
                        return true;
                    }

                    // A child that returns true has taken its own end, so the loop goes on with
                    // what follows it. Siblings share a depth: in "<a><b/><c/></a>" both are at 1.
                    if (! element (depth + 1))
                        return false;
                }
            }

            juce::String::CharPointerType p;
        };
    }

    bool isSafeToParse (const juce::String& text)
    {
        return Screen (text).document();
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        if (! isSafeToParse (text))
            return {};

        return juce::parseXML (text);
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
    {
        const auto text = readFileText (file);
        // Null covers a file that could not be read, one too large and one that was refused; the
        // caller cannot tell which.
        return text.has_value() ? parse (*text) : nullptr;
    }

    std::optional<juce::String> readFileText (const juce::File& file)
    {
        return text::readFile (file, maxFileBytes);
    }

    // The blob is read as a four-byte marker, a four-byte text length, both little-endian, then
    // the text. The size test comes first, so neither integer is read from beyond the data.
    std::unique_ptr<juce::XmlElement> fromHostBlob (const void* data, int sizeInBytes)
    {
        // The same framing checks as getXmlFromBinary, which asserts on text that is not UTF-8.
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != hostBlobMagic)
            return {};

        // A length above the int range turns negative and is caught below. The blob must hold one
        // byte more than it declares: 21 bytes leave 13 after the header, so 12 may be declared
        // but not 13.
        const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        // The framing ends with the text's terminating zero: a blob that ends sooner was cut short.
        if (declaredLength <= 0 || sizeInBytes - 8 <= declaredLength)
            return {};

        // The text ends at its terminating NUL, as in JUCE's reader.
        const auto* wrapped = static_cast<const char*> (data) + 8;
        const auto available = (size_t) juce::jmin (sizeInBytes - 8, declaredLength);
        // Searches the declared length alone. An earlier NUL ends the text there; finding none
        // means all of it is text.
        const auto* terminator = static_cast<const char*> (std::memchr (wrapped, 0, available));
        const auto length = terminator != nullptr ? (size_t) (terminator - wrapped) : available;

        // What JUCE's own check lets through (overlong forms among them) would not survive a save and a load.
        if (length == 0 || ! text::isValidUtf8 (wrapped, length))
            return {};

        return parse (juce::String::fromUTF8 (wrapped, (int) length));
    }

    // Attribute values arrive as strings: value="0.5" becomes the text "0.5", left for its reader
    // to convert. The recursion goes as deep as the XML does.
    juce::ValueTree toTree (const juce::XmlElement& xml)
    {
        juce::ValueTree tree (xml.getTagName());

        for (int i = 0; i < xml.getNumAttributes(); ++i)
            tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

        for (auto* child : xml.getChildIterator())
            if (! child->isTextElement())
                tree.appendChild (toTree (*child), nullptr);

        return tree;
    }
}
