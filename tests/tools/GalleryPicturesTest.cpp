// The pictures in the README and the user guide are what the gallery draws today: a change to the look that
// leaves one behind fails here, and scripts/refresh-docs-pictures draws them again.
#include "support/SandboxHome.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
    // A channel may move this much (rounding of gradients and anti-aliasing between builds)...
    constexpr int channelTolerance = 24;
    // ...and this share of the pixels may move further (a stray edge pixel). A changed control is thousands.
    constexpr double differingShareTolerance = 0.001;

    struct DocsPicture
    {
        juce::File docs;
        juce::String galleryName;
    };

    // docs/editor.png is the editor at 100 % with an edited preset; every picture in docs/images keeps its gallery name.
    std::vector<DocsPicture> docsPictures()
    {
        const juce::File docs (VORNEL_DOCS_FOLDER);
        std::vector<DocsPicture> pictures { { docs.getChildFile ("editor.png"), "editor-edited-100.png" } };

        for (const auto& file : docs.getChildFile ("images").findChildFiles (juce::File::findFiles, false, "*.png"))
            pictures.push_back ({ file, file.getFileName() });

        return pictures;
    }

    struct Difference
    {
        int differing = 0;
        int total = 0;
        int largest = 0;
    };

    Difference compare (const juce::Image& drawn, const juce::Image& docs)
    {
        Difference d;
        const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (docs, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < drawn.getHeight(); ++y)
        {
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                const auto p = a.getPixelColour (x, y);
                const auto q = b.getPixelColour (x, y);
                const auto distance = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
                d.largest = std::max (d.largest, distance);
                d.differing += distance > channelTolerance ? 1 : 0;
                ++d.total;
            }
        }

        return d;
    }
}

TEST (GalleryPictures, docsPicturesAreWhatTheGalleryDrawsToday)
{
    testing_support::SandboxHome home;
    const auto folder = home.home().getChildFile ("gallery");

    juce::ChildProcess gallery;
    ASSERT_TRUE (gallery.start (juce::StringArray { VORNEL_GALLERY_TOOL, folder.getFullPathName() }));
    const auto output = gallery.readAllProcessOutput();
    ASSERT_TRUE (gallery.waitForProcessToFinish (240000));
    ASSERT_EQ (gallery.getExitCode(), 0u) << output;

    const auto pictures = docsPictures();
    ASSERT_GE (pictures.size(), 10u) << "docs pictures in " << VORNEL_DOCS_FOLDER;

    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.docs.getFullPathName().toStdString());
        const auto docs = juce::ImageFileFormat::loadFrom (picture.docs);
        const auto drawn = juce::ImageFileFormat::loadFrom (folder.getChildFile (picture.galleryName));
        ASSERT_TRUE (docs.isValid());
        ASSERT_TRUE (drawn.isValid()) << "the gallery drew no " << picture.galleryName;
        ASSERT_EQ (drawn.getBounds(), docs.getBounds());

        const auto difference = compare (drawn, docs);
        EXPECT_LE (difference.differing, (int) (difference.total * differingShareTolerance))
            << difference.differing << " of " << difference.total << " pixels differ, by up to " << difference.largest
            << ": run scripts/refresh-docs-pictures";
    }
}
