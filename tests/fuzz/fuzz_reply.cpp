// Reply decoding and the error text of a failed reply, for any body, content
// type and status.

#include "fuzz_support.h"

#include "api/reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    // The first byte is spent on choosing the status and content type, so empty input has nothing
    // to test; the remaining bytes become the body.
    if (size < 1)
        return 0;
    // Both tables hold eight entries, so three bits of the first byte pick one from each.
    static const int statuses[] = {200, 201, 400, 401, 403, 422, 500, 503};
    static const char *const types[] = {
        "application/json", "application/json; charset=utf-8", "text/html; charset=iso-8859-1", "",
        "application/json; charset=utf-16", "text/plain; charset=nonsense", "application/json;charset=\"UTF-8\"",
        "application/problem+json"};
    api::HttpResponse response;
    // For example, first byte 0x0A gives 10 & 7 = 2, status 400, and (10 >> 3) & 7 = 1,
    // "application/json; charset=utf-8".
    response.status = statuses[data[0] & 7];
    response.contentType = types[(data[0] >> 3) & 7];
    response.body = fuzz::bytes(data + 1, size - 1);

    const api::ApiReply reply = api::decodeReply(response);
    fuzz::check(reply.status == response.status, "status kept");
    fuzz::check(reply.decoded == reply.json.is_object(), "decoded means an object");
    if (!reply.decoded)
        fuzz::check(reply.json.is_null() && reply.data.is_null() && !reply.message, "nothing of a broken reply");
    if (reply.success())
        fuzz::check(reply.state == QLatin1String("success"), "success state");

    const std::optional<QString> message = _errorMessage(reply);
    // The error text taken from the whole reply must equal the one taken from its JSON alone.
    fuzz::check(message == _errorMessage(reply.json), "both forms agree");
    (void)_isEmailUnverifiedError(reply);
    (void)api::textOf(reply.data);

    // What was decoded is written back (saved, shown as text) and read again unchanged.
    if (reply.decoded) {
        // Dumping the decoded JSON and parsing it again must give an equal value.
        const std::string written = reply.json.dump();
        fuzz::check(api::parseJson(QByteArray::fromStdString(written)) == reply.json, "dump round trip",
                    QString::fromStdString(written));
    }
    return 0;
}
