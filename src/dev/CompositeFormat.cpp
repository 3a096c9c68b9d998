/*
 * Fills numbered placeholders in a message with values already turned into text. One pass runs
 * from left to right, copying plain characters, folding doubled braces into one and replacing each
 * placeholder. The first thing that does not parse ends the pass with a description in fault,
 * leaving in out what was written so far.
 */
#include "dev/CompositeFormat.h"

#include <cstdlib>

#include "engine/NumberText.h"

namespace Orbenix::Dev {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits at pos as a non-negative number below a sane bound.
bool ReadNumber(std::string_view text, std::size_t& pos, long& value) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    // Six digits at most also keeps strtol from overflowing a long.
    if (pos == start || pos - start > 6) return false;  // more than a million is no real index or width
    value = std::strtol(std::string(text.substr(start, pos - start)).c_str(), nullptr, 10);
    return true;
}

}  // namespace

LogParameter::LogParameter(float value) : text_(engine::NumberText(value)) {}
LogParameter::LogParameter(double value) : text_(engine::NumberText(value)) {}

// The format must not be a view into out, which is emptied before reading starts. On success fault
// is left untouched. Braces pair from the left, so "{{{0}}}" with the value 7 gives "{7}".
bool FormatComposite(std::string_view format, std::span<const LogParameter> parameters, std::string& out,
                     std::string& fault) {
    out.clear();
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        if (c == '}') {
            if (pos + 1 < format.size() && format[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            fault = "a '}' at position " + std::to_string(pos) + " closes no placeholder";
            return false;
        }
        if (c != '{') {
            out += c;
            ++pos;
            continue;
        }
        if (pos + 1 < format.size() && format[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        const std::size_t itemStart = pos;
        ++pos;
        long index = 0;
        // Spaces are not skipped: "{ 0}" has no index, and "{0, 5}" fails below for its width.
        if (!ReadNumber(format, pos, index)) {
            fault = "the placeholder at position " + std::to_string(itemStart) + " has no index";
            return false;
        }
        long width = 0;
        bool leftAligned = false;
        if (pos < format.size() && format[pos] == ',') {
            ++pos;
            if (pos < format.size() && format[pos] == '-') {
                leftAligned = true;
                ++pos;
            }
            if (!ReadNumber(format, pos, width)) {
                fault = "the placeholder at position " + std::to_string(itemStart) + " has no width after ','";
                return false;
            }
        }
        if (pos < format.size() && format[pos] == ':') {
            fault = "the placeholder at position " + std::to_string(itemStart) + " has a format part, which is not offered";
            return false;
        }
        if (pos >= format.size() || format[pos] != '}') {
            fault = "the placeholder at position " + std::to_string(itemStart) + " is not closed by '}'";
            return false;
        }
        ++pos;
        // Indexes start at 0, so with two values {1} is the last that fits and {2} is a fault.
        if (static_cast<std::size_t>(index) >= parameters.size()) {
            fault = "placeholder {" + std::to_string(index) + "} but " + std::to_string(parameters.size()) +
                    (parameters.size() == 1 ? " value" : " values");
            return false;
        }
        const std::string& value = parameters[static_cast<std::size_t>(index)].text();
        // Width 5 and the value "42" give 3 spaces. A longer value is written whole, and the
        // comparison keeps the unsigned subtraction from wrapping. Widths count bytes, so text
        // outside ASCII gets less padding.
        const std::size_t pad = static_cast<std::size_t>(width) > value.size() ? static_cast<std::size_t>(width) - value.size() : 0;
        if (!leftAligned) out.append(pad, ' ');
        out += value;
        if (leftAligned) out.append(pad, ' ');
    }
    return true;
}

}  // namespace Orbenix::Dev
