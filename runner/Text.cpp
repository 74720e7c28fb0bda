#include "runner/Text.h"

#include <string>

namespace tervalo::runner {

std::string abbreviate(std::string_view text) {
    if (text.size() <= maximumEchoLength) {
        return std::string(text);
    }
    std::size_t length = maximumEchoLength;
    // Back to the first byte of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return std::string(text.substr(0, length)) + "...";
}

}  // namespace tervalo::runner
