// The uber raster shader: one pipeline per depth and coverage state that draws
// any draw call until its specialised shader is compiled.
#pragma once

namespace Kiln {

class RasterShaderUber {
public:
    // Joins the pipeline threads; returns at once once the pipelines exist.
    void waitForPipelines();
};

}  // namespace Kiln
