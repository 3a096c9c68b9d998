// The filled-in message of a log entry.

#include "dev/CompositeFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Orbenix::Dev::FormatComposite;
using Orbenix::Dev::LogParameter;

TEST(FormatComposite, FillsPlaceholders) {
    // The values at indexes 0 to 4 are an int, text, a double, a bool and a long, so the rows
    // below run five conversions.
    const std::vector<LogParameter> values{3, "four", 2.5, true, -7L};
    struct Case {
        const char* format;
        const char* out;
    };
    // A positive width pads on the left and a negative one on the right. A width below the text's
    // length cuts nothing, so {1,2} still gives four.
    const Case cases[] = {
        {"{0} of {1}", "3 of four"},
        {"{1}{1}{0}", "fourfour3"},
        {"{2} {3} {4}", "2.5 true -7"},
        {"[{0,4}] [{0,-4}] [{1,2}]", "[   3] [3   ] [four]"},
        {"{{literal}} {0}", "{literal} 3"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out, fault;
        EXPECT_TRUE(FormatComposite(c.format, values, out, fault)) << c.format << ": " << fault;
        EXPECT_EQ(out, c.out) << c.format;
    }
}

TEST(FormatComposite, RefusesPlaceholdersThatDoNotFit) {
    const std::vector<LogParameter> values{"a", "b"};
    // Two values make {2} the first index out of range. The others break the syntax or, like
    // {9999999}, ask for far too high an index.
    for (const char* format : {"{2}", "{0} {", "{0", "}", "a } b", "{x}", "{}", "{0,}", "{0:x}", "{-1}", "{9999999}"}) {
        std::string out, fault;
        EXPECT_FALSE(FormatComposite(format, values, out, fault)) << format;
        EXPECT_FALSE(fault.empty()) << format;
    }
}

}  // namespace
