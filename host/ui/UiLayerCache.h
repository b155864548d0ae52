#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "host/render/GlObjects.h"

namespace host {

// Keeps the UI's still layers as pictures. A layer is one top-level part of a canvas (the
// menu panel with its button, slider and field; the title; the HUD). While a layer's draw
// commands stay the same from frame to frame it is drawn once into a texture of its own, with
// premultiplied alpha, and from then on shown as one textured rectangle: on a software
// rasteriser a panel with a button, a field and text on it costs its shapes' pixels stacked
// on one another, the picture only its bounds. A layer that changes is drawn as it is and
// becomes a picture again once it has been still for a few frames. The decisions need no GL;
// the pictures are made the first time one is asked for.
class UiLayerCache {
public:
    enum class Action {
        Draw,       // draw the layer's commands as they are
        Fill,       // draw them into the layer's picture, then show the picture
        Composite,  // show the picture drawn before
    };

    struct Layer {
        uint64_t contents = 0;  // a hash of everything its commands draw
        glm::ivec2 min{0};      // its bounds on screen in pixels, top-left origin, `max` exclusive
        glm::ivec2 max{0};
        double fragments = 0.0;  // pixels its triangles cover, overlaps counted twice
    };

    // Frames a layer must have stayed the same before it is drawn into a picture; a layer that
    // changes every frame or every other one is cheaper drawn directly.
    static constexpr int k_StillFrames = 2;
    // A picture is only worth it where the layer stacks at least this many times the pixels of
    // its bounds: showing it reads a texel for each of those pixels, and each refill draws the
    // layer once more and makes the rasteriser finish the picture before the frame can use it.
    // The run's HUD (bar, shade and figures side by side, about 1.05) comes out behind.
    static constexpr double k_MinStacking = 1.25;

    // Decides what to do with layer `index` (in drawing order) this frame.
    Action Plan(size_t index, const Layer& layer);
    // Only `count` layers were drawn this frame: the pictures of the others are freed.
    void Trim(size_t count);

    struct Picture {
        GlTexture texture;
        GlFramebuffer framebuffer;
        glm::ivec2 size{0};
    };
    // The picture of layer `index`, made or resized to the bounds it was last planned with.
    Picture& PictureOf(size_t index);

    size_t pictures() const;

private:
    struct Entry {
        bool seen = false;
        uint64_t contents = 0;
        glm::ivec2 min{0}, max{0};
        int stillFrames = 0;
        bool filled = false;
        std::unique_ptr<Picture> picture;
    };
    std::vector<Entry> m_Entries;
};

}  // namespace host
