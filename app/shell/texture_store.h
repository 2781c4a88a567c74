#pragma once
// Pictures the views draw (icons, the wallpaper) live in a texture store: the
// window's OpenGL, or plain memory where no window exists (tests, benchmarks),
// so a frame is built the same way with or without a graphics context.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/core/result.h"

namespace velmora {

// What the toolkit draws a texture by: the GL texture name, or the memory
// store's counter.
using TextureId = std::uintptr_t;

// A picture in memory: rows top to bottom of premultiplied red, green, blue
// and alpha bytes.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

class TextureStore {
public:
    virtual ~TextureStore() = default;
    // Uploads width × height pixels of premultiplied red, green, blue and
    // alpha bytes, filtered linearly when scaled; fails with the reason.
    virtual Result<TextureId> create_rgba(int width, int height, std::span<const std::uint8_t> pixels) = 0;
    virtual void destroy(TextureId id) = 0;
    // The largest width or height a texture may have.
    virtual int max_size() const = 0;
};

// One texture of a store, released when it goes; it keeps its store alive.
class Texture {
public:
    Texture(std::shared_ptr<TextureStore> store, TextureId id, int width, int height)
        : store_(std::move(store)), id_(id), width_(width), height_(height) {}
    Texture(Texture&& other) noexcept { *this = std::move(other); }
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture() { release(); }

    TextureId id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void release();

    std::shared_ptr<TextureStore> store_;
    TextureId id_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Refuses an empty picture, one larger than the store takes, and a pixel
// buffer of the wrong length.
Result<Texture> create_texture(const std::shared_ptr<TextureStore>& store, const RgbaPicture& picture);

// Keeps the pixels in memory; no graphics context needed.
class MemoryTextureStore : public TextureStore {
public:
    explicit MemoryTextureStore(int max_size = 16384) : max_size_(max_size) {}
    Result<TextureId> create_rgba(int width, int height, std::span<const std::uint8_t> pixels) override;
    void destroy(TextureId id) override;
    int max_size() const override { return max_size_; }

    std::size_t live_count() const { return live_; }
    std::size_t created_count() const { return next_id_ - 1; }

private:
    int max_size_;
    TextureId next_id_ = 1;
    std::size_t live_ = 0;
};

// Textures in the current OpenGL context, which must outlive them.
std::shared_ptr<TextureStore> make_gl_texture_store();

}  // namespace velmora
