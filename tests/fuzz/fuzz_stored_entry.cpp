// The stored entry: whatever the store holds, reading it never crashes, and
// what was read is saved and read back unchanged.

#include "fuzz_support.h"

#include "tavrel.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    std::unique_ptr<Tavrel> read(Tavrel::fromJson(text, QStringLiteral("http://127.0.0.1:9")));
    if (!read)
        return 0;
    const QString saved = read->toJson();
    std::unique_ptr<Tavrel> again(Tavrel::fromJson(saved, QStringLiteral("http://127.0.0.1:9")));
    fuzz::check(bool(again), "a saved entry reads back", saved);
    fuzz::check(again->toJson() == saved, "a saved entry reads back unchanged", saved);
    return 0;
}
