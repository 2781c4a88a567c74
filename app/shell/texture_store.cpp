/*
 * Creates textures through a store and ties each to a Texture that gives it back. A picture is
 * checked for size and completeness before the store sees it, and failures return as text. Each id
 * must be destroyed once, by the store that made it.
 */
#include "app/shell/texture_store.h"

#include <string>
#include <utility>

namespace velmora {

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // The old texture goes first; the exchanges then leave `other` without a store, so its
        // release does nothing.
        release();
        store_ = std::exchange(other.store_, nullptr);
        id_ = std::exchange(other.id_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

void Texture::release() {
    if (store_) store_->destroy(id_);
    store_ = nullptr;
}

Result<Texture> create_texture(const std::shared_ptr<TextureStore>& store, const RgbaPicture& picture) {
    const int width = picture.width;
    const int height = picture.height;
    const std::span<const std::uint8_t> pixels = picture.pixels;
    if (width <= 0 || height <= 0) return fail("Empty picture");
    if (width > store->max_size() || height > store->max_size()) {
        return fail("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " is larger than the largest texture (" + std::to_string(store->max_size()) + ")");
    }
    // Four bytes per pixel: 2 x 2 needs 16. Widening before multiplying avoids int overflow.
    if (pixels.size() != std::size_t(width) * std::size_t(height) * 4) return fail("Picture data is incomplete");
    Result<TextureId> id = store->create_rgba(width, height, pixels);
    if (!id) return fail(id.error());
    return Texture(store, *id, width, height);
}

Result<TextureId> MemoryTextureStore::create_rgba(int, int, std::span<const std::uint8_t>) {
    ++live_;
    return next_id_++;
}

void MemoryTextureStore::destroy(TextureId) { --live_; }

}  // namespace velmora
