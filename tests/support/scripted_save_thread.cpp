#include "tests/support/scripted_save_thread.h"

#include <utility>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_records.h"

namespace qv::test {

ScriptedSaveThread::ScriptedSaveThread(CallRecorder* recorder)
    : recorder_(recorder),
      queues_(recorder),
      send_("osSendMesg", [this](uint8_t* rdram, GuestCpuContext* ctx) { send(rdram, ctx); }) {}

ScriptedSaveThread& ScriptedSaveThread::replies(std::initializer_list<uint32_t> words) {
    replies_.assign(words);
    next_reply_ = 0;
    return *this;
}

ScriptedSaveThread& ScriptedSaveThread::on_request(std::function<void(uint8_t* rdram, uint32_t word)> effect) {
    effect_ = std::move(effect);
    return *this;
}

void ScriptedSaveThread::send(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t queue = ctx->u32(reg::a0), message = ctx->u32(reg::a1), flag = ctx->u32(reg::a2);
    if (recorder_ != nullptr) recorder_->note(call_line("osSendMesg", {queue, message, flag}));
    ctx->set_u32(reg::v0, 0);
    if (queue != SaveThread::kRequestQueue) {
        queues_.push(queue, message);
        return;
    }
    requests_.push_back(message);
    if (effect_) effect_(rdram, message);
    if ((message >> 24) == 0) return;
    uint32_t reply = 0;
    if (!replies_.empty()) {
        reply = replies_[next_reply_ < replies_.size() ? next_reply_ : replies_.size() - 1];
        ++next_reply_;
    }
    queues_.push(SaveThread::kReplyQueue, reply);
}

}  // namespace qv::test
