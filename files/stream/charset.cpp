// Texts between a file's character set and the program's.
#include "files/stream/charset.h"

#include "core/files/wsversion.h"
#include "core/text/plaincopy.h"
#include "core/text/tmbcs.h"

namespace {

// The size is capped, not wrapped: 65536 becomes 65535, where a bare cast would give 0.
uint16_t Limit(size_t size) { return static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size); }

}  // namespace

uint8_t WsOwnCharSetCode() { return TmbcsNativeSet(); }

WsFileCharSet WsOlderCharSet(uint16_t version) {
    WsFileCharSet set;
    set.code = version == kWsVersionOlderFirst ? kWsSetOlderFirst : kWsSetOlderLater;
    // The field starts out true; left so, WsFileTextConvert would copy the DOS bytes unconverted.
    set.own = false;
    return set;
}

WsFileCharSet WsFileCharSetOf(const WsFileBofInfo& bof) {
    // An older file's set follows from its version alone, so this comes before bof.charSet is
    // looked at.
    if (WsVersionIsOlder(bof.version)) return WsOlderCharSet(bof.version);
    WsFileCharSet set;
    set.code = bof.charSet;
    set.own = bof.charSet == 0 || bof.charSet == WsOwnCharSetCode();
    return set;
}

int WsFileTextConvert(const WsFileCharSet& set, const char* source, char* destination, size_t size,
                      WsTextDirection direction) {
    // Tested before the code is used, so a file with code 0 is copied in both directions and never
    // reaches the set converters.
    if (set.own) return textcopy::PlainCopy(source, destination, Limit(size));
    return direction == kWsTextRead ? TmbcsFromSet(set.code, source, destination, Limit(size))
                                    : TmbcsToSet(set.code, source, destination, Limit(size));
}

namespace {

// The older family's texts are in the DOS sets: its first version in the
// country's, the later ones in the alternative one.
int OlderTextFirst(const char* source, char* destination, size_t size, int direction) {
    return WsFileTextConvert(WsOlderCharSet(kWsVersionOlderFirst), source, destination, size,
                             static_cast<WsTextDirection>(direction));
}
int OlderTextLater(const char* source, char* destination, size_t size, int direction) {
    // One version can stand for all the later ones, because WsOlderCharSet gives each version but
    // the first the same set.
    return WsFileTextConvert(WsOlderCharSet(kWsVersionOlderLast), source, destination, size,
                             static_cast<WsTextDirection>(direction));
}

}  // namespace

// The function type has no room for a set, so the version is bound by choosing a wrapper.
WsOlderTextFn WsOlderTextConvert(uint16_t version) {
    return version == kWsVersionOlderFirst ? OlderTextFirst : OlderTextLater;
}
