/*
 * Decides per layer and frame whether to draw it directly, fill its texture or reuse that texture,
 * and owns the textures. Plan must come first for an index, because PictureOf sizes the texture
 * from the bounds Plan stored; Trim then drops the entries past the last layer drawn.
 */
#include "host/ui/UiLayerCache.h"

#include <algorithm>

namespace host {

UiLayerCache::Action UiLayerCache::Plan(size_t index, const Layer& layer) {
    if (index >= m_Entries.size()) m_Entries.resize(index + 1);
    Entry& entry = m_Entries[index];
    const bool same = entry.seen && entry.contents == layer.contents && entry.min == layer.min && entry.max == layer.max;
    if (same) {
        // A new layer starts at 0, so the third identical frame is the first that can be filled
        // and the fourth is composited. The cap keeps the counter from growing.
        entry.stillFrames = std::min(entry.stillFrames + 1, k_StillFrames);
    } else {
        entry.seen = true;
        entry.contents = layer.contents;
        entry.min = layer.min;
        entry.max = layer.max;
        entry.stillFrames = 0;
        entry.filled = false;
    }

    const glm::ivec2 extent = layer.max - layer.min;
    // Widened to double before multiplying, so large bounds can't overflow an int.
    const double area = extent.x > 0 && extent.y > 0 ? static_cast<double>(extent.x) * extent.y : 0.0;
    // A picture pays only where the layer stacks clearly more pixels than its bounds hold.
    if (area <= 0.0 || layer.fragments < k_MinStacking * area || entry.stillFrames < k_StillFrames)
        return Action::Draw;
    if (entry.filled) return Action::Composite;
    // Set on returning Fill, so the caller must really draw the picture this frame.
    entry.filled = true;
    return Action::Fill;
}

void UiLayerCache::Trim(size_t count) {
    if (m_Entries.size() > count) m_Entries.resize(count);
}

UiLayerCache::Picture& UiLayerCache::PictureOf(size_t index) {
    // Throws std::out_of_range for a layer without an entry.
    Entry& entry = m_Entries.at(index);
    const glm::ivec2 size = glm::max(entry.max - entry.min, glm::ivec2(1));
    if (!entry.picture) entry.picture = std::make_unique<Picture>();
    Picture& picture = *entry.picture;
    if (picture.size != size) {
        // Reallocating leaves this texture and framebuffer bound.
        glBindTexture(GL_TEXTURE_2D, picture.texture.name());
        // Drawn pixel for pixel: nearest sampling is exact and the cheapest to shade.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, picture.framebuffer.name());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture.texture.name(), 0);
        picture.size = size;
    }
    return picture;
}

size_t UiLayerCache::pictures() const {
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(), [](const Entry& e) { return e.picture != nullptr; }));
}

}  // namespace host
