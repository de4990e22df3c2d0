#pragma once
// The ways a misbehaving backend answers, shared by the hostile tables.

#include "support/fake_backend.h"

#include "api/reply.h"

namespace hostile {

enum class Mode { silent, drop, stall, trickle, shortLength, huge, html, array, number };

inline const char *modeName(Mode mode)
{
    switch (mode) {
    case Mode::silent: return "closed unanswered";
    case Mode::drop: return "dropped after the headers";
    case Mode::stall: return "stalled";
    case Mode::trickle: return "trickled";
    case Mode::shortLength: return "short Content-Length";
    case Mode::huge: return "50 MB";
    case Mode::html: return "HTML";
    case Mode::array: return "array";
    case Mode::number: return "number";
    }
    return "";
}

// The reply a route gives in a mode, around the plain success with data.
// A silent server never answers: its route keeps the plain reply.
inline testing::FakeReply replyFor(Mode mode, const api::Json &data)
{
    using testing::FakeReply;
    using testing::Hostile;
    const FakeReply plain = FakeReply::success(data);
    switch (mode) {
    case Mode::silent: return plain;
    case Mode::drop: return FakeReply(plain).withHostile(Hostile::dropConnection);
    case Mode::stall: return FakeReply(plain).withHostile(Hostile::stall);
    case Mode::trickle: return FakeReply(plain).withHostile(Hostile::trickle);
    case Mode::shortLength: return FakeReply(plain).withHostile(Hostile::shortLength);
    case Mode::huge: return FakeReply(plain).withHostile(Hostile::huge);
    case Mode::html: return FakeReply::html("<html><body>Wartung</body></html>", 200);
    case Mode::array: return FakeReply::raw("[{\"state\":\"success\"}]", "application/json");
    case Mode::number: return FakeReply::raw("42", "application/json");
    }
    return plain;
}

} // namespace hostile
