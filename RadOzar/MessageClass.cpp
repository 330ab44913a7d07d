#include "RadOzar/MessageClass.h"

#include "Zedirivez/lib/LibFunctionsLog.h"

#include <mutex>
#include <utility>

namespace {

std::mutex gSinkMutex;
TRadOzarMessage::TSink gSink;

TModalResult LogSink(const TRecMessageParams& p) {
    TLibFunctions::PrintLogs(Tlogs{"[TRadOzarMessage] " + p.PTitle, p.PMessage + (p.PMessageAdd.empty() ? "" : " " + p.PMessageAdd)}, true);
    return p.PDefButton;
}

TModalResult Show(const TRecMessageParams& p) {
    TRadOzarMessage::TSink sink;
    {
        std::lock_guard lock(gSinkMutex);
        sink = gSink;
    }
    return sink ? sink(p) : LogSink(p);
}

}  // namespace

TRadOzarMessage::TSink TRadOzarMessage::SetSink(TSink ASink) {
    std::lock_guard lock(gSinkMutex);
    return std::exchange(gSink, std::move(ASink));
}

void TRadOzarMessage::ShowMessage(const std::string& AMessage, const std::string& ATitle, TMsgDlgType AType) {
    TRecMessageParams p;
    p.PTitle = ATitle;
    p.PMessage = AMessage;
    p.PType = AType;
    p.PButtons = {TMsgDlgBtn::mbOK};
    Show(p);
}

void TRadOzarMessage::ShowMessage(const TRecMessageParams& AParams) { Show(AParams); }
