// Owners of cairo's surfaces, drawing contexts and glyph and cluster arrays.
#pragma once

#include <cairo.h>

#include <memory>

namespace viewer {

// Surfaces are reference counted: this gives up one reference, and a context that still draws on
// the surface keeps it alive.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

struct ContextRelease {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Glyph arrays that cairo allocates must go back through its own function, not through free or
// delete; the same holds for the clusters below.
struct GlyphRelease {
    void operator()(cairo_glyph_t* glyphs) const { cairo_glyph_free(glyphs); }
};

struct ClusterRelease {
    void operator()(cairo_text_cluster_t* clusters) const { cairo_text_cluster_free(clusters); }
};

using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextHandle = std::unique_ptr<cairo_t, ContextRelease>;
using GlyphsHandle = std::unique_ptr<cairo_glyph_t, GlyphRelease>;
using ClustersHandle = std::unique_ptr<cairo_text_cluster_t, ClusterRelease>;

}  // namespace viewer
