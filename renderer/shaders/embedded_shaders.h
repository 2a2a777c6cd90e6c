#pragma once

// The renderer's fixed shaders, compiled to SPIR-V when the program is built
// (from the sources beside this header) and embedded as words.

#include <cstddef>
#include <cstdint>

namespace Kiln {

struct EmbeddedShader {
    const uint32_t* words;
    size_t size;  // bytes
};

namespace EmbeddedShaders {

// Writes each invocation's global id into a buffer (64 invocations a group).
extern const EmbeddedShader invocation_ids_comp;
// One triangle covering the viewport, from the vertex index alone, with
// TEXCOORD0 from (0, 0) at the top left to (1, 1) at the bottom right.
extern const EmbeddedShader fullscreen_triangle_vert;
// The push-constant colour right of a push-constant x, the colour of
// specialisation constant 0 (packed RGBA8, opaque green by default) left of it.
extern const EmbeddedShader push_color_frag;
// Writes known values into an RDPParams, an RDPTile and a GPUTile and echoes
// its FbReinterpretCB push block (bindings 0 to 3), to check the shared layouts.
extern const EmbeddedShader layout_probe_comp;
// Evaluates the shared colour, depth and noise conversions of shader_twins.glsl
// on words (binding 0) and colours (binding 1) into twelve result words each
// (binding 2), for a 4-byte push count.
extern const EmbeddedShader shader_twins_probe_comp;
// Test pattern for multisampled targets: each sample of a pixel its own red
// (0.1 x (sample + 1) + 0.05 x column), green = row / 8.
extern const EmbeddedShader sample_pattern_frag;
// The menu overlay: pixel positions with a push-constant target extent
// (8 bytes, vertex stage), and the atlas (binding 0) through its sampler
// (binding 1) times the vertex colour.
extern const EmbeddedShader pc_settings_overlay_vert;
extern const EmbeddedShader pc_settings_overlay_frag;

// The shader library's programs, one per pipeline (variants of one source
// carry the variant in their name: _ms for a multisampled input, _ms2/_ms4/_ms8
// for the sample count).
extern const EmbeddedShader bicubic_scaling_comp;
extern const EmbeddedShader box_filter_comp;
extern const EmbeddedShader raytracing_compose_frag;
extern const EmbeddedShader empty_compute_comp;
extern const EmbeddedShader fb_changes_reset_comp;
extern const EmbeddedShader fb_read_changes_comp;
extern const EmbeddedShader fb_read_full_comp;
extern const EmbeddedShader fb_reinterpret_comp;
extern const EmbeddedShader fb_write_color_comp;
extern const EmbeddedShader fb_write_depth_comp;
extern const EmbeddedShader fb_write_depth_ms_comp;
extern const EmbeddedShader texture_mipmap_comp;
extern const EmbeddedShader histogram_average_comp;
extern const EmbeddedShader histogram_clear_comp;
extern const EmbeddedShader histogram_set_comp;
extern const EmbeddedShader luminance_histogram_comp;
extern const EmbeddedShader rsp_modify_comp;
extern const EmbeddedShader rsp_process_comp;
extern const EmbeddedShader rsp_smooth_normal_comp;
extern const EmbeddedShader rsp_world_comp;
extern const EmbeddedShader texture_copy_frag;
extern const EmbeddedShader texture_decode_comp;
extern const EmbeddedShader video_interface_frag;
extern const EmbeddedShader video_interface_pixel_scaling_frag;
extern const EmbeddedShader fb_changes_draw_color_frag;
extern const EmbeddedShader fb_changes_draw_depth_frag;
extern const EmbeddedShader render_target_copy_depth_to_color_frag;
extern const EmbeddedShader render_target_copy_depth_to_color_ms2_frag;
extern const EmbeddedShader render_target_copy_depth_to_color_ms4_frag;
extern const EmbeddedShader render_target_copy_depth_to_color_ms8_frag;
extern const EmbeddedShader render_target_copy_color_to_depth_frag;
extern const EmbeddedShader render_target_copy_color_to_depth_ms2_frag;
extern const EmbeddedShader render_target_copy_color_to_depth_ms4_frag;
extern const EmbeddedShader render_target_copy_color_to_depth_ms8_frag;
extern const EmbeddedShader raytracing_post_process_frag;
extern const EmbeddedShader raytracing_visualization_frag;
extern const EmbeddedShader rsp_vertex_test_z_comp;
extern const EmbeddedShader rsp_vertex_test_z_ms_comp;
extern const EmbeddedShader texture_resolve_ms2_frag;
extern const EmbeddedShader texture_resolve_ms4_frag;
extern const EmbeddedShader texture_resolve_ms8_frag;
// The raster shaders of the specialised pipelines: vertex stages without and
// with the flat colour output; pixel stages without and with the flat colour
// input, for one sample and for multisampled targets. The five words of the
// draw are specialisation constants 0 to 4, the texture array size constant 5.
extern const EmbeddedShader raster_vs_vert;
extern const EmbeddedShader raster_vs_flat_vert;
extern const EmbeddedShader raster_ps_frag;
extern const EmbeddedShader raster_ps_ms_frag;
extern const EmbeddedShader raster_ps_flat_frag;
extern const EmbeddedShader raster_ps_flat_ms_frag;
// The uber raster shaders: the words come from DynamicRenderParams.
extern const EmbeddedShader raster_uber_vs_vert;
extern const EmbeddedShader raster_uber_ps_frag;
extern const EmbeddedShader raster_uber_ps_ms_frag;
// Dither noise added to, taken from, and re-centred on a finished target.
extern const EmbeddedShader raster_dither_noise_add_frag;
extern const EmbeddedShader raster_dither_noise_sub_frag;
extern const EmbeddedShader raster_dither_noise_sub_negative_frag;

}  // namespace EmbeddedShaders

}  // namespace Kiln
