#pragma once

// A named queue with one command list and one fence, for recording GPU work
// and running it to completion.

#include <memory>
#include <string>

#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderDevice;
class RenderCommandQueue;
class RenderCommandList;
class RenderCommandFence;
}  // namespace rhi

namespace Kiln {

class CommandWorker {
public:
    CommandWorker(rhi::RenderDevice* device, const std::string& name, rhi::RenderCommandListType queueType);
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    void execute();
    void wait();

    rhi::RenderDevice* device;
    std::string name;
    std::unique_ptr<rhi::RenderCommandQueue> commandQueue;
    std::unique_ptr<rhi::RenderCommandList> commandList;
    std::unique_ptr<rhi::RenderCommandFence> commandFence;
};

// Begins the worker's list; the end of its scope ends, executes and waits.
class CommandWorkerExecution {
public:
    explicit CommandWorkerExecution(CommandWorker* worker);
    ~CommandWorkerExecution();
    CommandWorkerExecution(const CommandWorkerExecution&) = delete;
    CommandWorkerExecution& operator=(const CommandWorkerExecution&) = delete;

    rhi::RenderCommandList* operator->() const;

private:
    CommandWorker* worker;
};

}  // namespace Kiln
