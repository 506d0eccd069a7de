// Damaged, truncated and foreign input must never crash or trip a JUCE assertion, and where it cannot
// be read it must leave the instance exactly as it was. Seeded, so every failure reproduces.
#include "corvane/state/ProcessorAccess.h"
#include "support/SandboxHome.h"

#include "corvane/state/SafeXml.h"
#include "width/WidthProcessor.h"

#include <cmath>

using namespace testing_support;

namespace
{
    // Builds the wrapper by hand because the text may be malformed and so could not come from an
    // XmlElement. The layout is a little-endian marker, the text length, the text and a zero byte
    // that the length does not count: 10 bytes of text make a blob of 4 + 4 + 10 + 1 = 19.
    juce::MemoryBlock rawBlob (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock bytesOf (const std::string& text)
    {
        return juce::MemoryBlock (text.data(), text.size());
    }

    // Values a damaged or hand-edited file might hold.
    std::string oddValue (juce::Random& random)
    {
        static const char* odd[] = { "nan", "inf", "-inf", "1e40", "-1e40", "", "abc", "0x10", "1,5", "--3", " 7 " };

        if (random.nextBool())
            return odd[random.nextInt ((int) std::size (odd))];

        // nextDouble lies in 0 to 1 with 1 excluded, so this gives numbers from -100000 up to just
        // under 100000, most of them far outside any width or balance range.
        return juce::String ((random.nextDouble() - 0.5) * 2.0e5).toStdString();
    }

    // Truncation, bit flips, random bytes and spliced copies of the bytes; XML-ish soup and odd values in
    // the text. A host blob is wrapped again after a text edit, so the damage reaches the parser.
    juce::MemoryBlock mutate (const std::string& text, juce::Random& random, bool asHostBlob)
    {
        // For a host blob these bytes include the wrapper, so cuts, flips and splices can also hit
        // the marker or the length field.
        const auto original = asHostBlob ? rawBlob (text) : bytesOf (text);
        juce::MemoryBlock m (original);
        const auto size = (int) original.getSize();

        switch (random.nextInt (6))
        {
            case 0:
                // The + 1 lets the cut fall anywhere from an empty block to the full length, so
                // now and then the input stays whole.
                m.setSize ((size_t) random.nextInt (size + 1));
                return m;

            case 1:
                for (int flips = 1 + random.nextInt (3); --flips >= 0;)
                {
                    // Picks one bit of the whole block: bit 19 is bit 3 of byte 2. The size must
                    // not be 0 here, which holds because both callers pass a saved, non-empty
                    // text.
                    const auto bit = random.nextInt (size * 8);
                    m[bit / 8] = (char) (m[bit / 8] ^ (1 << (bit % 8)));
                }
                return m;

            case 2:
                m.setSize ((size_t) random.nextInt (96));
                for (size_t i = 0; i < m.getSize(); ++i)
                    m[i] = (char) random.nextInt (256);
                return m;

            case 3:
            {
                // The length is limited by what remains after from, so the chunk cannot run past
                // the end of the original. It is inserted, not written over, and the length field
                // of a host blob is not recomputed.
                const auto from = random.nextInt (size), length = random.nextInt (size - from + 1);
                const auto to = random.nextInt (size + 1);
                const juce::MemoryBlock chunk (original.begin() + from, (size_t) length);
                m.insert (chunk.getData(), chunk.getSize(), (size_t) to);
                return m;
            }

            case 4:
            {
                // The last two bytes form one UTF-8 character but are drawn singly, so they mostly
                // end up apart and make the text invalid UTF-8.
                static const std::string alphabet = "<>/=\"' \t\r\nabcPARMidvlue0123456789.-:_&#;!?[]x\xc3\xa9";
                // Keeps the text through its first space, so the soup follows a believable
                // opening. Without a space, npos + 1 wraps to 0 and the prefix is empty.
                std::string soup = text.substr (0, text.find (' ') + 1);

                for (int i = random.nextInt (200); --i >= 0;)
                    soup += alphabet[(size_t) random.nextInt ((int) alphabet.size())];

                return asHostBlob ? rawBlob (soup) : bytesOf (soup);
            }

            default:
            {
                auto edited = text;

                // Searches the edited text itself, so positions stay right although each
                // replacement may change the length.
                for (size_t at = edited.find ("value=\""); at != std::string::npos; at = edited.find ("value=\"", at + 1))
                {
                    if (! random.nextBool())
                        continue;

                    // Skips the 7 characters of value=" to reach the content and stops at the
                    // closing quote. No odd value contains a quote or an angle bracket, so the
                    // markup stays well formed and only the values are damaged.
                    const auto start = at + 7, end = edited.find ('"', start);
                    edited.replace (start, end - start, oddValue (random));
                }

                return asHostBlob ? rawBlob (edited) : bytesOf (edited);
            }
        }
    }

    // The reverse of rawBlob: the length sits at offset 4 and the text at offset 8. It trusts the
    // length field, so it is meant for intact blobs only.
    std::string unwrapText (const juce::MemoryBlock& blob)
    {
        const auto length = juce::ByteOrder::littleEndianInt (blob.begin() + 4);
        return std::string (blob.begin() + 8, length);
    }

    // A failed ASSERT_TRUE leaves only this helper; the calling test records the failure and
    // carries on.
    void expectValuesInRange (corvane::CorvaneProcessor& processor, int iteration)
    {
        for (auto* p : processor.getParameters())
        {
            const auto v = p->getValue();
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << "iteration " << iteration;
        }
    }

    class BadInput : public testing::Test
    {
    protected:
        SandboxHome home;
        std::unique_ptr<width::WidthProcessor> processor = std::make_unique<width::WidthProcessor>();
    };
}

TEST_F (BadInput, inputThatTripsJucesParserIsRefusedAndChangesNothing)
{
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<a>";
    for (int i = 0; i < 100; ++i)
        deep += "</a>";

    const std::string param = "<PARAM id=\"mono\" value=\"1\"/>";

    struct Case
    {
        std::string text;
        bool loads;
    };

    const Case cases[] = {
        { "<CORVANE_STATE presetName=\"\xff\xfe\"/>", false },                   // not UTF-8
        { "<CORVANE_STATE><1PARAM id=\"mono\" value=\"1\"/></CORVANE_STATE>", false }, // tag starts with a digit
        { "<CORVANE_STATE 9x=\"1\">" + param + "</CORVANE_STATE>", false },       // so does an attribute
        { "<CORVANE_STATE presetName=\"&#0;\">" + param + "</CORVANE_STATE>", false },
        { "<CORVANE_STATE presetName=\"&#x110000;\">" + param + "</CORVANE_STATE>", false },
        { "<CORVANE_STATE presetName=\"&nbsp;\">" + param + "</CORVANE_STATE>", false },
        { "<CORVANE_STATE>" + param + "<![CDATA[x]]", false },
        { "<CORVANE_STATE>" + param + "</CORVANE_STAT>", false },
        { "<CORVANE_STATE>" + deep + param + "</CORVANE_STATE>", false },
        { "<CORVANE_STATE>" + param + "</CORVANE_STATE>trailing", false },
        { "<Corvane_State>" + param + "</Corvane_State>", false },              // another tag, however alike
        // An overlong form: JUCE's own check lets it through and each save and load loses a byte of it.
        { "<CORVANE_STATE><X\xc1\x81/>" + param + "</CORVANE_STATE>", false },
        { "<CORVANE_STATE presetName=\"\xf4\xb4\xb4\xb4\">" + param + "</CORVANE_STATE>", false }, // past U+10FFFF
        { "<CORVANE_STATE>text between<!-- note -->" + param + "</CORVANE_STATE>", true }, // text a tree cannot hold
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CORVANE_STATE base64:=\"x\">" + param + "</CORVANE_STATE>", true },
    };

    const auto before = observableState (*processor);

    for (const auto& c : cases)
    {
        loadHostState (*processor, rawBlob (c.text));

        if (c.loads)
        {
            EXPECT_EQ (plain (*processor, "mono"), 1.0f) << c.text;
            loadHostState (*processor, hostState (*processor)); // and what it loaded saves and loads again
            EXPECT_EQ (plain (*processor, "mono"), 1.0f) << c.text;
            setPlain (*processor, "mono", 0.0f);
        }
        else
        {
            EXPECT_EQ (observableState (*processor), before) << c.text;
        }
    }
}

TEST_F (BadInput, thousandsOfDamagedHostStatesNeitherCrashNorChangeWhatTheyCannotRead)
{
    // Values away from the defaults make a refusal that resets the instance visible, and the copy
    // to the other slot gives the saved text a snapshot to damage as well.
    setPlain (*processor, "lowWidth", 30.0f);
    setPlain (*processor, "xover2", 7000.0f);
    setPlain (*processor, "balance", 25.0f);

    processor->getABCompare().copyToOther();
    processor->setUiScale (1.5f);

    const auto reference = hostState (*processor);
    // The baseline is taken after one round trip, so it is exactly the state that each later
    // reload of the reference returns to.
    loadHostState (*processor, reference);
    const auto referenceState = observableState (*processor);
    const auto referenceText = unwrapText (reference);

    juce::Random random (20240611);
    int refused = 0, loaded = 0;

    for (int i = 0; i < 3000; ++i)
    {
        const auto blob = mutate (referenceText, random, true);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());

        // Parses the same blob separately to decide which outcome is due; the processor must agree
        // with this verdict.
        const auto xml = corvane::xml::fromHostBlob (blob.getData(), (int) blob.getSize());

        if (xml == nullptr || xml->getTagName() != "CORVANE_STATE")
        {
            ++refused;
            ASSERT_EQ (observableState (*processor), referenceState) << "iteration " << i;
            continue;
        }

        ++loaded;
        expectValuesInRange (*processor, i);

        // Whatever was accepted is written back as a state that reads again.
        const auto resaved = hostState (*processor);
        ASSERT_NE (corvane::xml::fromHostBlob (resaved.getData(), (int) resaved.getSize()), nullptr) << "iteration " << i;

        // An accepted blob may have changed anything, so the reference is put back; refused ones
        // need no reload because they were just shown to have changed nothing.
        loadHostState (*processor, reference);
    }

    // Both branches must have been exercised for the run to mean anything.
    EXPECT_GT (refused, 500);
    EXPECT_GT (loaded, 300);
}

TEST_F (BadInput, thousandsOfDamagedPresetFilesNeitherCrashNorChangeWhatTheyCannotRead)
{
    auto& presets = processor->getPresetManager();
    setPlain (*processor, "highWidth", 150.0f);
    setPlain (*processor, "xover1", 90.0f);
    ASSERT_TRUE (presets.savePreset ("Fuzz", "A description & more"));

    const auto file = home.presets().getChildFile ("Fuzz.corvanepreset");
    const auto reference = file.loadFileAsString().toStdString();

    // Set after the preset was saved, so a load that wrote or reset bypass would show in the check
    // inside the loop.
    setPlain (*processor, "bypass", 1.0f);
    juce::Random random (77);
    int refused = 0, loaded = 0;

    for (int i = 0; i < 1000; ++i)
    {
        const auto damaged = mutate (reference, random, false);
        // appendData adds to the end of a file, so the old one is deleted first; otherwise the
        // damage of all earlier iterations would pile up.
        ASSERT_TRUE (file.deleteFile() && file.create() && file.appendData (damaged.getData(), damaged.getSize()));

        presets.rescan();
        // The preset is expected last in the list and under its own name even when its contents
        // are unreadable, so the entry cannot depend on parsing the file.
        const auto index = (int) presets.getEntries().size() - 1;
        ASSERT_EQ (presets.getEntries()[(size_t) index].name, juce::String ("Fuzz"));

        // Taken anew each time, since nothing is reloaded between iterations and the values are
        // whatever the last readable file left.
        const auto before = normalisedValues (*processor);
        presets.loadPreset (index);
        // The answer does not matter; the call only has to cope with what a damaged preset leaves
        // behind.
        presets.isEdited();

        EXPECT_EQ (processor->getPresetName(), juce::String ("Fuzz"));
        EXPECT_EQ (plain (*processor, "bypass"), 1.0f);

        // Only parsing decides here, not the root tag as in the host test, so a readable file with
        // a foreign root counts as loaded and merely has to leave the values in range.
        if (corvane::xml::parseFile (file) == nullptr)
        {
            ++refused;
            ASSERT_EQ (normalisedValues (*processor), before) << "iteration " << i;
        }
        else
        {
            ++loaded;
            expectValuesInRange (*processor, i);
        }
    }

    EXPECT_GT (refused, 200);
    EXPECT_GT (loaded, 100);
}

// JUCE's number parser overflows on a huge exponent (undefined behaviour): a stored value with one is read by
// our own parser, and a number out of range or no number at all loads as the parameter's default.
TEST_F (BadInput, aHugeExponentInAStoredValueLoadsLikeAnyNumberOutOfRange)
{
    const std::string values = "<PARAM id=\"highWidth\" value=\"1e99999999999\"/><PARAM id=\"lowWidth\" value=\"-1e99999999999\"/>"
                               "<PARAM id=\"midWidth\" value=\"1.2e1\"/><PARAM id=\"balance\" value=\"1e-99999999999\"/>";

    loadHostState (*processor, rawBlob ("<CORVANE_STATE uiScale=\"1e99999999999\">" + values + "</CORVANE_STATE>"));
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "lowWidth"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 12.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "balance"), 0.0f);
    EXPECT_EQ (processor->getUiScale(), 1.0f);

    // The same in a preset file, which also decides the preset's edited marker.
    auto& presets = processor->getPresetManager();
    setPlain (*processor, "midWidth", 50.0f);
    home.presets().createDirectory();
    const auto preset = "<SNAPSHOT plugin=\"Width\">" + values + "</SNAPSHOT>";
    ASSERT_TRUE (home.presets().getChildFile ("Huge.corvanepreset").replaceWithData (preset.data(), preset.size()));
    presets.rescan();
    presets.loadPreset ((int) presets.getEntries().size() - 1);
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*processor, "midWidth"), 12.0f);
    EXPECT_FALSE (presets.isEdited());
}

// A file of nothing but a UTF-8 byte order mark is read without JUCE (whose string code reads a byte past it):
// a preset or a Default that holds nothing loads nothing, and favourites that are not text are none.
TEST_F (BadInput, filesOfOnlyAByteOrderMarkOrNotTextLoadNothing)
{
    auto& presets = processor->getPresetManager();
    const std::string mark = "\xef\xbb\xbf";
    setPlain (*processor, "highWidth", 150.0f);

    home.presets().createDirectory();
    ASSERT_TRUE (home.presets().getChildFile ("Mark.corvanepreset").replaceWithData (mark.data(), mark.size()));
    ASSERT_TRUE (presets.defaultFile().replaceWithData (mark.data(), mark.size()));
    presets.rescan();

    EXPECT_TRUE (presets.problemWithPresetFile (presets.defaultFile()).isNotEmpty());
    presets.loadPreset ((int) presets.getEntries().size() - 1);
    EXPECT_FLOAT_EQ (plain (*processor, "highWidth"), 150.0f);

    // A new instance starts from Init when its Default cannot be read.
    width::WidthProcessor next;
    EXPECT_FLOAT_EQ (plain (next, "highWidth"), 100.0f);

    for (const auto& bytes : { mark, std::string ("F:Mono Bass\n\xc1\x81") })
    {
        ASSERT_TRUE (presets.favouritesFile().replaceWithData (bytes.data(), bytes.size()));
        presets.loadFavourites();
        EXPECT_TRUE (presets.getFavourites().isEmpty());
    }
}
