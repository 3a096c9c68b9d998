#pragma once
// The link decodes notifications with the engine's cursor reader; the loopback radio below the
// link decodes its frames with the same one, so it lives in the engine.

#include "engine/ByteReader.h"

namespace Orbenix::BleCommunication {

using ByteReader = engine::ByteReader;

}  // namespace Orbenix::BleCommunication
