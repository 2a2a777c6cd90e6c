#include "renderer/rhi/command_worker.h"

#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_sync.h"

namespace Kiln {

CommandWorker::CommandWorker(rhi::RenderDevice* device, const std::string& name, rhi::RenderCommandListType queueType)
    : device(device), name(name) {
    commandQueue = device->createCommandQueue(queueType);
    commandList = commandQueue->createCommandList();
    commandFence = device->createCommandFence();
}

CommandWorker::~CommandWorker() {
    commandFence.reset();
    commandList.reset();
    commandQueue.reset();
}

void CommandWorker::execute() {
    rhi::RenderCommandList* list = commandList.get();
    commandQueue->executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, commandFence.get());
}

void CommandWorker::wait() { commandQueue->waitForCommandFence(commandFence.get()); }

CommandWorkerExecution::CommandWorkerExecution(CommandWorker* worker) : worker(worker) { worker->commandList->begin(); }

CommandWorkerExecution::~CommandWorkerExecution() {
    worker->commandList->end();
    worker->execute();
    worker->wait();
}

rhi::RenderCommandList* CommandWorkerExecution::operator->() const { return worker->commandList.get(); }

}  // namespace Kiln
