#include "engine/DongleProtocol.h"

#include <array>

namespace engine::dongle {
namespace {

// The UUID as the pieces of its full form: a four-character short form sits on the dongle's base.
std::array<std::string_view, 3> Pieces(std::string_view uuid) {
    if (uuid.size() == 4) return {kBaseUUIDPrefix, uuid, kBaseUUIDSuffix};
    return {uuid, {}, {}};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Compared piece by piece, so a check on every write needs no text of its own.
bool SameUUID(std::string_view a, std::string_view b) {
    const auto pa = Pieces(a), pb = Pieces(b);
    std::size_t ia = 0, ib = 0, ja = 0, jb = 0;  // piece and position in it
    for (;;) {
        while (ia < 3 && ja >= pa[ia].size()) ++ia, ja = 0;
        while (ib < 3 && jb >= pb[ib].size()) ++ib, jb = 0;
        if (ia == 3 || ib == 3) return ia == 3 && ib == 3;
        if (Upper(pa[ia][ja++]) != Upper(pb[ib][jb++])) return false;
    }
}

}  // namespace engine::dongle
