// The window's textures. GL 1.1 calls only, which libGL exports directly.

#include <GL/gl.h>

#include <string>

#include "app/shell/texture_store.h"

namespace velmora {
namespace {

// Keeps no state of its own: each call acts on the GL context current on the calling thread, so
// destroy needs that context current just as create_rgba does.
class GlTextureStore : public TextureStore {
public:
    Result<TextureId> create_rgba(int width, int height, std::span<const std::uint8_t> pixels) override {
        while (glGetError() != GL_NO_ERROR) {
            // Errors of earlier calls must not be taken for this upload's.
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0) return fail("No OpenGL texture could be made");
        // The binding in place is put back after the upload, so drawing code around this call
        // keeps its texture.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, name);
        // GL's default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
        // line the texture would be incomplete and not sample as the picture.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // GL reads width × height × 4 bytes whatever the span's length, so the caller must have
        // matched them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const GLenum error = glGetError();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        if (error != GL_NO_ERROR) {
            // The name was already generated, so a refused upload has to give it back or it would
            // leak.
            glDeleteTextures(1, &name);
            return fail("OpenGL refused the picture (error " + std::to_string(error) + ")");
        }
        return TextureId{name};
    }

    void destroy(TextureId id) override {
        const GLuint name = static_cast<GLuint>(id);
        glDeleteTextures(1, &name);
    }

    int max_size() const override {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        return size;
    }
};

}  // namespace

std::shared_ptr<TextureStore> make_gl_texture_store() { return std::make_shared<GlTextureStore>(); }

}  // namespace velmora
