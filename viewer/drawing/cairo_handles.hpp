// Owners of cairo's surfaces, drawing contexts and glyph arrays.
#pragma once

#include <cairo.h>

#include <memory>

namespace viewer {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

struct GlyphRelease {
    void operator()(cairo_glyph_t* glyphs) const { cairo_glyph_free(glyphs); }
};

using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextHandle = std::unique_ptr<cairo_t, ContextRelease>;
using GlyphsHandle = std::unique_ptr<cairo_glyph_t, GlyphRelease>;

}  // namespace viewer
