// Text written into XML or HTML markup.
#pragma once

#include <string>

namespace platform::text {

// Text for XML or HTML, in content or in a quoted attribute: the markup characters and quotes as entities,
// tab, line feed and carriage return as character references (so that an attribute keeps them).
inline std::string MarkupEscaped(const std::string& AText) {
    std::string out;
    out.reserve(AText.size());
    for (char c : AText) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\r': out += "&#13;"; break;
            case '\n': out += "&#10;"; break;
            case '\t': out += "&#9;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace platform::text
