/*
 * Finds built-in SVG text by file name, and renders SVG text through librsvg into a cairo image
 * whose pixels are then reordered into an RGBA buffer. The C objects sit in unique_ptrs with their
 * own deleters, so an early return releases whatever exists by then. Failures come back as text in
 * the Result.
 */
#include "app/shell/icon_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/shell/icon_sources.h"

namespace velmora {
namespace {

constexpr int kLargestIconPixels = 1024;

struct GObjectRelease {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};

// Takes over the error: the message is copied before g_error_free releases it, and a null error or
// message yields the fallback.
std::string take_error_text(GError* error, const char* fallback) {
    if (error == nullptr) return fallback;
    std::string text = error->message != nullptr ? error->message : fallback;
    g_error_free(error);
    return text;
}

}  // namespace

// Names are compared exactly and in list order, so the first of two equal names wins.
std::optional<std::string_view> builtin_icon_svg(std::string_view file_name) {
    for (const IconSource& icon : builtin_icons()) {
        if (icon.file_name == file_name) return icon.svg;
    }
    return std::nullopt;
}

Result<RgbaPicture> rasterise_svg(std::string_view svg, int size_px) {
    if (size_px < 1 || size_px > kLargestIconPixels) return fail("Icon size out of range: " + std::to_string(size_px));
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, GObjectRelease> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) return fail(take_error_text(error, "Unreadable SVG"));

    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size_px, size_px));
    // Cairo hands back an error surface rather than null, so the status is what tells of a failed
    // allocation.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return fail("No memory for the icon");
    {
        // The drawing context ends with this block, before the surface is flushed and its pixels
        // are read.
        std::unique_ptr<cairo_t, CairoRelease> cairo(cairo_create(surface.get()));
        const RsvgRectangle viewport{0.0, 0.0, double(size_px), double(size_px)};
        if (!rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error)) {
            return fail(take_error_text(error, "The SVG could not be drawn"));
        }
    }
    cairo_surface_flush(surface.get());

    // Cairo's pixels are premultiplied already, one native-endian 32-bit word
    // each (alpha in the top byte); the textures want bytes in RGBA order.
    RgbaPicture picture{size_px, size_px, std::vector<std::uint8_t>(std::size_t(size_px) * size_px * 4)};
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Source rows lie stride bytes apart, which may be more than size_px * 4; the output rows have
    // no gaps.
    for (int y = 0; y < size_px; ++y) {
        for (int x = 0; x < size_px; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, data + std::size_t(y) * stride + std::size_t(x) * 4, 4);
            std::uint8_t* out = &picture.pixels[(std::size_t(y) * size_px + x) * 4];
            // The word 0x80402010 becomes the bytes 40 20 10 80.
            out[0] = std::uint8_t(word >> 16);
            out[1] = std::uint8_t(word >> 8);
            out[2] = std::uint8_t(word);
            out[3] = std::uint8_t(word >> 24);
        }
    }
    return picture;
}

}  // namespace velmora
