// A pool of physical Firebird attachments, one pool per definition name (one login each).
//
// Acquire hands out an idle attachment of that definition, or opens a new one; releasing the handle
// returns it (an open transaction is rolled back; an attachment that failed and no longer answers is
// closed instead). Idle attachments are kept up to MaxIdle per definition and closed after IdleSeconds.
// Finalize closes every idle attachment and forgets the definitions.
#pragma once

#include "platform/db/Firebird.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::db {

class TFbPool {
public:
    using THandle = std::unique_ptr<TFbAttachment, std::function<void(TFbAttachment*)>>;

    static THandle Acquire(const std::string& definition, const TFbAttachParams& params);
    static size_t IdleCount(const std::string& definition);
    static void Finalize();

    static inline size_t MaxIdle = 50;
    static inline int IdleSeconds = 90;
};

}  // namespace platform::db
