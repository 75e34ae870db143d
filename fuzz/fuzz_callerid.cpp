// Caller-ID header values (P-Asserted-Identity, then From, split at the first line break) and
// the message file name and screen text made from what they yield.
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "messages/MessageName.h"
#include "platform/telephony/sip/CallerId.h"

using namespace platform::telephony::sip;

namespace {

// No code point of the text is a control or an invisible format character.
bool inert(const QString& s, bool slashToo) {
    // Walks whole code points, so a format character beyond U+FFFF, a surrogate pair in the
    // QString, is judged as one.
    for (const char32_t c : s.toUcs4()) {
        // The C0 controls, then DEL and the C1 controls; U+00A0 passes.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
        if (QChar::category(c) == QChar::Other_Format) return false;
        if (slashToo && c == U'/') return false;
    }
    return true;
}

void checkIdentity(const std::optional<CallerIdentity>& id) {
    if (!id) return;
    FUZZ_CHECK(id->name.size() <= kMaxCallerIdBytes);
    FUZZ_CHECK(id->number.size() <= kMaxCallerIdBytes);
    const QString name = QString::fromUtf8(id->name.data(), qsizetype(id->name.size()));
    const QString number = QString::fromUtf8(id->number.data(), qsizetype(id->number.size()));
    const QString time = QStringLiteral("22.12.26 11-26-20");
    const QString file = kestrin::MessageFileName(time, name, number);
    // Counted in UTF-8 bytes, as Linux file systems limit a name to 255 bytes; a QString's own
    // size would count UTF-16 units.
    FUZZ_CHECK(file.toUtf8().size() <= 255);
    FUZZ_CHECK(file.startsWith(time + QLatin1Char(',')));
    FUZZ_CHECK(file.endsWith(QStringLiteral(".wav")));
    FUZZ_CHECK(inert(file, true));
    // A slash may stay in screen text; only in the file name would it part directories.
    FUZZ_CHECK(inert(kestrin::InertCallerText(name), false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string_view first = input.substr(0, cut);
    // Without a line break the second header is absent; with one at the very end, as in "abc\n",
    // it is present but empty.
    const std::optional<std::string_view> second =
        cut == std::string_view::npos ? std::nullopt
                                      : std::optional<std::string_view>(input.substr(cut + 1));
    checkIdentity(parseIdentity(input));
    checkIdentity(callerIdentity(first, second));
    checkIdentity(callerIdentity(std::nullopt, first));
    // Seventeen bytes can end inside a character: of nine two-byte ones, the ninth takes bytes 17
    // and 18.
    const std::string cutText = cutUtf8(std::string(input), 17);
    FUZZ_CHECK(cutText.size() <= 17 && input.starts_with(cutText));
    return 0;
}
