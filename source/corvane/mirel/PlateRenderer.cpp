/*
 * Renders a bevelled, screwed-down plate with a grained face and a drop shadow into an image, and
 * draws that image behind a component. draw() keeps the current image until the size, scale,
 * finish or seed changes, then asks a shared cache for one and hands it render() as the way to
 * make it. render() works in units of 0.8 pixel and layers shadow, rim, texture, light and screws
 * from back to front. The texture comes from renderFaceTexture(), whose painters share a single
 * random generator, so the order and number of their draws are part of the picture.
 */
#include "PlateRenderer.h"

#include "RenderScale.h"
#include "Shadow.h"

#include <cmath>

namespace mirel
{
    namespace
    {
        using Point = juce::Point<float>;

        // Design units of a plate are 0.8 pixel.
        constexpr float unitPixels = 0.8f;

        // The grain generator: one 32-bit state, advanced by every draw.
        class Grain
        {
        public:
            // Unsigned arithmetic wraps by definition, so any seed is valid, and the odd
            // multiplier gives different seeds different start states.
            explicit Grain (int seed) : state (1234567u - (juce::uint32) seed * 1640531535u) {}

            float next() noexcept
            {
                state = state * 1664525u + 1013904223u;
                // Uses the upper 24 bits, as the low bits of such a generator repeat after short
                // periods. 24 bits fit a float exactly, so the largest result is 16777215 /
                // 16777216 and 1 is never returned.
                return (float) (state >> 8) * (1.0f / 16777216.0f);
            }

            float between (float low, float high) noexcept { return low + (high - low) * next(); }

        private:
            juce::uint32 state;
        };

        juce::Path chamfer (juce::Rectangle<float> r, float cut)
        {
            // Limits the cut to half the shorter side, or the corners would cross: a 20 by 10
            // rectangle asked for 18 gets 5.
            cut = juce::jlimit (0.0f, juce::jmin (r.getWidth(), r.getHeight()) / 2.0f, cut);
            const auto x = r.getX(), y = r.getY(), right = r.getRight(), bottom = r.getBottom();

            juce::Path p;
            p.startNewSubPath (x + cut, y);
            p.lineTo (right - cut, y);
            p.lineTo (right, y + cut);
            p.lineTo (right, bottom - cut);
            p.lineTo (right - cut, bottom);
            p.lineTo (x + cut, bottom);
            p.lineTo (x, bottom - cut);
            p.lineTo (x, y + cut);
            p.closeSubPath();
            return p;
        }

        juce::Path quad (Point a, Point b, Point c, Point d)
        {
            juce::Path p;
            p.startNewSubPath (a);
            p.lineTo (b);
            p.lineTo (c);
            p.lineTo (d);
            p.closeSubPath();
            return p;
        }

        //== Face texture ============================================================================

        // Smooth value noise over a lattice of random values, cells of `cell` pixels.
        class ValueNoise
        {
        public:
            // The lattice has two more points per axis than whole cells, so that the last pixel
            // still has a neighbour on its far side. 100 columns with cells of 34 give 2 + 2 = 4
            // points. The minimum cell of one pixel bounds the lattice at small scales.
            ValueNoise (Grain& grain, int columns, int rows, float cellPixels)
                : cell (juce::jmax (cellPixels, 1.0f)),
                  nx ((int) ((float) columns / cell) + 2),
                  ny ((int) ((float) rows / cell) + 2)
            {
                lattice.resize ((size_t) (nx * ny));
                // Takes one draw per lattice point, so the generator's state afterwards depends on
                // the image size.
                for (auto& v : lattice)
                    v = grain.next();
            }

            float at (float x, float y) const noexcept
            {
                const auto fx = x / cell, fy = y / cell;
                // Expects coordinates that are not negative. The limit keeps ix + 1 and iy + 1
                // inside the lattice at the far edges.
                const auto ix = juce::jmin ((int) fx, nx - 2), iy = juce::jmin ((int) fy, ny - 2);
                const auto sx = smooth (fx - (float) ix), sy = smooth (fy - (float) iy);
                const auto v = [this] (int i, int j) { return lattice[(size_t) (j * nx + i)]; };
                // Blends along x on the two rows around the point, then between those results
                // along y.
                const auto top = v (ix, iy) + (v (ix + 1, iy) - v (ix, iy)) * sx;
                const auto bottom = v (ix, iy + 1) + (v (ix + 1, iy + 1) - v (ix, iy + 1)) * sx;
                return top + (bottom - top) * sy;
            }

        private:
            // Eases the fraction so that its slope is zero at 0 and 1, which hides the cell
            // borders: 0.25 becomes about 0.16.
            static float smooth (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

            float cell;
            int nx, ny;
            std::vector<float> lattice;
        };

        void paintBase (juce::Image& image, Grain& grain, const FinishColours& colours, float q)
        {
            const auto columns = image.getWidth(), rows = image.getHeight();
            // Coarse before fine, since both draw from the same generator. Cell sizes are in units
            // and q turns them into pixels, so the blotches keep their size relative to the plate.
            const ValueNoise coarse (grain, columns, rows, 34.0f * q);
            const ValueNoise fine (grain, columns, rows, 7.0f * q);

            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int j = 0; j < rows; ++j)
            {
                auto* line = pixels.getLinePointer (j);

                for (int i = 0; i < columns; ++i)
                {
                    // Runs from the top left to the bottom right, a little more across than down,
                    // and stays below 1. In the middle t is 0.5, which is 0.5 / 0.6 = 83% of the
                    // way from grain0 to grain1.
                    const auto t = 0.45f * (float) j / (float) rows + 0.55f * (float) i / (float) columns;
                    const auto base = t < 0.6f ? colours.grain0.interpolatedWith (colours.grain1, t / 0.6f)
                                               : colours.grain1.interpolatedWith (colours.grain2, (t - 0.6f) / 0.4f);

                    // Three layers around zero: broad, fine and per pixel. Together they stay
                    // within 0.1 + 0.035 + 0.04 = 0.175 either way. The per-pixel draw also makes
                    // all later random features depend on the pixel count, so the same seed looks
                    // different at another scale.
                    const auto L = 0.2f * (coarse.at ((float) i, (float) j) - 0.5f)
                                 + 0.07f * (fine.at ((float) i, (float) j) - 0.5f)
                                 + 0.08f * (grain.next() - 0.5f);

                    const auto channel = [] (juce::uint8 c, float gain)
                    {
                        // A bright channel can overflow a byte: 230 * 1.175 is about 270 and has
                        // to stop at 255 rather than wrap.
                        return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c * gain));
                    };

                    // The cast relies on the RGB format chosen in renderFaceTexture(). Blue
                    // follows the variation a little less than red and green.
                    reinterpret_cast<juce::PixelRGB*> (line + i * pixels.pixelStride)
                        ->setARGB (255, channel (base.getRed(), 1.0f + L), channel (base.getGreen(), 1.0f + L),
                                   channel (base.getBlue(), 1.0f + 0.9f * L));
                }
            }
        }

        void paintBlotches (juce::Graphics& g, Grain& grain, const FinishColours& colours, float W, float H)
        {
            for (int i = 0; i < 7; ++i)
            {
                // Braces evaluate their elements from left to right, so x takes the first draw and
                // y the second on every compiler.
                const Point centre { grain.next() * W, grain.next() * H };
                const auto radius = grain.between (60.0f, 180.0f);
                g.setGradientFill ({ colours.sheen.withAlpha (0.05f), centre, colours.sheen.withAlpha (0.0f),
                                     centre + Point (radius, 0.0f), true });
                // Fills the whole face because the gradient itself fades out at the radius.
                g.fillRect (0.0f, 0.0f, W, H);
            }
        }

        // A wavy edge across the texture, rising 0.22 unit per unit of x.
        struct Edge
        {
            float y, amplitude, frequency, phase;

            // y grows downwards, so the subtraction lifts the edge towards the right: 22 units
            // over 100.
            float at (float x) const { return y - 0.22f * x + amplitude * std::sin (frequency * x + phase); }
        };

        void paintStrata (juce::Graphics& g, Grain& grain, float W, float H)
        {
            const juce::Colour fills[] = { juce::Colour (170, 170, 178).withAlpha (0.07f),
                                           juce::Colour (120, 120, 128).withAlpha (0.035f),
                                           juce::Colours::black.withAlpha (0.28f),
                                           juce::Colour (120, 120, 128).withAlpha (0.035f) };

            // The braced list fixes the order of the three draws: amplitude, frequency, phase.
            const auto makeEdge = [&grain] (float y)
            {
                return Edge { y, grain.between (0.5f, 5.0f), grain.between (0.006f, 0.04f),
                              grain.between (0.0f, juce::MathConstants<float>::twoPi) };
            };

            const auto addEdge = [W] (juce::Path& p, const Edge& e, bool forwards)
            {
                for (float x = forwards ? -10.0f : W + 10.0f; forwards ? x <= W + 10.0f : x >= -10.0f; x += forwards ? 6.0f : -6.0f)
                {
                    if (p.isEmpty())
                        p.startNewSubPath (x, e.at (x));
                    else
                        p.lineTo (x, e.at (x));
                }
            };

            // Starts half a height above the face and runs to half a height below it, because the
            // slope carries edges upwards on their way to the right. Each step adds at least 5
            // units, so the loop ends.
            auto upper = makeEdge (-0.5f * H);

            for (int index = 0; upper.y < 1.5f * H; ++index)
            {
                const auto lower = makeEdge (upper.y + grain.between (5.0f, 27.0f));

                juce::Path bandPath;
                addEdge (bandPath, upper, true);
                addEdge (bandPath, lower, false);
                bandPath.closeSubPath();
                g.setColour (fills[index % 4]);
                g.fillPath (bandPath);

                // The test costs a draw for each band, and a band that passes takes two more for
                // the alpha and the width of its line.
                if (grain.next() < 0.22f)
                {
                    juce::Path edgeLine;
                    addEdge (edgeLine, lower, true);
                    g.setColour (juce::Colour (225, 225, 232).withAlpha (grain.between (0.08f, 0.18f)));
                    g.strokePath (edgeLine, juce::PathStrokeType (grain.between (0.5f, 1.3f)));
                }

                // The next band starts on the very edge this one ended on, so neighbours share a
                // wavy border without gaps or overlaps.
                upper = lower;
            }
        }

        struct Swirl
        {
            Point centre;
            float sense;
        };

        std::array<Swirl, 4> swirlsFor (float W, float H)
        {
            // Fixed fractions of the face with alternating sense and no random draws, so the flow
            // lines and the rings painted around the centres agree.
            return { { { { 0.24f * W, 0.5f * H }, 1.0f }, { { 0.62f * W, 0.35f * H }, -1.0f },
                       { { 0.88f * W, 0.75f * H }, 1.0f }, { { 0.45f * W, 0.95f * H }, -1.0f } } };
        }

        // Flow to the right, turned around each swirl within a few tens of units of its centre.
        Point flowAt (Point p, const std::array<Swirl, 4>& swirls)
        {
            constexpr float reach = 45.0f;
            Point v { 1.0f, 0.0f };

            for (const auto& s : swirls)
            {
                const auto d = p - s.centre;
                // Gaussian falloff. At 45 units from the centre the turn has a strength of about
                // 1.6 * 0.61 = 0.97, close to the base flow of 1; at 135 units it is about 0.05.
                const auto falloff = std::exp (-(d.x * d.x + d.y * d.y) / (2.0f * reach * reach));
                // (-d.y, d.x) is at right angles to the line from the centre, which makes the flow
                // circle it; the sign of sense picks the direction.
                v += Point (-d.y, d.x) * (s.sense * 1.6f * falloff / reach);
            }

            const auto length = v.getDistanceFromOrigin();
            // Unit length keeps the caller's steps equal. Where the turn cancels the base flow
            // exactly there is no direction to normalise, so the flow goes right.
            return length > 0.0f ? v / length : Point (1.0f, 0.0f);
        }

        void paintFlowLines (juce::Graphics& g, Grain& grain, const FinishColours& colours, float W, float H)
        {
            const auto swirls = swirlsFor (W, H);
            constexpr int lines = 170;
            // 260 steps cross about 780 units; a wider face needs more, or its right end would stay bare.
            const auto maximumSteps = juce::jmax (260, (int) std::ceil (1.6f * (W + 40.0f) / 3.0f));

            for (int i = 0; i < lines; ++i)
            {
                // Each line starts at a random place inside its own slot, which avoids both clumps
                // and even spacing. The slots cover -0.15 H to 1.15 H, so lines bent in from
                // outside fill the top and bottom too.
                Point p { -20.0f, -0.15f * H + 1.3f * H * ((float) i + grain.next()) / (float) lines };
                juce::Path line;
                line.startNewSubPath (p);

                // The step limit also ends a line that gets caught circling a swirl and never
                // reaches the right side.
                for (int step = 0; step < maximumSteps && p.x <= W + 20.0f; ++step)
                {
                    p += flowAt (p, swirls) * 3.0f;
                    line.lineTo (p);
                }

                const auto colour = (i % 3 == 2 ? colours.sheen2 : colours.sheen).withAlpha (grain.between (0.08f, 0.18f));
                // Two strokes on the same path: a wide faint one as a soft edge, then a thin one
                // at full strength.
                g.setColour (colour.withMultipliedAlpha (0.3f));
                g.strokePath (line, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
                g.setColour (colour);
                g.strokePath (line, juce::PathStrokeType (0.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            }

            for (const auto& s : swirls)
            {
                // Thirteen rings from 5 to 77 units. Dividing by 80 keeps the outermost alpha just
                // above zero.
                for (float radius = 5.0f; radius <= 77.0f; radius += 6.0f)
                {
                    g.setColour (colours.sheen.withAlpha ((1.0f - radius / 80.0f) * 0.13f));
                    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (s.centre), 1.0f);
                }

                g.setGradientFill ({ colours.sheen.withAlpha (0.16f), s.centre, colours.sheen.withAlpha (0.0f),
                                     s.centre + Point (60.0f, 0.0f), true });
                g.fillEllipse (juce::Rectangle<float> (120.0f, 120.0f).withCentre (s.centre));
            }
        }

        void paintDotGrid (juce::Graphics& g, const FinishColours& colours, float W, float H)
        {
            juce::Path dots;
            int row = 0;

            // Odd rows are shifted by 7 units, half the spacing, for a staggered pattern. The dots
            // gather in one path and are filled in one call, without touching the generator.
            for (float y = 6.0f; y < H; y += 12.0f, ++row)
                for (float x = row % 2 == 0 ? 4.0f : 11.0f; x < W; x += 14.0f)
                    dots.addEllipse (x, y, 1.1f, 1.1f);

            g.setColour (colours.sheen.withAlpha (0.07f));
            g.fillPath (dots);
        }

        void paintScratches (juce::Graphics& g, Grain& grain, const FinishColours& colours, float W, float H)
        {
            for (int i = 0; i < 28; ++i)
            {
                const Point start { grain.next() * W, grain.next() * H };
                // The power favours short scratches: a draw of 0.5 gives 4 + 110 * 0.22, about 28
                // units, while the longest come near 114.
                const auto length = 4.0f + 110.0f * std::pow (grain.next(), 2.2f);
                const auto direction = (grain.next() < 0.6f ? -0.5f : 0.9f) + grain.between (-0.6f, 0.6f);
                const Point along { std::cos (direction), std::sin (direction) };
                const Point across { -along.y, along.x };
                // Proportional to the length, so long and short scratches curve alike. It moves
                // the control point, and the curve itself strays half as far, at most an eighth of
                // the length.
                const auto bend = grain.between (-0.25f, 0.25f) * length;

                juce::Path scratch;
                scratch.startNewSubPath (start);
                scratch.quadraticTo (start + along * (0.5f * length) + across * bend, start + along * length);

                g.setColour (colours.sheen.withAlpha (grain.between (0.02f, 0.10f)));
                g.strokePath (scratch, juce::PathStrokeType (grain.between (0.35f, 1.05f), juce::PathStrokeType::curved,
                                                             juce::PathStrokeType::rounded));
            }
        }

        void paintWash (juce::Graphics& g, const FinishColours& colours, float W, float H)
        {
            juce::ColourGradient wash (colours.sheen.withAlpha (0.09f), { 0.0f, 0.0f }, juce::Colours::black.withAlpha (0.25f),
                                       { 0.0f, H }, false);
            // Both inner stops are fully transparent, so the wash tints just the top and bottom 8%
            // and leaves the middle alone.
            wash.addColour (0.08, colours.sheen.withAlpha (0.0f));
            wash.addColour (0.92, juce::Colours::black.withAlpha (0.0f));
            g.setGradientFill (wash);
            g.fillRect (0.0f, 0.0f, W, H);
        }

        //== Plate ===================================================================================

        void paintBevels (juce::Graphics& g, const FinishColours& colours, float u, float v, float d)
        {
            // Four strips along the cut corners, from bright at the top left to darkest at the
            // bottom right, as if lit from the top left. d must be the cut used for the plate's
            // outline, or the strips miss its corners.
            constexpr float b = 2.5f;
            g.setColour (colours.sheen.withAlpha (0.55f));
            g.fillPath (quad ({ 0, d }, { d, 0 }, { d + b, b }, { b, d + b }));
            g.setColour (colours.sheen.withAlpha (0.22f));
            g.fillPath (quad ({ u - d, 0 }, { u, d }, { u - b, d + b }, { u - d - b, b }));
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillPath (quad ({ 0, v - d }, { d, v }, { d + b, v - b }, { b, v - d - b }));
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillPath (quad ({ u, v - d }, { u - d, v }, { u - d - b, v - b }, { u - b, v - d - b }));
        }

        void paintPanelLight (juce::Graphics& g, const FinishColours& colours, Finish finish, juce::Rectangle<float> I,
                              Point glint)
        {
            const auto clear = colours.sheen.withAlpha (0.0f);

            juce::ColourGradient sheen (colours.sheen.withAlpha (0.1f), I.getTopLeft(), clear,
                                        { I.getX() + 0.55f * I.getWidth(), I.getBottom() }, false);
            sheen.addColour (0.3, colours.sheen.withAlpha (0.02f));
            g.setGradientFill (sheen);
            g.fillRect (I);

            // The centre lies above the panel by 0.4 of its height, so just the lower part of the
            // glow falls on the face.
            const Point glowCentre { I.getX() + 0.2f * I.getWidth(), I.getY() - 0.4f * I.getHeight() };
            g.setGradientFill ({ colours.sheen.withAlpha (0.12f), glowCentre, clear,
                                 glowCentre + Point (0.5f * I.getWidth(), 0.0f), true });
            g.fillRect (I);

            // A faint narrow diagonal streak, brightest at 26% of the way, for this finish alone.
            if (finish == Finish::black)
            {
                const auto none = juce::Colours::white.withAlpha (0.0f);
                juce::ColourGradient streak (none, I.getTopLeft(), none, I.getBottomRight(), false);
                streak.addColour (0.18, none);
                streak.addColour (0.26, juce::Colours::white.withAlpha (0.045f));
                streak.addColour (0.3, none);
                g.setGradientFill (streak);
                g.fillRect (I);
            }

            juce::ColourGradient shade (juce::Colours::black.withAlpha (0.0f), { 0.0f, I.getY() },
                                        juce::Colours::black.withAlpha (0.35f), { 0.0f, I.getBottom() }, false);
            shade.addColour (0.6, juce::Colours::black.withAlpha (0.05f));
            g.setGradientFill (shade);
            g.fillRect (I);

            juce::Graphics::ScopedSaveState state (g);
            // Squashes the drawing around the glint, so the circle of 500 units comes out as an
            // ellipse 500 wide and 300 high. The saved state undoes this on return.
            g.addTransform (juce::AffineTransform::scale (1.0f, 0.6f, glint.x, glint.y));
            const auto white = juce::Colours::white;
            juce::ColourGradient spot (white.withAlpha (0.17f), glint, white.withAlpha (0.0f), glint + Point (250.0f, 0.0f), true);
            spot.addColour (0.35, white.withAlpha (0.085f));
            spot.addColour (0.7, white.withAlpha (0.015f));
            g.setGradientFill (spot);
            g.fillEllipse (juce::Rectangle<float> (500.0f, 500.0f).withCentre (glint));
        }

        void paintScrews (juce::Graphics& g, const FinishColours& colours, float u, float v)
        {
            const Point centres[] = { { 14.0f, 14.0f }, { u - 14.0f, 14.0f }, { 14.0f, v - 14.0f }, { u - 14.0f, v - 14.0f } };

            for (int index = 0; index < 4; ++index)
            {
                const auto c = centres[index];

                g.setColour (juce::Colours::black.withAlpha (0.7f));
                g.fillEllipse (c.x + 0.8f - 5.4f, c.y + 1.4f - 5.4f, 10.8f, 10.8f);

                const auto head = juce::Rectangle<float> (10.0f, 10.0f).withCentre (c);
                juce::ColourGradient metal (colours.screwLight, { c.x - 1.8f, c.y - 2.0f }, colours.screwDark,
                                            { c.x + 3.2f, c.y + 3.0f }, true);
                metal.addColour (0.45, colours.screwMid);
                g.setGradientFill (metal);
                g.fillEllipse (head);
                g.setColour (colours.sheen.withAlpha (0.25f));
                g.drawEllipse (head, 0.7f);

                juce::Path socket;
                // Each hexagon starts 0.6 radians further round than the one before, so the four
                // screws do not look stamped from one picture.
                const auto first = 0.6f * (float) index + 0.2f;
                for (int corner = 0; corner < 6; ++corner)
                {
                    const auto a = first + (float) corner * juce::MathConstants<float>::pi / 3.0f;
                    const Point at { c.x + 2.2f * std::cos (a), c.y + 2.2f * std::sin (a) };
                    corner == 0 ? socket.startNewSubPath (at) : socket.lineTo (at);
                }
                socket.closeSubPath();
                g.setColour (juce::Colour (0xff050407));
                g.fillPath (socket);
            }
        }
    }

    juce::Image PlateRenderer::renderFaceTexture (float W, float H, float q, Finish finish, int seed)
    {
        const auto& colours = finishColours (finish);
        // The image is not cleared, because paintBase() writes every pixel of it. At least one
        // pixel each way keeps it valid for very small faces.
        juce::Image texture (juce::Image::RGB, juce::jmax (1, juce::roundToInt (W * q)), juce::jmax (1, juce::roundToInt (H * q)),
                             false);
        Grain grain (seed);

        // Has to come first: it overwrites the pixels directly, and its pixel access ends on
        // return, before a Graphics is opened on the same image.
        paintBase (texture, grain, colours, q);

        juce::Graphics g (texture);
        // From here the painters work in units; paintBase() above worked in pixels.
        g.addTransform (juce::AffineTransform::scale (q));
        paintBlotches (g, grain, colours, W, H);
        paintStrata (g, grain, W, H);
        paintFlowLines (g, grain, colours, W, H);
        paintDotGrid (g, colours, W, H);
        paintScratches (g, grain, colours, W, H);
        paintWash (g, colours, W, H);
        return texture;
    }

    juce::Image PlateRenderer::render (int w, int h, float s, Finish finish, int seed)
    {
        const auto margin = (float) (2 * shadowMargin);
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (((float) w + margin) * s)),
                           juce::jmax (1, juce::roundToInt (((float) h + margin) * s)), true);

        // An empty plate still yields a valid, fully transparent image, so draw() has something to
        // keep.
        if (w <= 0 || h <= 0)
            return image;

        const auto& colours = finishColours (finish);
        // Device pixels per unit: at scale 2 this is 1.6, and a component 96 wide is 120 units.
        const auto q = unitPixels * s;
        const auto u = (float) w / unitPixels, v = (float) h / unitPixels;
        const auto d = w >= 120 ? 18.0f : 12.0f;
        const Point glint { 0.3f * (float) w / unitPixels, 6.4f / unitPixels };
        // Puts the plate's corner 40 units in, which is 32 component pixels, to leave room for the
        // shadow. This offset has to match shadowMargin, by which draw() moves the image back.
        const auto toPixels = juce::AffineTransform::translation (40.0f, 40.0f).scaled (q);

        juce::Graphics g (image);
        g.addTransform (toPixels);

        const auto plate = chamfer ({ 0.0f, 0.0f, u, v }, d);
        // Two shadows under the plate: a soft even one, and a darker one pushed 14 down that gives
        // the sense of height. The face drawn next covers their middle.
        juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 30, {}).drawForPath (g, plate);
        juce::DropShadow (juce::Colours::black.withAlpha (0.95f), 22, { 0, 14 })
            .drawForPath (g, chamfer ({ 4.0f, 8.0f, u - 8.0f, v - 8.0f }, d));

        // Stays visible mainly as the rim, since the opaque texture covers the plate from 3 units
        // inwards.
        juce::ColourGradient face (colours.face0, { 0.0f, 0.0f }, colours.face3, { 0.35f * u, 1.4f * v }, false);
        face.addColour (0.22, colours.face1);
        face.addColour (0.7, colours.face2);
        g.setGradientFill (face);
        g.fillPath (plate);

        paintBevels (g, colours, u, v, d);

        const juce::Rectangle<float> I { 3.0f, 3.0f, u - 6.0f, v - 6.0f };
        const auto panel = chamfer (I, d - 1.0f);

        // Plates of 6 units or less in either direction have no room inside the rim and skip
        // texture and light.
        if (! I.isEmpty())
        {
            const auto texture = renderFaceTexture (I.getWidth(), I.getHeight(), q, finish, seed);

            {
                // This fitted copy fills the panel to its edges, also where rounding leaves the
                // second, pixel-aligned copy slightly short.
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (panel);
                g.drawImage (texture, I);
            }

            {
                // Again unscaled on device pixels, so the grain stays sharp.
                juce::Graphics sharp (image);
                // This second context has no transform of its own, so the clip path needs toPixels
                // to land on the same panel.
                sharp.reduceClipRegion (panel, toPixels);
                // 40 units of margin plus the 3 of the rim, on a whole pixel so that nothing is
                // resampled: 43 * 1.6 = 68.8 becomes 69 at scale 2.
                const auto corner = juce::roundToInt (43.0f * q);
                sharp.drawImageAt (texture, corner, corner);
            }

            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (panel);
            paintPanelLight (g, colours, finish, I, glint);
        }

        g.setColour (juce::Colours::black.withAlpha (0.7f));
        // A one-unit stroke centred at 3.5 darkens the band from 3 to 4, right at the seam between
        // rim and panel. The light line below follows directly from 4 to 5 and stops short of the
        // cut corners.
        g.strokePath (chamfer ({ 3.5f, 3.5f, I.getWidth() - 1.0f, I.getHeight() - 1.0f }, d - 1.0f), juce::PathStrokeType (1.0f));

        g.setColour (colours.sheen.withAlpha (0.22f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (d + 3.0f, 4.0f, 3.0f + I.getWidth() - d, 5.0f));

        paintScrews (g, colours, u, v);
        return image;
    }

    void PlateRenderer::draw (juce::Graphics& g, juce::Component& component, juce::Rectangle<int> inner,
                              Finish newFinish, int newSeed)
    {
        const auto s = renderScale (g, component);

        // The tolerance keeps tiny differences in the measured scale from triggering a new image.
        if (image.isNull() || inner.getWidth() != width || inner.getHeight() != height || std::abs (s - scale) > 0.01f
            || newFinish != finish || newSeed != seed)
        {
            // Stored before the lookup, because both the key and the rendering callback read these
            // members.
            width = inner.getWidth();
            height = inner.getHeight();
            scale = s;
            finish = newFinish;
            seed = newSeed;
            // Shared by the process: a second editor (or instance) opens without rendering its plates again.
            const auto key = "plate " + juce::String (width) + "x" + juce::String (height) + " @" + juce::String (scale, 2)
                             + " f" + juce::String ((int) finish) + " s" + juce::String (seed);
            image = ShadowCache::get().find (key, [this] { return render (width, height, scale, finish, seed); });
        }

        // Uses the stored scale, the one the image was made for, which can differ slightly from s.
        // The shift by the margin puts the plate itself, not its shadow, on the inner rectangle.
        drawCachedImage (g, component, image, inner.getPosition() - juce::Point (shadowMargin, shadowMargin), scale);
    }
}
