#pragma once
// The fuzzer's bytes taken as a stream of small choices, and D-Bus values built from them, for
// the targets that feed decoded messages to their readers without a bus.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sdbus-c++/Error.h>
#include <sdbus-c++/Types.h>

namespace fuzz {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    // One of the choices, or (past them) a text of up to 32 bytes of the input.
    std::string Pick(const std::vector<std::string_view>& choices) {
        const std::size_t i = Byte();
        if (i < choices.size() * 8) return std::string(choices[i % choices.size()]);
        return Text(32);
    }
    std::string Text(std::size_t most) {
        const std::size_t n = Byte() % (most + 1);
        std::string out;
        while (out.size() < n && !empty()) out += static_cast<char>(Byte());
        return out;
    }
    std::vector<std::uint8_t> Blob(std::size_t most) {
        const std::size_t n = Word() % (most + 1);
        std::vector<std::uint8_t> out;
        while (out.size() < n && !empty()) out.push_back(Byte());
        return out;
    }
    double Real() {
        switch (Byte() % 6) {
            case 0: return 0;
            case 1: return 1e308;
            case 2: return -1e308 * 10;  // -inf
            case 3: return __builtin_nan("");
            default: return static_cast<double>(static_cast<std::int16_t>(Word())) / 100.0;
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

sdbus::Variant MakeVariant(Bytes& in, const std::vector<std::string_view>& words, int depth = 0);

// A value the bus could carry: what it refuses to hold (a path or a text that is not one) the
// bus would never deliver, so it stands as an empty text.
inline sdbus::Variant MakeOneVariant(Bytes& in, const std::vector<std::string_view>& words, int depth) {
    switch (in.Byte() % (depth < 2 ? 11 : 9)) {
        case 0: return sdbus::Variant(in.Byte() % 2 == 1);
        case 1: return sdbus::Variant(static_cast<std::int16_t>(in.Word()));
        case 2: return sdbus::Variant(in.Word());
        case 3: return sdbus::Variant(static_cast<std::int32_t>(in.Word() << 8));
        case 4: return sdbus::Variant(in.Pick(words));
        case 5: return sdbus::Variant(sdbus::ObjectPath(in.Pick(words)));
        case 6: return sdbus::Variant(in.Blob(600));
        case 7: return sdbus::Variant(in.Real());
        case 8: return sdbus::Variant(std::vector<std::string>{in.Pick(words), in.Pick(words)});
        case 9: {
            std::map<std::uint16_t, sdbus::Variant> m;
            for (int n = in.Byte() % 4; n > 0; --n) m[in.Word()] = MakeVariant(in, words, depth + 1);
            return sdbus::Variant(m);
        }
        default: {
            std::map<std::string, sdbus::Variant> m;
            for (int n = in.Byte() % 4; n > 0; --n) m[in.Pick(words)] = MakeVariant(in, words, depth + 1);
            return sdbus::Variant(m);
        }
    }
}

// A value of one of the types a D-Bus property dictionary holds, the right one or a wrong one.
inline sdbus::Variant MakeVariant(Bytes& in, const std::vector<std::string_view>& words, int depth) {
    try {
        return MakeOneVariant(in, words, depth);
    } catch (const sdbus::Error&) {
        return sdbus::Variant(std::string());
    }
}

inline std::map<std::string, sdbus::Variant> MakeProperties(Bytes& in, const std::vector<std::string_view>& keys,
                                                            const std::vector<std::string_view>& words) {
    std::map<std::string, sdbus::Variant> p;
    for (int n = in.Byte() % 8; n > 0 && !in.empty(); --n) p[in.Pick(keys)] = MakeVariant(in, words);
    return p;
}

}  // namespace fuzz
