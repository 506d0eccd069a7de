// vornel-gallery: renders the framework's controls and material pieces into PNG files.
//
//   vornel-gallery <output folder>        every picture at render scales 1 and 2
//   vornel-gallery --draw-logo <file.png> the maker's logo artwork (source of resources/logo)

#include "EditorScenes.h"

#include "corvane/controls/ParameterHost.h"
#include "corvane/controls/IconButton.h"
#include "corvane/controls/Knob.h"
#include "corvane/controls/ToggleChip.h"
#include "corvane/look/Drawing.h"
#include "corvane/look/Family.h"
#include "corvane/look/Fonts.h"
#include "corvane/look/Logo.h"
#include "corvane/look/LookAndFeel.h"
#include "corvane/mirel/Material.h"
#include "corvane/mirel/PlateRenderer.h"

#include <iostream>

using namespace corvane;

namespace
{
    // Opaque ARGB value kept as a plain integer, so every use wraps it in juce::Colour. The
    // material pictures fill with it before drawing anything else.
    constexpr juce::uint32 backdrop = 0xff050506;

    //== Output ========================================================================================

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream opens an existing file for appending at its end. Without this delete, a
        // second run would write the new picture behind the old bytes, and viewers would still
        // show the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // The stream is tested first, so the encoder never runs on a file that could not be
        // opened. Both kinds of failure come back as false.
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Flattens the component tree depth first, parent before children. The list holds plain
    // pointers, so it is valid only while the tree stays unchanged.
    void collect (juce::Component& component, std::vector<juce::Component*>& all)
    {
        all.push_back (&component);

        for (auto* child : component.getChildren())
            collect (*child, all);
    }

    // Runs display frames until every animation has arrived.
    void settle (juce::Component& root)
    {
        // Collected once, before the first frame. A component that a frame step created would not
        // be advanced.
        std::vector<juce::Component*> all;
        collect (root, all);

        for (int frame = 0; frame < 40; ++frame)
        {
            // An invented clock in seconds, from 1.0 to 2.95 in steps of 0.05. Real time plays no
            // part, so the pictures do not depend on the machine's speed.
            const auto t = 1.0 + frame * 0.05;

            for (auto* component : all)
            {
                // Only knobs and chips are advanced here. Another animated control needs its own
                // branch, or it is drawn in whatever state it was left.
                if (auto* knob = dynamic_cast<Knob*> (component))
                    knob->frameStep (t);
                else if (auto* chip = dynamic_cast<ToggleChip*> (component))
                    chip->frameStep (t);
            }
        }
    }

    // A dark board that lays out its children in a grid and can show a plate behind them.
    class Board : public juce::Component
    {
    public:
        Board (int columnsIn, int cellWidthIn, int cellHeightIn, int gapIn = 12)
            : columns (columnsIn), cellWidth (cellWidthIn), cellHeight (cellHeightIn), gap (gapIn)
        {
        }

        // Takes ownership and returns a typed reference, so the caller can go on configuring the
        // control. The child has no bounds until layOut runs.
        template <typename ComponentType>
        ComponentType& add (std::unique_ptr<ComponentType> component)
        {
            // Taken before the move below. Moving the unique_ptr does not move the object it
            // points to, so the reference stays good while the board lives.
            auto& c = *component;
            addAndMakeVisible (c);
            owned.push_back (std::move (component));
            return c;
        }

        // Sizes the board to fit its children, then places them row by row. Call it after the last
        // add, since the child count decides the height. For the chips, eight children in 4
        // columns of 112 x 22 with gap 14 and margin 24 give 538 x 106.
        void layOut (int margin = 24)
        {
            const auto count = (int) owned.size();
            // Division rounded up, so a part-filled last row still gets its height: 5 children in
            // 4 columns give (5 + 3) / 4 = 2 rows.
            const auto rows = (count + columns - 1) / columns;
            setSize (2 * margin + columns * cellWidth + (columns - 1) * gap, 2 * margin + rows * cellHeight + (rows - 1) * gap);

            for (int i = 0; i < count; ++i)
                owned[(size_t) i]->setBounds (margin + (i % columns) * (cellWidth + gap),
                                              margin + (i / columns) * (cellHeight + gap), cellWidth, cellHeight);
        }

        void paint (juce::Graphics& g) override
        {
            // The fill covers the whole board because snapshots start out transparent. The plate,
            // if shown, is drawn over it with an 8 pixel inset, and the children come on top.
            g.fillAll (palette().skin == Skin::material ? juce::Colour (backdrop) : palette().surface1);

            if (showPlate)
                plate.draw (g, *this, getLocalBounds().reduced (8), finish, 9);
        }

        // Set these before the picture is taken, as paint reads them directly. The finish has no
        // effect while showPlate is false.
        bool showPlate = false;
        mirel::Finish finish = mirel::Finish::purple;

    private:
        int columns, cellWidth, cellHeight, gap;
        // In order of adding, which is also the child order. layOut uses the index here as the
        // grid position.
        std::vector<std::unique_ptr<juce::Component>> owned;
        mirel::PlateRenderer plate;
    };

    // A component that paints with a function (for the look-and-feel pieces and raw mirel routines).
    class Canvas : public juce::Component
    {
    public:
        Canvas (int w, int h, std::function<void (juce::Graphics&, Canvas&)> paintFn) : paintFunction (std::move (paintFn))
        {
            // A canvas has no layout step, so its size is fixed here. A snapshot of a component
            // without a size would have nothing in it.
            setSize (w, h);
        }

        // Runs once for each render scale, so the function must draw the same thing when called
        // again.
        void paint (juce::Graphics& g) override { paintFunction (g, *this); }

    private:
        std::function<void (juce::Graphics&, Canvas&)> paintFunction;
    };

    //== Pictures ======================================================================================

    class Gallery
    {
    public:
        // Draws with the process's default look-and-feel, as the editors do.
        Gallery (juce::File folder, LookAndFeel& laf) : out (std::move (folder)), lookAndFeel (laf) {}

        // Writes twelve pictures for the three skins and eight for the material skin alone, twenty
        // in all. With two scales each, that makes forty files.
        void renderAll()
        {
            for (const auto skin : { Skin::material, Skin::studio, Skin::instrument })
            {
                // The palette is shared state that the paint code reads while drawing. It has to
                // be set, and passed on to the look-and-feel, before the boards of this skin are
                // built and saved.
                setPalette (skin, imagerAccent());
                applyPalette (lookAndFeel);
                // The material skin has no suffix, which gives names such as "knobs",
                // "knobs-studio" and "knobs-instrument".
                const auto suffix = skin == Skin::material ? juce::String() : "-" + skinName (skin);

                // The temporary board lives until the end of this statement, long enough for both
                // snapshots, and is then destroyed along with its controls.
                save ("knobs" + suffix, *knobBoard (skin == Skin::material));
                save ("chips" + suffix, *chipBoard());
                save ("icon-buttons" + suffix, *iconButtonBoard());
                save ("menu-and-tooltip" + suffix, *menuCanvas());
            }

            // The loop ends on the instrument skin, so material has to be selected again for the
            // pictures below.
            setPalette (Skin::material, imagerAccent());
            applyPalette (lookAndFeel);
            save ("plate-purple", *imagerPlate (mirel::Finish::purple));
            save ("plate-black", *imagerPlate (mirel::Finish::black));
            save ("strip-plate", *stripPlate());
            save ("plate-corner-detail", *plateDetail());
            save ("glass", *glassCanvas());
            save ("engraved-labels", *engravingCanvas());
            save ("knob-text-entry", *textEntryBoard());
            save ("logo", *logoCanvas());
        }

        // Counts files, not pictures: one picture that fails at both scales adds two.
        int failures() const { return failed; }

    private:
        static Accent imagerAccent()
        {
            return { juce::Colour (0xff6bf0ff), juce::Colour (0xff6b7bff), juce::Colour (0xff4c6ef5), juce::Colour (0xffaabfe4) };
        }

        static juce::String skinName (Skin skin)
        {
            return skin == Skin::studio ? "studio" : skin == Skin::instrument ? "instrument" : "material";
        }

        void save (const juce::String& name, juce::Component& component)
        {
            // The order matters. The tree first takes up the current look-and-feel, then its
            // animations run to their end, and then the pictures are taken. A snapshot before
            // settling could catch a control halfway.
            component.sendLookAndFeelChange();
            settle (component);

            for (const auto scale : { 1, 2 })
            {
                const auto file = out.getChildFile (name + "@" + juce::String (scale) + "x.png");
                // The component keeps its size and the scale goes into the rendering, so text and
                // edges are drawn at the higher resolution rather than enlarged. The 538 x 106
                // chip board gives 1076 x 212 pixels at scale 2.
                const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, (float) scale);

                if (writePng (image, file))
                    std::cout << file.getFullPathName() << "\n";
                else
                {
                    std::cerr << "could not write " << file.getFullPathName() << "\n";
                    // A failed write does not stop the run. The remaining pictures are still
                    // attempted, and main turns the count into the exit code.
                    ++failed;
                }
            }
        }

        std::unique_ptr<Board> knobBoard (bool material)
        {
            // Columns: value 0, 0.5, 1. Rows: idle, hovered, focused; each row another kind of parameter.
            auto board = std::make_unique<Board> (3, material ? 111 : 100, material ? 118 : 130, 8);
            board->showPlate = material;

            // Both arrays are indexed by row, so an id and its name must stay at the same
            // position.
            const char* ids[] = { "midWidth", "xover1", "output" };
            const char* names[] = { "Mid Width", "Low Xover", "Output" };

            for (int row = 0; row < 3; ++row)
                for (const auto value : { 0.0f, 0.5f, 1.0f })
                {
                    // Every knob gets a host of its own. A row shows one parameter at three
                    // values, which a shared host could not hold at the same time.
                    auto& host = *hosts.emplace_back (std::make_unique<test::ParameterHost>());
                    // The value is normalised, from 0 to 1, not in the parameter's own units. It
                    // is set before the knob is created.
                    host.parameter (ids[row]).setValueNotifyingHost (value);
                    auto& knob = board->add (std::make_unique<Knob> (host.parameter (ids[row]), &host.undoManager, names[row],
                                                                     row == 2 ? Knob::Style::bipolar : Knob::Style::standard));
                    knob.knobSize = 1;

                    // Hovering goes through the control's real handler with a made-up event. The
                    // frames that settle runs later carry the hover animation to its end.
                    if (row == 1)
                        knob.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                           0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time(), {}, juce::Time(), 1, false));
                    if (row == 2)
                        knob.forceFocusRing = true;
                }

            // The wider material margin leaves room for the plate. That board measures 2 * 40 + 3
            // * 111 + 2 * 8 = 429 by 2 * 40 + 3 * 118 + 2 * 8 = 450.
            board->layOut (material ? 40 : 24);
            return board;
        }

        std::unique_ptr<Board> chipBoard()
        {
            auto board = std::make_unique<Board> (4, 112, 22, 14);

            struct Chip { const char* text; bool on, alert, icon, hovered, focused, enabled; };
            // One entry per state to show, filled into the grid four to a row. The flags follow
            // the order of the struct's fields, so a new field needs a value in all eight entries.
            const Chip chips[] = {
                { "Mono Check", false, false, false, false, false, true }, { "Mono Check", true, false, false, false, false, true },
                { "Bypass", false, true, true, false, false, true },       { "Bypass", true, true, true, false, false, true },
                { "Delta", false, false, false, true, false, true },       { "Match +1.5", true, false, false, false, false, true },
                { "Delta", false, false, false, false, true, true },       { "Match", false, false, false, false, false, false },
            };

            for (const auto& c : chips)
            {
                // With null for both pointers, nothing outside the chip supplies its state, so the
                // loop writes the state into it directly.
                auto& chip = board->add (std::make_unique<ToggleChip> (c.text, nullptr, nullptr));
                chip.isOn = c.on;
                // The glide holds the animated position of the on state. It is set together with
                // isOn so that the two agree from the start.
                chip.stateGlide.jumpTo (c.on ? 1.0f : 0.0f);
                chip.alertColour = c.alert;
                chip.showIcon = c.icon;
                chip.icon = powerIcon();
                chip.hoverGlide.jumpTo (c.hovered ? 1.0f : 0.0f);
                chip.forceFocusRing = c.focused;
                chip.setEnabled (c.enabled);
            }

            board->layOut();
            return board;
        }

        std::unique_ptr<Board> iconButtonBoard()
        {
            auto board = std::make_unique<Board> (5, 28, 28, 16);

            for (int i = 0; i < 5; ++i)
            {
                auto& button = board->add (std::make_unique<IconButton> (i % 2 == 0 ? undoIcon() : iconFor ("width"),
                                                                         "Undo: step back one edit"));
                // active, hovered, pressed, inactive, focused
                if (i == 1 || i == 2)
                    button.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                         0.0f, 0.0f, 0.0f, &button, &button, juce::Time(), {}, juce::Time(), 1, false));
                // The third button has already received mouseEnter above, so it gets enter and
                // then down, the order a real pointer produces.
                if (i == 2)
                    button.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                        0.0f, 0.0f, 0.0f, &button, &button, juce::Time(), {}, juce::Time(), 1, false));
                button.setActive (i != 3);
                button.forceFocusRing = i == 4;
            }

            board->layOut();
            return board;
        }

        std::unique_ptr<Canvas> menuCanvas()
        {
            // The function captures this for the look-and-feel, so the canvas must not outlive the
            // gallery. The temporary in renderAll meets that.
            return std::make_unique<Canvas> (520, 330, [this] (juce::Graphics& g, Canvas&)
            {
                g.fillAll (palette().skin == Skin::material ? juce::Colour (backdrop) : palette().surface1);

                {
                    // A menu as JUCE lays it out: border, header, items of 30, separators of 9.
                    const int menuWidth = 240, border = lookAndFeel.getPopupMenuBorderSize();
                    // Restores origin and clip at the end of this block. The tooltip below is
                    // positioned in canvas coordinates and would otherwise be shifted and cut off.
                    juce::Graphics::ScopedSaveState state (g);
                    g.setOrigin (20, 20);
                    // Must match what is drawn below: a header of 24, six items of 30 and one
                    // separator of 9 make 213, plus the border at top and bottom. Adding an item
                    // means changing this sum, or the clip cuts it off.
                    const auto menuHeight = 2 * border + 24 + 6 * 30 + 9;
                    g.reduceClipRegion (0, 0, menuWidth, menuHeight);
                    lookAndFeel.drawPopupMenuBackground (g, menuWidth, menuHeight);

                    int y = border;
                    lookAndFeel.drawPopupMenuSectionHeader (g, { 0, y, menuWidth, 24 }, "Mid Width");
                    y += 24;

                    struct Item { const char* text; const char* shortcut; bool active, highlighted, ticked, sub; };
                    // Chosen to show combinations rather than a menu in real use: two items are
                    // highlighted at once, and "Black" is both highlighted and ticked.
                    const Item items[] = { { "Reset to default", "", true, false, false, false },
                                           { "Enter value...", "Return", true, true, false, false },
                                           { "Purple", "", true, false, true, false },
                                           { "Black", "", true, true, true, false },
                                           { "Colour", "", true, false, false, true },
                                           { "Paste value", "", false, false, false, false } };

                    for (int i = 0; i < 6; ++i)
                    {
                        const auto& item = items[i];
                        lookAndFeel.drawPopupMenuItem (g, { 0, y, menuWidth, 30 }, false, item.active, item.highlighted, item.ticked,
                                                       item.sub, item.text, item.shortcut, nullptr, nullptr);
                        y += 30;

                        // The separator follows the second item. It goes through the same drawing
                        // call with the separator flag set, and moves y on by its own 9 pixels.
                        if (i == 1)
                        {
                            lookAndFeel.drawPopupMenuItem (g, { 0, y, menuWidth, 9 }, true, false, false, false, false, {}, {},
                                                           nullptr, nullptr);
                            y += 9;
                        }
                    }
                }

                const juce::String tip ("Mid Width: mid-band width. 0% = mono, 200% = extra wide");
                // The look-and-feel picks the tooltip's place and size from the text, a pointer
                // position and the area it may use. The block below moves the origin there,
                // because drawTooltip is given only a width and height.
                const auto bounds = lookAndFeel.getTooltipBounds (tip, { 40, 290 }, { 0, 0, 500, 330 });
                {
                    juce::Graphics::ScopedSaveState state (g);
                    g.setOrigin (bounds.getPosition());
                    g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight());
                    lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
                }

                g.setOrigin (280, 120);
                lookAndFeel.drawCornerResizer (g, 16, 16, false, false);
                // Origins add up: this one is relative to the (280, 120) set above, so the second
                // resizer is drawn at (304, 120).
                g.setOrigin (24, 0);
                lookAndFeel.drawCornerResizer (g, 16, 16, true, false);
            });
        }

        std::unique_ptr<Board> imagerPlate (mirel::Finish finish)
        {
            // The imager's plate: a 680 x 150 face with six knobs 18 pixels below its top.
            auto board = std::make_unique<Board> (6, 111, 118, 0);
            board->showPlate = true;
            board->finish = finish;

            const char* ids[] = { "lowWidth", "midWidth", "highWidth", "xover1", "xover2", "balance" };
            const char* names[] = { "Low Width", "Mid Width", "High Width", "Low Xover", "High Xover", "Balance" };
            // One host is enough here, since the six knobs show six different parameters.
            auto& host = *hosts.emplace_back (std::make_unique<test::ParameterHost>());
            host.parameter ("lowWidth").setValueNotifyingHost (0.3f);
            host.parameter ("highWidth").setValueNotifyingHost (0.62f);

            for (int i = 0; i < 6; ++i)
                board->add (std::make_unique<Knob> (host.parameter (ids[i]), &host.undoManager, names[i]));

            board->layOut (0);
            // Replaces the size that layOut computed: the 680 x 150 face plus 40 pixels on each
            // side gives 760 x 230.
            board->setSize (680 + 2 * 40, 150 + 2 * 40);
            // Spreads 668 pixels over six knobs and rounds each position separately, so the error
            // does not build up. The offsets are 0, 111, 223, 334, 445 and 557. The last knob ends
            // at 46 + 557 + 111 = 714, which leaves 6 pixels to the face's right edge at 720, the
            // same as on the left.
            for (int i = 0; i < 6; ++i)
                board->getChildComponent (i)->setBounds (40 + 6 + juce::roundToInt (i * 668.0f / 6.0f), 40 + 18, 111, 118);

            return board;
        }

        std::unique_ptr<Canvas> stripPlate()
        {
            // Two strips 76 wide with 40 before, between and after them, 272 in total. The second
            // strip therefore starts at 40 + 76 + 40 = 156.
            return std::make_unique<Canvas> (2 * 76 + 3 * 40, 440 + 2 * 40, [this] (juce::Graphics& g, Canvas& c)
            {
                g.fillAll (juce::Colour (backdrop));
                stripRenderers[0].draw (g, c, { 40, 40, 76, 440 }, mirel::Finish::purple, 37);
                stripRenderers[1].draw (g, c, { 156, 40, 76, 440 }, mirel::Finish::black, 37);
            });
        }

        // A small plate's right-hand corners, magnified three times.
        std::unique_ptr<Canvas> plateDetail()
        {
            return std::make_unique<Canvas> (300, 330, [this] (juce::Graphics& g, Canvas& c)
            {
                g.fillAll (juce::Colour (backdrop));
                // Maps x to 3x - 390 and y to 3y - 30, so the canvas shows x from 130 to 230 and y
                // from 10 to 120. The plate's right edge at 220 lands on 270, and its top and
                // bottom at 20 and 110 land on 30 and 300, which keeps both corners in view. The
                // fill comes first so that it is not transformed.
                g.addTransform (juce::AffineTransform::scale (3.0f).translated (-390.0f, -30.0f));
                detailPlate.draw (g, c, { 40, 20, 180, 90 }, mirel::Finish::purple, 9);
            });
        }

        std::unique_ptr<Canvas> glassCanvas()
        {
            return std::make_unique<Canvas> (2 * 90 + 40, 8 * 30 + 30, [] (juce::Graphics& g, Canvas&)
            {
                g.fillAll (juce::Colour (backdrop));
                const char* texts[] = { "150 Hz", "+1.5 dB", "20 L", "100%", "C", "-12.5 dB", "11.25 kHz", "-inf dB" };

                for (int column = 0; column < 2; ++column)
                {
                    const auto finish = column == 0 ? mirel::Finish::black : mirel::Finish::purple;

                    for (int i = 0; i < 8; ++i)
                    {
                        // The seventh text, "11.25 kHz", gets a field of 44 instead of 58 to show
                        // a long value in a tight space.
                        const juce::Rectangle<float> area (20.0f + (float) column * 100.0f, 20.0f + (float) i * 30.0f,
                                                           i == 6 ? 44.0f : 58.0f, 19.0f);
                        mirel::drawGlass (g, area, finish);
                        // Number and unit are split because drawGlassText takes them as separate
                        // arguments.
                        const auto [number, unit] = mirel::splitValueText (texts[i]);
                        mirel::drawGlassText (g, area, number, 13.0f, unit, juce::Justification::centred,
                                              juce::Colour (0xfff4f4f7), 1.0f);
                    }
                }
            });
        }

        std::unique_ptr<Canvas> engravingCanvas()
        {
            return std::make_unique<Canvas> (420, 230, [this] (juce::Graphics& g, Canvas& c)
            {
                g.fillAll (juce::Colour (backdrop));
                engravingPlate.draw (g, c, { 30, 30, 360, 170 }, mirel::Finish::purple, 9);

                struct Label { const char* text; float size, alpha, maximumWidth; };
                // The last two entries differ only in maximumWidth, so the picture shows side by
                // side what the limit does to the same text.
                const Label labels[] = { { "Low Width", 11.5f, 0.92f, 0.0f }, { "High Xover", 11.5f, 0.5f, 0.0f },
                                         { "Balance", 14.0f, 0.92f, 0.0f }, { "Peak", 10.0f, 0.92f, 0.0f },
                                         { "Very Long Label Text", 11.5f, 0.92f, 90.0f },
                                         { "Very Long Label Text", 11.5f, 0.92f, 0.0f } };

                // Two columns 180 apart and three rows 45 apart. The last label, index 5, is at x
                // = 120 + 180 = 300 and y = 70 + 2 * 45 = 160.
                for (int i = 0; i < 6; ++i)
                    mirel::drawEngravedLabel (g, labels[i].text, 120.0f + (float) (i % 2) * 180.0f, 70.0f + (float) (i / 2) * 45.0f,
                                              { labels[i].size, labels[i].alpha, labels[i].maximumWidth });
            });
        }

        std::unique_ptr<Board> textEntryBoard()
        {
            auto board = std::make_unique<Board> (2, 111, 118, 8);
            board->showPlate = true;
            auto& host = *hosts.emplace_back (std::make_unique<test::ParameterHost>());
            board->add (std::make_unique<Knob> (host.parameter ("xover2"), &host.undoManager, "High Xover"));
            auto& typing = board->add (std::make_unique<Knob> (host.parameter ("output"), &host.undoManager, "Output"));
            board->layOut (40);
            // Opened after layOut, when the knob has its final bounds.
            typing.showTextEntry();
            return board;
        }

        // The embedded logo as the material header shows it: 42 pixels high on the dark bar.
        std::unique_ptr<Canvas> logoCanvas()
        {
            return std::make_unique<Canvas> (160, 52, [] (juce::Graphics& g, Canvas&)
            {
                g.fillAll (juce::Colour (backdrop));
                const auto logo = makerLogo();
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                // The logo is scaled into a 42 pixel square with 5 pixels above and below, which
                // fills the canvas height of 52. The text starts 8 pixels to its right, at 58.
                g.drawImage (logo, juce::Rectangle<float> (8.0f, 5.0f, 42.0f, 42.0f));
                g.setColour (palette().text1);
                g.setFont (interfaceFont (14.0f, weight::bold));
                g.drawText (categoryFor ("Width"), juce::Rectangle<int> (58, 0, 100, 52), juce::Justification::centredLeft);
            });
        }

        static juce::Path powerIcon()
        {
            // An arc of radius 7.5 around (12, 13) from 40 to 320 degrees, and a stroke through its gap.
            juce::Path p;
            // JUCE measures these angles clockwise from the top, so the arc leaves 80 degrees open
            // there, from 320 round to 40. The stroke from y = 3.5 to 11.5 passes through that
            // opening.
            p.addCentredArc (12.0f, 13.0f, 7.5f, 7.5f, 0.0f, juce::degreesToRadians (40.0f), juce::degreesToRadians (320.0f), true);
            p.startNewSubPath (12.0f, 3.5f);
            p.lineTo (12.0f, 11.5f);
            return p;
        }

        static juce::Path undoIcon()
        {
            juce::Path p;
            p.startNewSubPath (9.0f, 6.0f);
            p.lineTo (4.5f, 10.5f);
            p.lineTo (9.0f, 15.0f);
            // Starts again at the arrow's tip, so the shaft is a separate stroke from the head and
            // the head's last point is not joined to it.
            p.startNewSubPath (4.5f, 10.5f);
            p.cubicTo (12.0f, 10.5f, 19.5f, 10.5f, 19.5f, 18.0f);
            return p;
        }

        juce::File out;
        // Not owned. main creates it and keeps it alive until the gallery is gone.
        LookAndFeel& lookAndFeel;
        // Knobs are built on these hosts' parameters and undo managers, so hosts are kept until
        // the gallery ends, after the boards are destroyed. The unique_ptr keeps each host at a
        // fixed address when the vector grows.
        std::vector<std::unique_ptr<test::ParameterHost>> hosts;
        mirel::PlateRenderer stripRenderers[2], engravingPlate, detailPlate;
        int failed = 0;
    };

    //== Logo ==========================================================================================

    // The maker's mark: a swallow crossing a ring, in the lavender light of the material finish.
    juce::Image drawLogo()
    {
        constexpr int size = 256;
        juce::Image logo (juce::Image::ARGB, size, size, true);
        juce::Graphics g (logo);
        const juce::Point<float> c (128.0f, 128.0f);

        // A linear gradient in image coordinates, used for both ring and bird, so the light runs
        // across them as if they were one piece.
        juce::ColourGradient metal (juce::Colour (0xfff2effa), 40.0f, 30.0f, juce::Colour (0xff8f9fe0), 216.0f, 226.0f, false);
        metal.addColour (0.45, juce::Colour (0xffd8ccff));

        juce::Path ring;
        // Covers 310 degrees clockwise from 70 to 380, which is 20 degrees past the top. The
        // opening is therefore at the upper right, between 20 and 70 degrees.
        ring.addCentredArc (c.x, c.y, 96.0f, 96.0f, 0.0f, juce::degreesToRadians (70.0f), juce::degreesToRadians (380.0f), true);
        g.setGradientFill (metal);
        // A 14 pixel stroke on radius 96 spans 89 to 103, so the ring ends at 231 and stays inside
        // the 256 pixel image.
        g.strokePath (ring, juce::PathStrokeType (14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // A swallow seen from below, drawn pointing up and then turned into its flight across the ring.
        juce::Path bird;
        // The outline is symmetric about x = 128: a point at 142 has its partner at 114, and the
        // wing tips are at 230 and 26. Change points in pairs to keep it so.
        bird.startNewSubPath (128.0f, 60.0f);
        bird.quadraticTo (142.0f, 72.0f, 142.0f, 98.0f);
        bird.quadraticTo (186.0f, 92.0f, 230.0f, 122.0f);
        bird.quadraticTo (184.0f, 112.0f, 146.0f, 128.0f);
        bird.lineTo (142.0f, 146.0f);
        bird.lineTo (158.0f, 212.0f);
        bird.lineTo (128.0f, 170.0f);
        bird.lineTo (98.0f, 212.0f);
        bird.lineTo (114.0f, 146.0f);
        bird.lineTo (110.0f, 128.0f);
        bird.quadraticTo (72.0f, 112.0f, 26.0f, 122.0f);
        bird.quadraticTo (70.0f, 92.0f, 114.0f, 98.0f);
        bird.quadraticTo (114.0f, 72.0f, 128.0f, 60.0f);
        bird.closeSubPath();
        // Shrinks about the centre first, then turns 0.55 radians, about 31 degrees clockwise, so
        // the head points at the ring's opening. The wing tips end about 84 pixels from the
        // centre, just inside the ring's inner edge at 89.
        bird.applyTransform (juce::AffineTransform::scale (0.82f, 0.82f, c.x, c.y).rotated (0.55f, c.x, c.y));

        // Drawn after the ring and before the bird, so the shadow lies between the two.
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 10, { 0, 4 }).drawForPath (g, bird);
        // Set again because drawing the shadow can leave another colour in the graphics context.
        g.setGradientFill (metal);
        g.fillPath (bird);
        return logo;
    }
}

int main (int argc, char** argv)
{
    // Must exist before the first component or image is used. Being declared first, it is also
    // destroyed last, after the look-and-feel.
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::StringArray args (argv + 1, argc - 1);

    // Tested before the general check below, which rejects arguments starting with a dash.
    // getChildFile resolves a relative path against the current directory and accepts an absolute
    // one as it is.
    if (args.size() == 2 && args[0] == "--draw-logo")
        return writePng (drawLogo(), juce::File::getCurrentWorkingDirectory().getChildFile (args[1])) ? 0 : 1;

    // Refusing a leading dash means that "--draw-logo" without a file name prints the usage
    // instead of creating a folder of that name. Exit code 2 marks wrong usage, and 1 a failed
    // write or folder.
    if (args.size() != 1 || args[0].startsWith ("-"))
    {
        std::cerr << "usage: vornel-gallery <output folder>\n       vornel-gallery --draw-logo <file.png>\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);

    // Also succeeds when the folder already exists, so the tool can be run repeatedly into the
    // same place.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Installed before anything draws, as the editor shell does.
    auto lookAndFeel = std::make_unique<LookAndFeel>();
    // The desktop does not take ownership, so the object must outlive its time as the default.
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());

    int failures = 0;
    {
        // The inner block destroys the gallery, with its hosts and renderers, while the
        // look-and-feel is still installed. The count has to be copied out before that.
        Gallery gallery (folder, *lookAndFeel);
        gallery.renderAll();
        failures = gallery.failures();
    }

    // Cleared before the scenes below install their own, and before lookAndFeel is destroyed at
    // the end of main.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);

    // The editors install and release their own shared look-and-feel.
    failures += renderEditorScenes (folder);
    // The sum is reduced to 0 or 1, since a raw count as exit code could wrap round to 0 on
    // systems that keep only its low eight bits.
    return failures == 0 ? 0 : 1;
}
