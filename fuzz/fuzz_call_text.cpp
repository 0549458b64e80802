// The ODBC call text comes from a program's source, and on a server it picks the procedure that
// runs. The parser must say what a text is: no call, a call of one to three names with markers
// only, or a broken call it refuses. A call it takes is the whole text, and written again in its
// plainest form it reads as the same call.
#include "platform/sql/call_text.h"
#include "platform/sql/error.h"

#include <cstdint>
#include <cstdlib>

namespace {

using pubs::sql::CallText;
using pubs::sql::NamePart;

QString written(const CallText& call) {
    QStringList parts;
    for (const NamePart& part : call.name)
        parts.append(part.quoted ? u'"' + QString(part.text).replace(u'"', QStringLiteral("\"\"")) + u'"' : part.text);
    QStringList markers;
    for (int i = 0; i < call.arguments; ++i)
        markers.append(QStringLiteral("?"));
    return QStringLiteral("{%1call %2(%3)}")
        .arg(call.hasReturnValue ? QStringLiteral("? = ") : QString(), parts.join(u'.'), markers.join(QStringLiteral(", ")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<CallText> call;
    try {
        call = pubs::sql::parseCallText(text, QStringLiteral("fuzz"));
    } catch (const pubs::sql::Error& error) {
        if (error.first().description.isEmpty())
            std::abort();
        return 0;  // a broken call, refused with what is wrong
    }
    if (!call)
        return 0;
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'{') || !trimmed.endsWith(u'}') || call->name.isEmpty() || call->name.size() > 3 ||
        call->arguments < 0)
        std::abort();
    const std::optional<CallText> again = pubs::sql::parseCallText(written(*call), QStringLiteral("fuzz"));
    if (!again || again->hasReturnValue != call->hasReturnValue || again->name != call->name ||
        again->arguments != call->arguments)
        std::abort();
    return 0;
}
