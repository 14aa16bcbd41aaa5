/*
 * Routes each message to the host's sink when one is set, else to the system presentation. The
 * sink and its context change together under one mutex, and showMessage copies both under it, so a
 * call never pairs one sink with another's context.
 */
#include "platform/message_box.h"

#include <mutex>

#include "kr4vspi/kr4v_host.h"

namespace kr4v::platform {
namespace {

std::mutex sinkLock;
kr4v_message_sink messageSink = nullptr;
void* messageContext = nullptr;

}  // namespace

void showMessage(void* owner, const char* text, const char* caption) {
    // Null strings reach the sink as empty ones.
    const char* shownText = text ? text : "";
    const char* shownCaption = caption ? caption : "";
    kr4v_message_sink sink = nullptr;
    void* context = nullptr;
    {
        std::lock_guard guard(sinkLock);
        sink = messageSink;
        context = messageContext;
    }
    // Called outside the lock, so a sink may itself set another sink.
    if (sink) {
        sink(context, owner, shownText, shownCaption);
        return;
    }
    showSystemMessage(owner, shownText, shownCaption);
}

}  // namespace kr4v::platform

extern "C" void kr4v_set_message_sink(kr4v_message_sink sink, void* ctx) {
    std::lock_guard guard(kr4v::platform::sinkLock);
    kr4v::platform::messageSink = sink;
    kr4v::platform::messageContext = sink ? ctx : nullptr;
}
