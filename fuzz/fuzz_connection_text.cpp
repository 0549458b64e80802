// The connection text parser takes what a user or a settings file wrote. Whatever it accepts
// must build back into a text that parses to the same pairs, so no value can turn into a
// keyword on the way through the suite.
#include "contracts/connection_text.h"
#include "platform/sql/error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    pubs::connection_text::Pairs pairs;
    try {
        pairs = pubs::connection_text::parse(text);
    } catch (const pubs::sql::Error&) {
        return 0;  // refused with the layer's error: what a malformed text must give
    }
    if (pubs::connection_text::parse(pubs::connection_text::build(pairs)) != pairs)
        std::abort();
    try {
        const pubs::sql::ConnectInfo info = pubs::connection_text::toConnectInfo(text);
        const pubs::sql::ConnectInfo again =
            pubs::connection_text::toConnectInfo(pubs::connection_text::build(info));
        if (again.provider != info.provider || again.user != info.user ||
            again.password != info.password || again.location != info.location ||
            again.database != info.database)
            std::abort();
    } catch (const pubs::sql::Error&) {
    }
    return 0;
}
